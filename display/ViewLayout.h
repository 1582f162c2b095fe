// The fixed table of the 17 split-screen layouts: per layout its name, the
// number of tiles on one page, the grid size and each cell in grid units.
// Read-only after static initialisation; any thread may read it.
#pragma once

#include <cstdint>

struct LayoutCell {
    int8_t left;
    int8_t top;
    int8_t right;
    int8_t bottom;
};

struct ViewLayout {
    char name[16];
    int32_t id;
    uint32_t tiles;
    const LayoutCell* cells;
    int32_t cellCount;
    int32_t columns;
    int32_t rows;
};

constexpr int32_t kViewLayoutCount = 17;

// Null for an index outside the table.
const ViewLayout* GetViewLayout(int32_t index);

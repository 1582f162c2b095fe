/*
 * Builds the table of split-screen layouts on the first lookup and hands out pointers into it for
 * the rest of the process. Regular grids come from a generator, while layouts with a large tile
 * use written-out cell lists; the table's constructor copies both into its own storage. Each
 * layout points at cells held in the same object, so the table must stay where it was constructed.
 */
#include "display/ViewLayout.h"

#include <array>
#include <vector>

namespace {

// Numbers the cells left to right, then top to bottom, and gives each its far edges as grid lines,
// one past its own column and row. With 4 columns, k = 6 gives c = 2 and r = 1, hence {2, 1, 3,
// 2}.
std::vector<LayoutCell> Uniform(int columns, int rows)
{
    std::vector<LayoutCell> cells;
    for (int k = 0; k < columns * rows; ++k) {
        const int c = k % columns;
        const int r = k / columns;
        cells.push_back({static_cast<int8_t>(c), static_cast<int8_t>(r), static_cast<int8_t>(c + 1),
                         static_cast<int8_t>(r + 1)});
    }
    return cells;
}

std::vector<LayoutCell> UnitRow(int row, int columns)
{
    std::vector<LayoutCell> cells;
    for (int c = 0; c < columns; ++c)
        cells.push_back({static_cast<int8_t>(c), static_cast<int8_t>(row), static_cast<int8_t>(c + 1),
                         static_cast<int8_t>(row + 1)});
    return cells;
}

// Keeps reading order, with the 2 by 2 tile {2, 2, 4, 4} listed where its top left corner falls.
// The rows add up to 6 + 6 + 9 + 12 = 33 cells, which is the 36 units of the grid less the 4
// covered, plus the one large tile.
std::vector<LayoutCell> Layout33()
{
    std::vector<LayoutCell> cells = UnitRow(0, 6);
    const auto row1 = UnitRow(1, 6);
    cells.insert(cells.end(), row1.begin(), row1.end());
    const std::vector<LayoutCell> middle = {{0, 2, 1, 3}, {1, 2, 2, 3}, {2, 2, 4, 4}, {4, 2, 5, 3}, {5, 2, 6, 3},
                                            {0, 3, 1, 4}, {1, 3, 2, 4}, {4, 3, 5, 4}, {5, 3, 6, 4}};
    cells.insert(cells.end(), middle.begin(), middle.end());
    for (int row = 4; row < 6; ++row) {
        const auto unit = UnitRow(row, 6);
        cells.insert(cells.end(), unit.begin(), unit.end());
    }
    return cells;
}

struct LayoutSource {
    const char* name;
    int columns;
    int rows;
    std::vector<LayoutCell> cells;
};

// Owns the cell vectors as well as the layouts that point into them. A copy of a Table would hold
// layouts that still point at the cells of the original.
struct Table {
    std::array<std::vector<LayoutCell>, kViewLayoutCount> cells;
    std::array<ViewLayout, kViewLayoutCount> layouts{};

    Table()
    {
        // A row's position here becomes its id and the index that callers pass, so reordering rows
        // changes what an index means. The number of rows must match kViewLayoutCount: a missing
        // one would leave a null name for the copy loop below to read.
        const LayoutSource sources[kViewLayoutCount] = {
            {"VIEW 1X1", 1, 1, Uniform(1, 1)},
            {"VIEW 2X2", 2, 2, Uniform(2, 2)},
            {"VIEW 1_5", 3, 3, {{0, 0, 2, 2}, {2, 0, 3, 1}, {2, 1, 3, 2}, {0, 2, 1, 3}, {1, 2, 2, 3}, {2, 2, 3, 3}}},
            {"VIEW 1_6", 4, 3,
             {{0, 0, 3, 2}, {3, 0, 4, 1}, {3, 1, 4, 2}, {0, 2, 1, 3}, {1, 2, 2, 3}, {2, 2, 3, 3}, {3, 2, 4, 3}}},
            {"VIEW 1_7", 4, 4,
             {{0, 0, 3, 3}, {3, 0, 4, 1}, {3, 1, 4, 2}, {3, 2, 4, 3}, {0, 3, 1, 4}, {1, 3, 2, 4}, {2, 3, 3, 4},
              {3, 3, 4, 4}}},
            {"VIEW 3X3", 3, 3, Uniform(3, 3)},
            {"VIEW 4X3", 4, 3, Uniform(4, 3)},
            {"VIEW 13", 4, 4,
             {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1}, {0, 1, 1, 2}, {1, 1, 3, 3}, {3, 1, 4, 2},
              {0, 2, 1, 3}, {3, 2, 4, 3}, {0, 3, 1, 4}, {1, 3, 2, 4}, {2, 3, 3, 4}, {3, 3, 4, 4}}},
            {"VIEW 4X4", 4, 4, Uniform(4, 4)},
            {"VIEW 5X4", 5, 4, Uniform(5, 4)},
            {"VIEW 21", 6, 6,
             {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1}, {4, 0, 5, 1}, {5, 0, 6, 1}, {0, 1, 1, 2},
              {1, 1, 5, 5}, {5, 1, 6, 2}, {0, 2, 1, 3}, {5, 2, 6, 3}, {0, 3, 1, 4}, {5, 3, 6, 4}, {0, 4, 1, 5},
              {5, 4, 6, 5}, {0, 5, 1, 6}, {1, 5, 2, 6}, {2, 5, 3, 6}, {3, 5, 4, 6}, {4, 5, 5, 6}, {5, 5, 6, 6}}},
            {"VIEW 6X4", 6, 4, Uniform(6, 4)},
            {"VIEW 5X5", 5, 5, Uniform(5, 5)},
            {"VIEW 33", 6, 6, Layout33()},
            {"VIEW 6X6", 6, 6, Uniform(6, 6)},
            {"VIEW 8X8", 8, 8, Uniform(8, 8)},
            {"VIEW 3X2", 3, 2, Uniform(3, 2)},
        };
        for (int i = 0; i < kViewLayoutCount; ++i) {
            cells[i] = sources[i].cells;
            ViewLayout& layout = layouts[i];
            // Stopping at 15 characters leaves the last byte of name at the zero set by the
            // initialiser of layouts, so the name stays terminated.
            for (int c = 0; c < 15 && sources[i].name[c]; ++c)
                layout.name[c] = sources[i].name[c];
            layout.id = i;
            layout.tiles = static_cast<uint32_t>(cells[i].size());
            // The pointer is taken from the table's own vector, which is not changed afterwards;
            // the vectors in sources die with the constructor.
            layout.cells = cells[i].data();
            layout.cellCount = static_cast<int32_t>(cells[i].size());
            layout.columns = sources[i].columns;
            layout.rows = sources[i].rows;
        }
    }
};

const Table& TheTable()
{
    // The language lets one thread construct this while others that arrive meanwhile wait for it.
    static const Table table;
    return table;
}

}  // namespace

const ViewLayout* GetViewLayout(int32_t index)
{
    if (index < 0 || index >= kViewLayoutCount)
        return nullptr;
    return &TheTable().layouts[index];
}

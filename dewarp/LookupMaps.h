// The engine's pair of look-up maps: for each output pixel the input position
// it shows, in whole pixels or in 1/32 pixel. The buffers belong to CDewarping;
// the engine and its builders fill them and the renderers read them, all on
// the caller's thread or on bands of one call.
#pragma once

#include <cstdint>

namespace warplens {

struct LookupMaps {
    static constexpr int kMaxWidth = 2048;
    static constexpr int kMaxHeight = 1536;

    int32_t* mapX = nullptr;
    int32_t* mapY = nullptr;
    int width = 0;   // of the map in use; also the row stride
    int height = 0;
    bool valid = false;

    bool Allocated() const { return mapX != nullptr && mapY != nullptr; }
    int32_t Index(int x, int y) const { return y * width + x; }
    void Set(int x, int y, int32_t mx, int32_t my) {
        mapX[Index(x, y)] = mx;
        mapY[Index(x, y)] = my;
    }
    // Zeroes the area in use: an entry (0, 0) renders black.
    void Clear();
};

}  // namespace warplens

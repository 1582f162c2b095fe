// A digital-zoom rectangle in fractions of the tile's picture, with the zoom
// percentage its caller computed (kept, never drawn). (0, 0, 1, 1) compared
// exactly means no zoom. Plain data.
#pragma once

#include <cstdint>

struct ZoomRect {
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    int32_t percent = 100;

    bool IsWhole() const { return x == 0 && y == 0 && w == 1 && h == 1; }
};

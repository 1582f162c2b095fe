// One small grey picture through the facade's converter: 0 when converted,
// -1 when refused or swscale is not bound.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "media/engine/Vidrune.h"

inline int ConvertGrey()
{
    uint8_t y[16 * 16], u[8 * 8], v[8 * 8], bgra[8 * 8 * 4];
    std::fill(std::begin(y), std::end(y), 128);
    std::fill(std::begin(u), std::end(u), 128);
    std::fill(std::begin(v), std::end(v), 128);
    YuvPlanes planes{y, v, u, 16, 8, 8};
    uint8_t* dest = bgra;
    return Vidrune_convert_yuv_image(16, 16, &planes, 0, 8, 8, &dest, 28);
}

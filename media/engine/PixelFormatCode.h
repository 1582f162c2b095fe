// The renderer's pixel format codes and their bytes per pixel, and the
// reduction of a 0x00RRGGBB colour to a 16-bit display's pixel value.
#pragma once

#include <cstdint>

enum PixelFormatCode : int32_t {
    kPixelFormatUnknown = 0,
    kPixelFormatRgb555 = 2,
    kPixelFormatRgb565 = 3,
    kPixelFormatRgb24 = 4,
    kPixelFormatRgb32 = 6,
    kPixelFormatPlanar8 = 257,  // the video decoders' planes
};

inline int BytesPerPixel(int32_t code)
{
    switch (code) {
        case 2:
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
        case 6:
            return 4;
        case 257:
            return 1;
        default:
            return 0;
    }
}

// A fill colour as the display's pixel value.
inline uint32_t FillValueFor(uint32_t colour, int32_t code)
{
    if (code == kPixelFormatRgb565)
        return ((colour >> 19) << 11) | (((colour >> 10) & 0x3F) << 5) | ((colour >> 3) & 0x1F);
    if (code == kPixelFormatRgb555)
        return ((colour >> 19) << 10) | (((colour >> 11) & 0x1F) << 5) | ((colour >> 3) & 0x1F);
    return colour;
}

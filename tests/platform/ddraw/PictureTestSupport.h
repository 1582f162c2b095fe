// Small helpers of the DirectDraw layer, renderer and port tests: synthetic
// BGRA pictures, pixel reads, captured debug lines and the GUI thread's
// wait on a condition.
#pragma once

#include <QImage>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/PumpUntil.h"

// Left half one colour, right half another (0x00RRGGBB), opaque.
inline std::vector<uint8_t> Bgra(int w, int h, uint32_t left, uint32_t right)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = (x < w / 2 ? left : right) | 0xFF000000u;
            std::memcpy(&bytes[(static_cast<size_t>(y) * w + x) * 4], &c, 4);
        }
    return bytes;
}

inline uint32_t Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

inline bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}


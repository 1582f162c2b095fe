// BT.601 studio-range conversion in floating point, as an oracle independent
// of the layer's integer converter; and a per-channel closeness test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

inline uint32_t ReferenceArgb(int y, int u, int v)
{
    auto clamp = [](double c) { return static_cast<uint32_t>(std::lround(std::min(255.0, std::max(0.0, c)))); };
    const double c = 1.164383 * (y - 16);
    const uint32_t r = clamp(c + 1.596027 * (v - 128));
    const uint32_t g = clamp(c - 0.391762 * (u - 128) - 0.812968 * (v - 128));
    const uint32_t b = clamp(c + 2.017232 * (u - 128));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

inline bool NearArgb(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

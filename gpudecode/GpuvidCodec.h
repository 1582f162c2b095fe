// FOURCC packing and the FOURCC-to-codec table of the decode sessions.
// Stateless; any thread.
#pragma once

#include <cstdint>

// Four characters packed little-endian: the first character in the lowest byte.
constexpr uint32_t MakeFourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kFourccNV12 = MakeFourcc('N', 'V', '1', '2');

// The driver's codec numbers for the FOURCCs callers pass; anything else is
// MPEG-1 (0).
constexpr int CodecFromFourcc(uint32_t fourcc)
{
    switch (fourcc) {
        case MakeFourcc('J', 'P', 'E', 'G'):
            return 5;
        case MakeFourcc('M', 'P', 'G', '4'):
            return 2;
        case MakeFourcc('H', '2', '6', '4'):
            return 4;
        case MakeFourcc('H', 'E', 'V', 'C'):
            return 8;
        default:
            return 0;
    }
}

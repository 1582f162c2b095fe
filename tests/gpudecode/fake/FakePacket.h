// The tiny packet format that the fake video parser reads, and the picture
// pattern that the fake decoder draws for each packet, so tests can build
// streams and check every pixel that comes out.
// Packet: 'F' 'P', flags (bit 0 key frame), fill value, coded width and coded
// height (16-bit little-endian; read on key frames, which carry the sequence).
#pragma once

#include <cstdint>
#include <vector>

namespace fakenv {

constexpr int kPacketHeader = 8;
constexpr uint8_t kKeyFrame = 1;

inline std::vector<unsigned char> MakePacket(bool key, uint8_t fill, int width = 0, int height = 0)
{
    return {'F',
            'P',
            uint8_t(key ? kKeyFrame : 0),
            fill,
            uint8_t(width & 0xFF),
            uint8_t((width >> 8) & 0xFF),
            uint8_t(height & 0xFF),
            uint8_t((height >> 8) & 0xFF)};
}

// NV12 sample values of a picture drawn from `fill`.
inline uint8_t Luma(int fill, int x, int y)
{
    return uint8_t(fill + x + 3 * y);
}
inline uint8_t ChromaU(int fill, int cx, int cy)
{
    return uint8_t(fill + 2 * cx + cy + 64);
}
inline uint8_t ChromaV(int fill, int cx, int cy)
{
    return uint8_t(fill + cx + 2 * cy + 128);
}

// Row pitch of a mapped frame: wider than the picture, as on real GPUs.
inline unsigned MappedPitch(unsigned width)
{
    return (width + 127u) & ~127u;
}

}  // namespace fakenv

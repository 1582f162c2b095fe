// The number codings of the Kav format: the two five-byte codings (marker and
// offset), plain big- and little-endian fields. Pure functions over byte
// arrays the caller has already bounded; any thread.
#pragma once

#include <cstdint>

namespace kav {

// Five bytes to a 32-bit value; the marker bits of the bytes are ignored.
// Inline: an index block decodes two of them for every key frame.
inline uint32_t DecodeMarker(const uint8_t* b)
{
    return (uint32_t(b[0] & 0x7F) << 25) | (uint32_t(b[1]) << 17) | (uint32_t(b[2] & 0x7F) << 10) |
           (uint32_t(b[3]) << 2) | (uint32_t(b[4] >> 5) & 0x03);
}
inline uint32_t DecodeOffset(const uint8_t* b)
{
    return (uint32_t((b[0] >> 5) & 0x03) << 30) | (uint32_t(b[1] & 0x7F) << 23) |
           (uint32_t(b[2]) << 15) | (uint32_t(b[3] & 0x7F) << 8) | b[4];
}

inline uint64_t ReadBe64(const uint8_t* b)
{
    return (uint64_t(b[0]) << 56) | (uint64_t(b[1]) << 48) | (uint64_t(b[2]) << 40) |
           (uint64_t(b[3]) << 32) | (uint64_t(b[4]) << 24) | (uint64_t(b[5]) << 16) |
           (uint64_t(b[6]) << 8) | b[7];
}
// The two codings of one 11-byte index entry, the offset at byte 1 and the
// marker at byte 6: equal to DecodeOffset(e + 1) and DecodeMarker(e + 6), from
// one 8-byte load inside the entry each (an hour's index decodes thousands).
inline uint32_t DecodeEntryOffset(const uint8_t* e)
{
    const uint64_t v = ReadBe64(e);  // bytes 0-7
    return uint32_t(((v >> 16) & 0x7FFF) | ((v >> 17) & 0x3FFF8000) | ((v >> 23) & 0xC0000000));
}
inline uint32_t DecodeEntryMarker(const uint8_t* e)
{
    const uint64_t v = ReadBe64(e + 3);  // bytes 3-10
    return uint32_t(((v >> 5) & 0x3) | ((v >> 6) & 0x1FFFC) | ((v >> 7) & 0xFFFE0000));
}

inline uint32_t ReadBe32(const uint8_t* b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
inline uint32_t ReadBe24(const uint8_t* b)
{
    return (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
}
inline uint16_t ReadBe16(const uint8_t* b) { return uint16_t((b[0] << 8) | b[1]); }
inline uint32_t ReadLe32(const uint8_t* b)
{
    return (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
}

}  // namespace kav

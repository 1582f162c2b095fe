// The number codings of the Kav format: the two five-byte codings (marker and
// offset), plain big- and little-endian fields. Pure functions over byte
// arrays the caller has already bounded; any thread.
#pragma once

#include <cstdint>

namespace kav {

// Five bytes to a 32-bit value; the marker bits of the bytes are ignored.
uint32_t DecodeMarker(const uint8_t* b);
uint32_t DecodeOffset(const uint8_t* b);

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

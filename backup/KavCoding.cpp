/*
 * Each decoder packs five bytes into 32 bits, highest first, masking out the bits that carry no
 * value.
 */
#include "backup/KavCoding.h"

namespace kav {

uint32_t DecodeMarker(const uint8_t* b)
{
    return (uint32_t(b[0] & 0x7F) << 25) | (uint32_t(b[1]) << 17) | (uint32_t(b[2] & 0x7F) << 10) |
           (uint32_t(b[3]) << 2) | (uint32_t(b[4] >> 5) & 0x03);
}

// Bits 5-6 of b[0] become bits 30-31.
uint32_t DecodeOffset(const uint8_t* b)
{
    return (uint32_t((b[0] >> 5) & 0x03) << 30) | (uint32_t(b[1] & 0x7F) << 23) |
           (uint32_t(b[2]) << 15) | (uint32_t(b[3] & 0x7F) << 8) | b[4];
}

}  // namespace kav

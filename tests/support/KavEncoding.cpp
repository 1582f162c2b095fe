/*
 * Appends numbers, raw bytes and fixed-size text to the end of a byte vector, building values by
 * shifts so that the result does not depend on the machine's byte order.
 */
#include "support/KavEncoding.h"

#include <algorithm>

namespace kavwrite {

// Splits the 32 bits 7, 8, 7, 8 and 2 from the top, so value 1 gives 80 00 80 00 B1.
void PutMarker(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(0x80 | ((v >> 25) & 0x7F)));
    out.push_back(uint8_t(v >> 17));
    out.push_back(uint8_t(0x80 | ((v >> 10) & 0x7F)));
    out.push_back(uint8_t(v >> 2));
    out.push_back(uint8_t(0x80 | ((v & 0x03) << 5) | 0x11));
}

// Here the two odd bits come first, so 0x100 gives 81 80 00 81 00.
void PutOffset(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(0x81 | ((v >> 30) << 5)));
    out.push_back(uint8_t(0x80 | ((v >> 23) & 0x7F)));
    out.push_back(uint8_t(v >> 15));
    out.push_back(uint8_t(0x80 | ((v >> 8) & 0x7F)));
    out.push_back(uint8_t(v));
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void PutBe24(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void PutBe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    // Text that fills the field gets no closing NUL: "ABCDE" in 3 bytes is "ABC".
    const size_t n = std::min(text.size(), size);
    out.insert(out.end(), text.begin(), text.begin() + long(n));
    out.insert(out.end(), size - n, 0);
}

}  // namespace kavwrite

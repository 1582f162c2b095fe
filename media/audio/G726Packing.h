// Unpacks fixed-width ADPCM codes from bytes, either from the most significant
// bit of each byte onward or from the least significant bit onward. Only whole
// codes are delivered; bits left over at the end are dropped.
#pragma once

#include <cstdint>

namespace audio {

inline int CodeCount(int length, int bitsPerCode)
{
    return static_cast<int>(static_cast<int64_t>(length) * 8 / bitsPerCode);
}

template <typename F>
void ForEachCode(const uint8_t* in, int length, int bitsPerCode, bool msbFirst, F&& onCode)
{
    const uint32_t mask = (1u << bitsPerCode) - 1;
    uint32_t bits = 0;
    int held = 0;
    for (int i = 0; i < length; ++i) {
        if (msbFirst) {
            bits = (bits << 8) | in[i];
            held += 8;
            while (held >= bitsPerCode) {
                held -= bitsPerCode;
                onCode((bits >> held) & mask);
            }
            bits &= (1u << held) - 1;
        } else {
            bits |= static_cast<uint32_t>(in[i]) << held;
            held += 8;
            while (held >= bitsPerCode) {
                onCode(bits & mask);
                bits >>= bitsPerCode;
                held -= bitsPerCode;
            }
        }
    }
}

}  // namespace audio

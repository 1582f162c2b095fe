// G.711 µ-law expansion to 16-bit linear samples (the values of ITU-T G.711,
// as the usual 14-bit segment formula scaled by 4: 0xFF and 0x7F give 0, 0x00
// gives -32124). A constant table; safe from any thread.
#pragma once

#include <array>
#include <cstdint>

namespace voice {

constexpr int16_t MuLawFormula(uint8_t u)
{
    const int inverted = ~u;
    const int t = ((inverted & 0x0F) * 8 + 132) << ((inverted >> 4) & 7);
    return static_cast<int16_t>((u & 0x80) ? t - 132 : 132 - t);
}

constexpr std::array<int16_t, 256> MakeMuLawTable()
{
    std::array<int16_t, 256> table{};
    for (int u = 0; u < 256; ++u) {
        table[u] = MuLawFormula(static_cast<uint8_t>(u));
    }
    return table;
}

inline constexpr std::array<int16_t, 256> kMuLawToLinear = MakeMuLawTable();

// Expands count bytes into count samples written little-endian into out.
void ExpandMuLaw(const uint8_t* in, int count, uint8_t* out);

}  // namespace voice

// The IMA/DVI ADPCM step: the 89-entry step table, the index table and one
// channel's running state. Shared by the voice-library stand-in (DVI4) and the
// engine's IMA decoders. Plain values; each caller owns its own state.
#pragma once

#include <array>
#include <cstdint>

namespace voice {

extern const std::array<int16_t, 89> kImaStepTable;
extern const std::array<int8_t, 16> kImaIndexTable;

inline int ClampImaIndex(int index)
{
    return index < 0 ? 0 : (index > 88 ? 88 : index);
}

// One channel of the standard IMA ADPCM decoder: the difference is built from
// the current step, then the index and step move.
struct ImaChannel {
    int predictor = 0;
    int index = 0;

    int16_t Decode(unsigned nibble)
    {
        const int step = kImaStepTable[index];
        int diff = step >> 3;
        if (nibble & 4) {
            diff += step;
        }
        if (nibble & 2) {
            diff += step >> 1;
        }
        if (nibble & 1) {
            diff += step >> 2;
        }
        predictor += (nibble & 8) ? -diff : diff;
        predictor = predictor < -32768 ? -32768 : (predictor > 32767 ? 32767 : predictor);
        index = ClampImaIndex(index + kImaIndexTable[nibble & 15]);
        return static_cast<int16_t>(predictor);
    }
};

// Writes a sample little-endian, the engine's output byte order.
inline void PutSample(uint8_t* out, int16_t sample)
{
    const auto bits = static_cast<uint16_t>(sample);
    out[0] = static_cast<uint8_t>(bits & 0xFF);
    out[1] = static_cast<uint8_t>(bits >> 8);
}

}  // namespace voice

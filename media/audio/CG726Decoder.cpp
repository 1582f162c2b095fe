/*
 * Sizes a G.726 frame, then feeds its codes one by one, in stream order, through the decoder state
 * and writes each result as a 16-bit sample.
 */
#include "media/audio/CG726Decoder.h"

#include "media/audio/AudioDecodeResult.h"
#include "media/audio/G726Packing.h"
#include "kits/voice/ImaAdpcm.h"

int CG726Decoder::Init()
{
    m_state.Reset();
    return 0;
}

int CG726Decoder::BitsForMode(int mode)
{
    switch (mode) {
        case 2:
            return 2;
        case 3:
            return 3;
        case 5:
            return 5;
        default:
            return 4;
    }
}

int CG726Decoder::Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                         int* outBytes)
{
    if (input == nullptr || output == nullptr || outBytes == nullptr || length < 1) {
        return audio::kAudioBadArgument;
    }
    const int bits = BitsForMode(m_mode);
    // Checked before the first code, so a refused frame leaves the state untouched. For example,
    // 160 bytes at 4 bits are 320 codes and need 640 bytes of output.
    if (audio::CodeCount(length, bits) > outputCapacity / 2) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    uint8_t* out = output;
    audio::ForEachCode(input, length, bits, true, [&](unsigned code) {
        voice::PutSample(out, m_state.DecodeCode(code, bits));
        out += 2;
    });
    *outBytes = static_cast<int>(out - output);
    return audio::kAudioOk;
}

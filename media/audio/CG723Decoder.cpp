/*
 * Decodes 3-bit codes to PCM through a state that runs on between calls, so frames must arrive in
 * stream order.
 */
#include "media/audio/CG723Decoder.h"

#include "media/audio/AudioDecodeResult.h"
#include "media/audio/G726Packing.h"
#include "kits/voice/ImaAdpcm.h"

namespace {
constexpr int kBitsPerCode = 3;
}

int CG723Decoder::Init()
{
    m_state.Reset();
    return 0;
}

int CG723Decoder::Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                         int* outBytes)
{
    if (int result = CheckCall(input, length, output, outBytes); result != audio::kAudioOk) {
        return result;
    }
    // Four bytes hold 32 bits, giving 10 whole codes and 20 output bytes.
    const int codes = audio::CodeCount(length, kBitsPerCode);
    // Checked before decoding, so a refused frame does not advance m_state.
    if (codes > outputCapacity / 2) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    uint8_t* out = output;
    audio::ForEachCode(input, length, kBitsPerCode, false, [&](unsigned code) {
        voice::PutSample(out, m_state.DecodeCode(code, kBitsPerCode));
        out += 2;
    });
    *outBytes = codes * 2;
    return audio::kAudioOk;
}

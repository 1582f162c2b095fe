/*
 * Decodes each whole block by seeding a fresh channel from its header, then expanding the
 * remaining bytes nibble by nibble.
 */
#include "media/audio/CIMAADPCMDecoder.h"

#include "media/audio/AudioDecodeResult.h"
#include "kits/voice/ImaAdpcm.h"

int CIMAADPCMDecoder::Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                             int* outBytes)
{
    if (int result = CheckCall(input, length, output, outBytes); result != audio::kAudioOk) {
        return result;
    }
    const int blocks = length / kBlockBytes;
    // Dividing the capacity avoids a product that could overflow. A block needs 1010 bytes, so
    // 2000 bytes of output hold one; input shorter than a block succeeds with zero bytes.
    if (blocks > outputCapacity / (2 * kBlockSamples)) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    uint8_t* out = output;
    for (int b = 0; b < blocks; ++b) {
        const uint8_t* block = input + b * kBlockBytes;
        voice::ImaChannel channel;
        channel.predictor = static_cast<int16_t>(block[0] | (block[1] << 8));
        channel.index = voice::ClampImaIndex(block[2]);
        // The header's predictor is itself the first sample, which makes 1 + 2 * 252 = 505.
        voice::PutSample(out, static_cast<int16_t>(channel.predictor));
        out += 2;
        for (int i = 4; i < kBlockBytes; ++i) {
            voice::PutSample(out, channel.Decode(block[i] & 0x0F));
            voice::PutSample(out + 2, channel.Decode(block[i] >> 4));
            out += 4;
        }
    }
    *outBytes = blocks * 2 * kBlockSamples;
    return audio::kAudioOk;
}

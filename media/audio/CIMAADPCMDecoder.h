// IMA ADPCM in the one-channel block layout of the IMA ADPCM WAVE format:
// 256-byte blocks, each a 4-byte header (first sample, step index) and 504
// nibbles, low nibble first: 505 samples a block. A partial block at the end is
// ignored. Each block carries its own state.
#pragma once

#include "media/audio/CAudioDecoder.h"

class CIMAADPCMDecoder : public CAudioDecoder {
public:
    static constexpr int kBlockBytes = 256;
    static constexpr int kBlockSamples = 505;

    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;
};

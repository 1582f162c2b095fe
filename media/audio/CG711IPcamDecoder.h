// G.711 µ-law expansion, one 16-bit sample per input byte; stateless.
#pragma once

#include "media/audio/CAudioDecoder.h"

class CG711IPcamDecoder : public CAudioDecoder {
public:
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;
};

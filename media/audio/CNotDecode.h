// Raw 16-bit PCM: the payload is passed through unchanged; stateless.
#pragma once

#include "media/audio/CAudioDecoder.h"

class CNotDecode : public CAudioDecoder {
public:
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;
};

// G.726 at 24 kbit/s with codes packed from the least significant bit: every 3
// bytes give 8 codes, a trailing 1 or 2 bytes give 2 or 5. The state carries
// over from frame to frame; Init resets it.
#pragma once

#include "media/audio/CAudioDecoder.h"
#include "media/audio/CG726State.h"

class CG723Decoder : public CAudioDecoder {
public:
    int Init() override;
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;

private:
    CG726State m_state;
};

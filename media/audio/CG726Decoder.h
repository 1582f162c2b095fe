// G.726 ADPCM with codes packed from the most significant bit: the mode picks
// the rate (2: 16 kbit/s, 3: 24, 5: 40, any other: 32). The state carries over
// from frame to frame; Init resets it.
#pragma once

#include "media/audio/CAudioDecoder.h"
#include "media/audio/CG726State.h"

class CG726Decoder : public CAudioDecoder {
public:
    int Init() override;
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;

    // Code width in bits for a mode.
    static int BitsForMode(int mode);

private:
    CG726State m_state;
};

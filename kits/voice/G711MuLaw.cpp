/*
 * Expands µ-law bytes by table lookup, each becoming two output bytes.
 */
#include "kits/voice/G711MuLaw.h"

#include "kits/voice/ImaAdpcm.h"

namespace voice {

void ExpandMuLaw(const uint8_t* in, int count, uint8_t* out)
{
    for (int i = 0; i < count; ++i) {
        PutSample(out + 2 * i, kMuLawToLinear[in[i]]);
    }
}

}  // namespace voice

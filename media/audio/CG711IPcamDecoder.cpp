/*
 * Checks the call and the space, then expands each input byte to two output bytes.
 */
#include "media/audio/CG711IPcamDecoder.h"

#include "media/audio/AudioDecodeResult.h"
#include "kits/voice/G711MuLaw.h"

int CG711IPcamDecoder::Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                              int* outBytes)
{
    if (int result = CheckCall(input, length, output, outBytes); result != audio::kAudioOk) {
        return result;
    }
    // Halving the capacity avoids overflow from doubling length; an odd spare byte is ignored.
    if (length > outputCapacity / 2) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    voice::ExpandMuLaw(input, length, output);
    *outBytes = length * 2;
    return audio::kAudioOk;
}

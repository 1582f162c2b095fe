/*
 * Copies the payload to the output as it is, after checking that it fits.
 */
#include "media/audio/CNotDecode.h"

#include <cstring>

#include "media/audio/AudioDecodeResult.h"

int CNotDecode::Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                       int* outBytes)
{
    if (int result = CheckCall(input, length, output, outBytes, true); result != audio::kAudioOk) {
        return result;
    }
    // A payload that does not fit is refused whole, never cut short.
    if (length > outputCapacity) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    std::memcpy(output, input, static_cast<size_t>(length));
    *outBytes = length;
    return audio::kAudioOk;
}

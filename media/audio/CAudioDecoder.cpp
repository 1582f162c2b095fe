/*
 * Supplies the default behaviour of the decoders and the argument checks they share.
 */
#include "media/audio/CAudioDecoder.h"

#include "media/audio/AudioDecodeResult.h"

CAudioDecoder::~CAudioDecoder() = default;

int CAudioDecoder::Init()
{
    return 0;
}

int CAudioDecoder::SetMode(int mode)
{
    // Stored unchecked; an unsupported mode shows up only when CheckCall refuses a decode.
    m_mode = mode;
    return 0;
}

void CAudioDecoder::Close() {}

int CAudioDecoder::CheckCall(const uint8_t* input, int length, const uint8_t* output,
                             const int* outBytes, bool onlyModeOne) const
{
    // Mode 1 passes in either case, mode 2 only without onlyModeOne.
    if (m_mode != 1 && (onlyModeOne || m_mode != 2)) {
        return audio::kAudioBadMode;
    }
    if (input == nullptr || output == nullptr || outBytes == nullptr) {
        return audio::kAudioBadArgument;
    }
    if (length < 1) {
        return audio::kAudioBadSize;
    }
    return audio::kAudioOk;
}

/*
 * Walks the voice frames in the input, decodes each into a local buffer and appends its samples to
 * the output as bytes. The output size is set only at the end, so a failed reset or frame reports
 * zero bytes even if earlier frames were written.
 */
#include "media/audio/CVoiceFrameDecoder.h"

#include "media/audio/AudioDecodeResult.h"
#include "kits/voice/ImaAdpcm.h"

namespace {

constexpr int kFrameHeaderBytes = 4;
constexpr int kMaxFrameSamples = 4 * 255;  // a 255-word payload, at most 4 samples a word

}  // namespace

int CVoiceFrameDecoder::Decode(const uint8_t* input, int length, uint8_t* output,
                               int outputCapacity, int* outBytes)
{
    if (int result = CheckCall(input, length, output, outBytes); result != audio::kAudioOk) {
        return result;
    }
    *outBytes = 0;
    if (HI_VOICE_DecReset(&m_state, m_voiceCodec) != 0) {
        return audio::kAudioBadSize;
    }
    const int capacitySamples = outputCapacity / 2;
    int samples = 0;
    int pos = 0;
    int16_t frameSamples[kMaxFrameSamples];
    // Each pass advances by at least the 4 header bytes, even with an empty payload, so the walk
    // ends.
    while (length - pos >= kFrameHeaderBytes) {
        const int words = input[pos + 2];
        const int frameBytes = kFrameHeaderBytes + 2 * words;
        if (frameBytes > length - pos ||
            HI_VOICE_FrameSamples(m_voiceCodec, words) > capacitySamples - samples) {
            break;
        }
        // Goes in as the payload's word count and comes back as the number of samples.
        int count = words;
        if (HI_VOICE_DecodeFrame(&m_state, input + pos, frameSamples, &count) != 0) {
            return audio::kAudioBadSize;
        }
        for (int i = 0; i < count; ++i) {
            voice::PutSample(output + 2 * (samples + i), frameSamples[i]);
        }
        samples += count;
        pos += frameBytes;
    }
    *outBytes = samples * 2;
    return audio::kAudioOk;
}

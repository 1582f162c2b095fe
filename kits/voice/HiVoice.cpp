/*
 * Decodes voice frames of two codecs into 16-bit samples. HI_VOICE_DecReset must accept a state
 * before HI_VOICE_DecodeFrame will use it, and HI_VOICE_FrameSamples tells how many samples a
 * frame yields, which sizes the output buffer.
 */
#include "kits/voice/HiVoice.h"

#include "kits/voice/G711MuLaw.h"
#include "kits/voice/ImaAdpcm.h"

namespace {

constexpr int kFrameHeaderBytes = 4;
constexpr int kDviStateBytes = 4;
constexpr int32_t kReadyMark = 0x564F4943;  // set only by a successful reset

}  // namespace

int HI_VOICE_DecReset(HI_VOICE_DEC_STATE* state, int codec)
{
    if (state == nullptr) {
        return -1;
    }
    *state = HI_VOICE_DEC_STATE{};
    // The state is already cleared here, so an unknown codec leaves it unready and decoding
    // refuses it.
    if (codec != HI_VOICE_CODEC_G711U && codec != HI_VOICE_CODEC_DVI4) {
        return -1;
    }
    state->codec = codec;
    state->ready = kReadyMark;
    return 0;
}

int HI_VOICE_FrameSamples(int codec, int words)
{
    if (words <= 0) {
        return 0;
    }
    const int bytes = 2 * words;
    if (codec == HI_VOICE_CODEC_G711U) {
        return bytes;
    }
    if (codec == HI_VOICE_CODEC_DVI4 && bytes >= kDviStateBytes) {
        // Each byte after the 4 state bytes holds two samples: 82 words are 164 bytes, giving 320
        // samples. The same words in µ-law give 164.
        return 2 * (bytes - kDviStateBytes);
    }
    return 0;
}

int HI_VOICE_DecodeFrame(HI_VOICE_DEC_STATE* state, const uint8_t* frame, int16_t* samples,
                         int* count)
{
    if (state == nullptr || frame == nullptr || samples == nullptr || count == nullptr ||
        state->ready != kReadyMark || *count < 0) {
        return -1;
    }
    // On entry the count is the payload's 16-bit words, without the frame header; on success it
    // becomes the samples written.
    const int bytes = 2 * *count;
    const uint8_t* payload = frame + kFrameHeaderBytes;
    if (bytes == 0) {
        *count = 0;
        return 0;
    }
    if (state->codec == HI_VOICE_CODEC_G711U) {
        for (int i = 0; i < bytes; ++i) {
            samples[i] = voice::kMuLawToLinear[payload[i]];
        }
        *count = bytes;
        return 0;
    }
    if (bytes < kDviStateBytes) {
        return -1;
    }
    voice::ImaChannel channel;
    // The predictor is stored high byte first: 0x01, 0x02 gives 258. Each frame starts from its
    // own values, not from the last frame's.
    channel.predictor = static_cast<int16_t>((payload[0] << 8) | payload[1]);
    channel.index = voice::ClampImaIndex(payload[2]);
    int written = 0;
    for (int i = kDviStateBytes; i < bytes; ++i) {
        // The high four bits come first in time, and each step depends on the one before, so the
        // order matters.
        samples[written++] = channel.Decode(payload[i] >> 4);
        samples[written++] = channel.Decode(payload[i] & 0x0F);
    }
    state->predictor = channel.predictor;
    state->index = channel.index;
    *count = written;
    return 0;
}

// Shared part of the decoders that go through the voice library: the input is a
// run of voice frames (4-byte header, byte 2 the payload length in 16-bit words,
// then the payload). The library state is reset on every call, so frames and
// calls decode independently.
#pragma once

#include "media/audio/CAudioDecoder.h"
#include "kits/voice/HiVoice.h"

class CVoiceFrameDecoder : public CAudioDecoder {
public:
    explicit CVoiceFrameDecoder(int voiceCodec) : m_voiceCodec(voiceCodec) {}

    // The walk stops at a frame header cut short, at a frame whose declared length
    // runs past the input, and at a frame whose samples would not fit the output;
    // what was decoded before it is kept.
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;

private:
    int m_voiceCodec;
    HI_VOICE_DEC_STATE m_state{};
};

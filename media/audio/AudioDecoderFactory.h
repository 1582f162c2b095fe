// The engine's choice of audio decoder by codec flag, with the sound format
// the port opens its renderer with (always 16 bits per sample). Stateless;
// callable from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "media/audio/AacCodecApi.h"
#include "media/audio/CAudioDecoder.h"

struct AudioDecoderChoice {
    std::unique_ptr<CAudioDecoder> decoder;  // null: no decoder for the flag
    int channels = 0;
    int sampleRate = 0;
};

// Makes the decoder for codecFlag and writes its line to the debug output.
// frameChannels and frameSampleRate are the audio frame's own values, which some
// flags use for the renderer format; aac is the bound FFmpeg table (may be null).
AudioDecoderChoice MakeAudioDecoder(uint32_t codecFlag, int frameChannels, int frameSampleRate,
                                    const AacCodecApi* aac);

// G.711 µ-law voice frames, decoded through the voice library.
#pragma once

#include "media/audio/CVoiceFrameDecoder.h"

class CG711UDecoder : public CVoiceFrameDecoder {
public:
    CG711UDecoder() : CVoiceFrameDecoder(HI_VOICE_CODEC_G711U) {}
};

// DVI4 ADPCM voice frames, decoded through the voice library.
#pragma once

#include "media/audio/CVoiceFrameDecoder.h"

class CDVIADPCMDecoder : public CVoiceFrameDecoder {
public:
    CDVIADPCMDecoder() : CVoiceFrameDecoder(HI_VOICE_CODEC_DVI4) {}
};

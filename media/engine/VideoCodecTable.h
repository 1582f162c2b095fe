// Which decoder serves a video CodecFlag: the software decoder's flag and
// FFmpeg codec, Gpuvid's FOURCC and whether the hardware path may take it.
// Constant data; any thread.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct VideoCodecEntry {
    uint32_t codecFlag;
    uint32_t softwareFlag;  // the flag the software decoder is made with
    AVCodecID codecId;
    uint32_t fourcc;  // 0 where Gpuvid has none
    bool hardwarePossible;
};

// The entry for `codecFlag`, or null when no decoder serves it.
const VideoCodecEntry* FindVideoCodec(uint32_t codecFlag);

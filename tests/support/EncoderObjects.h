// The FFmpeg objects every test encoder starts from.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

// Allocates a context, a frame and a packet for codec; false when the codec is
// missing or memory runs out (the caller frees what was made).
inline bool AllocateEncoderObjects(const AVCodec* codec, AVCodecContext** context, AVFrame** frame,
                                   AVPacket** packet)
{
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are noise here
    if (!codec)
        return false;
    *context = avcodec_alloc_context3(codec);
    *frame = av_frame_alloc();
    *packet = av_packet_alloc();
    return *context && *frame && *packet;
}

// Frees what AllocateEncoderObjects made (any of them may be null).
inline void FreeEncoderObjects(AVCodecContext** context, AVFrame** frame, AVPacket** packet)
{
    av_packet_free(packet);
    av_frame_free(frame);
    avcodec_free_context(context);
}

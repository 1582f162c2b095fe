// The few libavcodec/libavutil functions the AAC decoder needs, as pointers:
// the engine fills them from the FFmpeg libraries it binds at run time (tests
// fill them with the linked functions). A table with a null entry counts as
// FFmpeg missing. Read-only once filled; safe to share between threads.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

struct AacCodecApi {
    const AVCodec* (*avcodec_find_decoder)(enum AVCodecID id) = nullptr;
    AVCodecContext* (*avcodec_alloc_context3)(const AVCodec* codec) = nullptr;
    int (*avcodec_open2)(AVCodecContext* context, const AVCodec* codec,
                         AVDictionary** options) = nullptr;
    void (*avcodec_free_context)(AVCodecContext** context) = nullptr;
    AVPacket* (*av_packet_alloc)() = nullptr;
    void (*av_packet_free)(AVPacket** packet) = nullptr;
    int (*avcodec_send_packet)(AVCodecContext* context, const AVPacket* packet) = nullptr;
    int (*avcodec_receive_frame)(AVCodecContext* context, AVFrame* frame) = nullptr;
    AVFrame* (*av_frame_alloc)() = nullptr;
    void (*av_frame_free)(AVFrame** frame) = nullptr;

    bool Complete() const
    {
        return avcodec_find_decoder && avcodec_alloc_context3 && avcodec_open2 &&
               avcodec_free_context && av_packet_alloc && av_packet_free &&
               avcodec_send_packet && avcodec_receive_frame && av_frame_alloc && av_frame_free;
    }
};

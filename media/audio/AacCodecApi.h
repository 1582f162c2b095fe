// The few libavcodec/libavutil functions the AAC decoder needs, as pointers:
// the engine fills them from the FFmpeg libraries it binds at run time (tests
// may fill them with the linked functions). A table with a null entry counts as
// FFmpeg missing. Read-only once filled; safe to share between threads.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

struct AacCodecApi {
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;

    bool Complete() const
    {
        return avcodec_find_decoder && avcodec_alloc_context3 && avcodec_open2 &&
               avcodec_free_context && av_packet_alloc && av_packet_free && avcodec_send_packet &&
               avcodec_receive_frame && av_frame_alloc && av_frame_free;
    }
};

// Copies the ten functions from any table that carries them under FFmpeg's own
// names (the engine's run-time binding, or a table of linked functions).
template <typename Binding>
AacCodecApi MakeAacCodecApi(const Binding& binding)
{
    AacCodecApi api;
    api.avcodec_find_decoder = binding.avcodec_find_decoder;
    api.avcodec_alloc_context3 = binding.avcodec_alloc_context3;
    api.avcodec_open2 = binding.avcodec_open2;
    api.avcodec_free_context = binding.avcodec_free_context;
    api.av_packet_alloc = binding.av_packet_alloc;
    api.av_packet_free = binding.av_packet_free;
    api.avcodec_send_packet = binding.avcodec_send_packet;
    api.avcodec_receive_frame = binding.avcodec_receive_frame;
    api.av_frame_alloc = binding.av_frame_alloc;
    api.av_frame_free = binding.av_frame_free;
    return api;
}

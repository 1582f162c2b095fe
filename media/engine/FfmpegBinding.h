// The FFmpeg functions the media engine uses, bound at run time (never linked):
// one process-wide table of module handles and function pointers. The engine
// fills it in Vidrune_init (LoadFfmpegLibraries) and empties it in the last
// Vidrune_term (FreeCodecLibraries); decoders and converters only read it.
// Loading and freeing are serialised by a lock inside FfmpegBinding.cpp.
// Readers hold a CFfmpegUse while they call FFmpeg: the table changes only
// while no use is held, so a late caller is refused instead of calling into a
// library that is being freed.
//
// Members carry FFmpeg's own names, so a call reads ff.avcodec_send_packet(...).
// Append new members at the end; users rely on the names, not the layout.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/core/CDynamicLibrary.h"

#include <functional>

struct FfmpegBinding {
    HMODULE hSwscale = nullptr;
    HMODULE hAvcodec = nullptr;
    HMODULE hAvutil = nullptr;

    // avutil
    decltype(&::avutil_version) avutil_version = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
    decltype(&::av_image_fill_arrays) av_image_fill_arrays = nullptr;
    decltype(&::av_pix_fmt_desc_get) av_pix_fmt_desc_get = nullptr;

    // swscale
    decltype(&::swscale_version) swscale_version = nullptr;
    decltype(&::sws_getContext) sws_getContext = nullptr;
    decltype(&::sws_scale) sws_scale = nullptr;
    decltype(&::sws_freeContext) sws_freeContext = nullptr;

    // avcodec
    decltype(&::avcodec_version) avcodec_version = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;

    // Picture buffers of the decoders' own (optional: without them FFmpeg's
    // default allocation is used).
    decltype(&::av_buffer_create) av_buffer_create = nullptr;
    decltype(&::av_image_fill_linesizes) av_image_fill_linesizes = nullptr;
    decltype(&::av_image_fill_plane_sizes) av_image_fill_plane_sizes = nullptr;
    decltype(&::avcodec_align_dimensions2) avcodec_align_dimensions2 = nullptr;
    decltype(&::avcodec_default_get_buffer2) avcodec_default_get_buffer2 = nullptr;

    // Every avutil and avcodec name is bound: the decoders may run.
    bool CodecReady() const;
    // Every avutil and swscale name is bound: the converters may run.
    bool ScalerReady() const;
    // CodecReady and the picture-buffer names are bound.
    bool PictureBuffersReady() const;
};

// The engine's table. Empty (all null) until LoadFfmpegLibraries.
const FfmpegBinding& VidruneFfmpeg();

// Tests: use `replacement` in place of the loaded table; null returns to it.
void SetFfmpegBinding(const FfmpegBinding* replacement);

// Loads avutil, swscale and avcodec in that order (so each library's FFmpeg
// dependencies resolve to the ones already loaded), each from `folder` first
// and then under its system name, and binds their names. A library whose
// major version differs from the headers' counts as not loaded; a library
// missing a name is kept loaded but its Ready check fails. Libraries already
// loaded are kept. The current directory is never changed.
void LoadFfmpegLibraries(const char* folder);

// Frees every loaded FFmpeg library and clears the table. First, with no
// use held and the libraries still bound, every registered release runs, so
// that objects kept between calls go back to the library that made them.
void FreeCodecLibraries();

// Holders of FFmpeg objects that outlive a call (cached contexts, open
// decoders) register how to free them. A release runs inside
// FreeCodecLibraries, on its thread, with the table still bound and no other
// use held; it must not load or free the libraries itself. Removing waits for
// a release that is running, so once RemoveFfmpegRelease returns the release
// is never called again. Neither is called holding a lock the release takes.
using FfmpegRelease = std::function<void()>;
int AddFfmpegRelease(FfmpegRelease release);
void RemoveFfmpegRelease(int token);

// Tests switch the system-name fallback off to see a folder that lacks a
// library behave as it would on a machine without FFmpeg. On by default.
void SetFfmpegSystemFallback(bool enabled);

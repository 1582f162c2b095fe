// The real engine started for a test, decoding through a copy of its FFmpeg
// binding that the test may change (to count or note calls) before Install.
// Stopped, and the binding put back, when it goes.
#pragma once

#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"

class CTappedEngine {
public:
    CTappedEngine()
    {
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        Vidrune_init_decoder();
        binding = VidruneFfmpeg();
    }
    ~CTappedEngine()
    {
        SetFfmpegBinding(nullptr);
        Vidrune_term_decoder();
        Vidrune_term();
    }
    CTappedEngine(const CTappedEngine&) = delete;
    CTappedEngine& operator=(const CTappedEngine&) = delete;

    void Install() { SetFfmpegBinding(&binding); }

    FfmpegBinding binding;
};

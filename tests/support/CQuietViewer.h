// A viewer for tile-window fixtures and benchmarks: forward play at normal
// speed with tile 0 selected, the OSD on over a 1080p H.264 stream on every
// channel, and every request from the workers ignored. Fixtures that record
// calls or change an answer derive from it.
#pragma once

#include <atomic>
#include <cstdint>

#include "playback/IViewerCore.h"

class CQuietViewer : public IViewerCore {
public:
    std::atomic<int32_t> layout{1};
    std::atomic<int32_t> osdOn{1};
    StreamInfo stream{"H264", 1920, 1080, "PCM"};

    int32_t GetSpeed() const override { return 1; }
    int32_t IsSlowMode() const override { return 0; }
    int32_t GetLayout() const override { return layout; }
    int32_t GetNoiseReduction() const override { return 0; }
    int32_t IsWatermarkCheckOn() const override { return 0; }
    int32_t GetLastCommand() const override { return 3; }
    int32_t GetSelectedTile() const override { return 0; }
    void* GetMainWindow() const override { return nullptr; }
    void RequestPause() override {}
    void PostForgedNotice(int32_t) override {}
    void SetDewarpView(int32_t) override {}
    void PushZoomPicture(const VideoPicture&, int32_t) override {}
    int32_t IsOsdOn() const override { return osdOn; }
    StreamInfo GetStreamInfo(int32_t) const override { return stream; }
};

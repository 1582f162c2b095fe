// The playback bar's calls forwarded to the viewer controller, which is not
// owned and must outlive the adapter. GUI thread only.
#pragma once

#include "ui/timeline/IPlaybackViewer.h"

class CViewerCore;

class CPlaybackViewerAdapter : public IPlaybackViewer {
public:
    explicit CPlaybackViewerAdapter(CViewerCore& core) : m_core(core) {}

    int32_t IsLoaded() const override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int32_t GetSpeed() const override;
    int32_t IsSlowMode() const override;
    void SlowPlay(int8_t speed) override;
    void ChangeSpeed(int8_t speed) override;
    void Step(int8_t command) override;
    void NextRecord() override;
    void PreRecord() override;
    void SeekWithDst(int64_t local, int32_t unused) override;
    void ShowForgedNotice(int32_t channelId) override;

private:
    CViewerCore& m_core;
};

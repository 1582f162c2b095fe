// CAudioOutput: the play control's sound output. One engine port used only
// for sound, with the volume and mute state the user sets; the scheduler
// hands it the selected channel's audio frames. Owns the port.
// Threads: the scheduler (PlayFrame) and the command thread (the rest), both
// under the play control's map lock except SetMute and SetVolume, hence the
// atomics. The port has its own locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "backup/CMediaFrame.h"

class CMedia;
class IViewerCore;

class CAudioOutput {
public:
    CAudioOutput() = default;
    ~CAudioOutput();
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;

    void Open(IViewerCore* viewer);
    void Close();
    void Start();
    void Reset();
    void Flush();
    void SetMute(int32_t on);
    void SetVolume(int32_t volume);
    int32_t GetVolume() const { return m_volume.load(); }
    int32_t IsMuted() const { return m_mute.load(); }
    // Always takes and frees the frame.
    void PlayFrame(std::unique_ptr<CMediaFrame> frame);
    // The scheduler shows the selected channel's picture of this media time
    // now: the sound keeps to it.
    void ShowPicture(uint32_t second, uint32_t milliseconds);

private:
    IViewerCore* m_viewer = nullptr;
    std::atomic<CMedia*> m_port{nullptr};
    std::atomic<int32_t> m_volume{50};
    std::atomic<int32_t> m_mute{0};
};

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
#include "playback/VidrunePort.h"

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
    // The scheduler left out a frame of the selected channel's sound.
    void CountLeftOut() { ++m_framesLeftOut; }

    // The selected channel's sound that was not heard: whole frames the
    // scheduler left out or the port refused (since the output was made), and
    // decoded bytes the port let go (kept with the picture, flushed; since the
    // port was opened). Read on the command thread.
    uint64_t LeftOutFrames() const { return m_framesLeftOut.load(); }
    uint64_t DroppedBytes() const { return Vidrune_get_audio_dropped(m_port.load()); }

private:
    IViewerCore* m_viewer = nullptr;
    std::atomic<CMedia*> m_port{nullptr};
    std::atomic<int32_t> m_volume{50};
    std::atomic<int32_t> m_mute{0};
    std::atomic<uint64_t> m_framesLeftOut{0};
};

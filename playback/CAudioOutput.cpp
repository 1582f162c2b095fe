/*
 * Keeps one engine port in step with the user's volume and mute state and feeds it audio frames.
 * Start, Reset, Flush and PlayFrame pass on whatever m_port holds, null included before Open and
 * after Close. ShowPicture gives the port the picture's media time on the same scale as the stamps
 * PlayFrame sends with the sound.
 */
#include "playback/CAudioOutput.h"

#include <algorithm>

#include "playback/IViewerCore.h"
#include "playback/MediaTime.h"
#include "playback/VidrunePort.h"

namespace {

// A stamp beyond the second (none, or damaged) gives no media time: -1.
int64_t SoundMs(uint32_t second, uint32_t milliseconds)
{
    return milliseconds < 1000 ? MediaMs(second, milliseconds) : -1;
}

}  // namespace

CAudioOutput::~CAudioOutput()
{
    Close();
}

void CAudioOutput::Open(IViewerCore* viewer)
{
    m_viewer = viewer;
    void* window = viewer ? viewer->GetMainWindow() : nullptr;
    // A second open replaces the port; the old one is not left behind.
    if (CMedia* old = m_port.exchange(Vidrune_create(window, window)))
        Vidrune_destroy(old);
}

void CAudioOutput::Close()
{
    if (CMedia* port = m_port.exchange(nullptr))
        Vidrune_destroy(port);
}

void CAudioOutput::Start() { Vidrune_play_audio(m_port.load()); }
void CAudioOutput::Reset() { Vidrune_restart_audio(m_port.load()); }
void CAudioOutput::Flush() { Vidrune_flush_audio(m_port.load()); }

void CAudioOutput::SetMute(int32_t on)
{
    CMedia* port = m_port.load();
    if (!port)
        return;
    if (on) {
        // m_volume is left alone, so GetVolume still reports the user's level and unmuting can
        // restore it.
        Vidrune_set_volume(port, 0);
        m_mute = 1;
    } else {
        Vidrune_set_volume(port, m_volume.load());
        m_mute = 0;
    }
}

void CAudioOutput::SetVolume(int32_t volume)
{
    CMedia* port = m_port.load();
    // Without a port nothing is stored either, and m_volume keeps its earlier value.
    if (!port)
        return;
    m_volume = std::clamp(volume, 0, 100);
    Vidrune_set_volume(port, m_volume.load());
}

void CAudioOutput::PlayFrame(std::unique_ptr<CMediaFrame> frame)
{
    if (!frame)
        return;
    CMedia* port = m_port.load();
    // The port is brought back to the stored state before each frame, and is written only where it
    // differs.
    if (!m_mute.load()) {
        if (Vidrune_get_volume(port) != m_volume.load())
            Vidrune_set_volume(port, m_volume.load());
    } else if (Vidrune_get_volume(port) != 0) {
        Vidrune_set_volume(port, 0);
    }
    const FrameInfo& info = frame->GetInfo();
    if (Vidrune_decode_audio_at(port, frame->GetPayload(), info.plainLength, info.codec, info.kind,
                                info.audioSampleRate, info.audioBits,
                                SoundMs(info.time, info.milliseconds)) != VIDRUNE_OK)
        ++m_framesLeftOut;
}

void CAudioOutput::ShowPicture(uint32_t second, uint32_t milliseconds)
{
    const int64_t at = SoundMs(second, milliseconds);
    // A picture without a usable stamp moves nothing, while a sound frame without one is still
    // played, with -1 as its time.
    if (at >= 0)
        Vidrune_sync_audio(m_port.load(), at);
}

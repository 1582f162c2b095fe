#include "platform/dsound/CSdlSoundDevice.h"

#include <SDL.h>

#include <mutex>
#include <string>

#include "platform/core/DebugSink.h"
#include "platform/dsound/CDSoundRing.h"

namespace {

std::mutex& SdlMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Without a sound device every open fails the same way: the reason is logged
// when it changes, not on every attempt. Under SdlMutex.
std::string& LastError()
{
    static std::string last;
    return last;
}

void LogError(const char* what)
{
    const std::string line = std::string(what) + ": " + SDL_GetError() + "\n";
    if (line == LastError())
        return;
    LastError() = line;
    platform::DebugPrintf(512, "%s", line.c_str());
}

// Frames per device period: a power of two no longer than 20 ms, so the ring's
// notifications (one per 100 ms segment) are met in time.
uint16_t PeriodFrames(uint32_t rate)
{
    uint32_t frames = 64;
    while (frames * 2 <= rate / 50 && frames < 4096) frames *= 2;
    return uint16_t(frames);
}

}  // namespace

bool CSdlSoundDevice::AcquireSubsystem()
{
    std::lock_guard<std::mutex> lock(SdlMutex());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogError("SDL audio");
        return false;
    }
    return true;
}

void CSdlSoundDevice::ReleaseSubsystem()
{
    std::lock_guard<std::mutex> lock(SdlMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

CSdlSoundDevice::~CSdlSoundDevice()
{
    Close();
}

void CSdlSoundDevice::Callback(void* user, uint8_t* stream, int len)
{
    static_cast<CDSoundRing*>(user)->Render(stream, uint32_t(len));
}

bool CSdlSoundDevice::Open(const WAVEFORMATEX& format, CDSoundRing* ring)
{
    SDL_AudioSpec want{};
    want.freq = int(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format.nChannels);
    want.samples = PeriodFrames(format.nSamplesPerSec);
    want.callback = &CSdlSoundDevice::Callback;
    want.userdata = ring;
    SDL_AudioSpec have{};
    std::lock_guard<std::mutex> lock(SdlMutex());
    // No changes allowed: SDL converts to the hardware, the ring stays in its format.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        LogError("SDL audio device");
    else
        LastError().clear();
    return m_device != 0;
}

void CSdlSoundDevice::Pause(bool paused)
{
    if (m_device)
        SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void CSdlSoundDevice::Close()
{
    if (!m_device)
        return;
    std::lock_guard<std::mutex> lock(SdlMutex());
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

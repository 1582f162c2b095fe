// One SDL2 audio device that plays a secondary buffer's ring: opened at the
// buffer's format with a period well under a tenth of a second, paused until
// the buffer plays. SDL's audio thread calls the ring's Render. Opening and
// closing are serialised process-wide (SDL's audio subsystem is shared);
// Pause may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/dsound/DSoundTypes.h"

class CDSoundRing;

class CSdlSoundDevice {
public:
    // Starts SDL's audio subsystem for one user; false when no driver serves.
    static bool AcquireSubsystem();
    static void ReleaseSubsystem();

    CSdlSoundDevice() = default;
    ~CSdlSoundDevice();
    CSdlSoundDevice(const CSdlSoundDevice&) = delete;
    CSdlSoundDevice& operator=(const CSdlSoundDevice&) = delete;

    bool Open(const WAVEFORMATEX& format, CDSoundRing* ring);
    void Pause(bool paused);
    void Close();

private:
    static void Callback(void* user, uint8_t* stream, int len);

    uint32_t m_device = 0;
};

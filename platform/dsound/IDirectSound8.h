// The DirectSound 8 object of the stand-in: makes the primary buffer and
// looping secondary buffers, each secondary played by an SDL2 device of its
// own. In the test mode (SetDirectSoundTestMode) no device is opened and
// tests move the play cursor with IDirectSoundBuffer::TestPlay.
// Threads: any; the object holds no mutable shared state after creation
// except the cooperative level (atomic).
#pragma once

#include <atomic>

#include "platform/dsound/IDirectSoundBuffer.h"

class IDirectSound8 : public IUnknown {
public:
    HRESULT SetCooperativeLevel(void* window, DWORD level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer);

private:
    friend HRESULT DirectSoundCreate8(const void*, IDirectSound8**, void*);
    explicit IDirectSound8(bool withDevice) : m_withDevice(withDevice) {}
    ~IDirectSound8() override;

    const bool m_withDevice;
    std::atomic<DWORD> m_level{0};
};

// Creates the object for the default device (guid must be null).
HRESULT DirectSoundCreate8(const void* guid, IDirectSound8** out, void* outer);

// Objects created while the test mode is on open no sound device.
void SetDirectSoundTestMode(bool on);
bool DirectSoundTestMode();

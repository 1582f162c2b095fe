/*
 * Creates the sound object and hands out its buffers. DirectSoundCreate8 reads the test switch
 * once and fixes the answer in the object, so a later change of the switch touches only objects
 * made afterwards. An object with a device holds one use of SDL's audio subsystem from creation to
 * destruction. A cooperative level must be set before it makes a buffer.
 */
#include "platform/dsound/IDirectSound8.h"

#include <new>

namespace {
std::atomic<bool> g_testMode{false};
}  // namespace

void SetDirectSoundTestMode(bool on)
{
    g_testMode = on;
}
bool DirectSoundTestMode()
{
    return g_testMode.load();
}

HRESULT DirectSoundCreate8(const void* guid, IDirectSound8** out, void* outer)
{
    if (!out || guid || outer)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    const bool withDevice = !g_testMode.load();
    if (withDevice && !CSdlSoundDevice::AcquireSubsystem())
        return DSERR_NODRIVER;
    *out = new (std::nothrow) IDirectSound8(withDevice);
    // No object exists to give the subsystem back in its destructor, so it is released here.
    if (!*out) {
        if (withDevice)
            CSdlSoundDevice::ReleaseSubsystem();
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

IDirectSound8::~IDirectSound8()
{
    if (m_withDevice)
        CSdlSoundDevice::ReleaseSubsystem();
}

HRESULT IDirectSound8::SetCooperativeLevel(void* window, DWORD level)
{
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    m_level = level;
    return DS_OK;
}

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                         void* outer)
{
    if (!desc || !out || outer)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    // The level starts at 0, which SetCooperativeLevel refuses, so 0 can only mean that none was
    // set.
    if (m_level.load() == 0)
        return DSERR_PRIOLEVELNEEDED;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        return IDirectSoundBuffer::CreatePrimary(out);
    }
    return IDirectSoundBuffer::CreateSecondary(*desc, m_withDevice, out);
}

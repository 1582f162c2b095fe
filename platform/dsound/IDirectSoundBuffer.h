// A sound buffer of the DirectSound stand-in. The primary buffer only carries
// the device format (SetFormat); a secondary buffer is a looping ring
// (CDSoundRing) played by its own SDL2 device, or by the test's TestPlay in the
// test mode. It serves as both the first and the version 8 interface.
// Threads: any. Lock..Unlock pairs run one at a time (m_lockMutex/m_lockDone);
// the locked bytes are a copy that Unlock writes back, so the device never
// reads half-written memory.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/CDSoundRing.h"
#include "platform/dsound/CSdlSoundDevice.h"
#include "platform/dsound/IUnknown.h"

class IDirectSoundBuffer : public IUnknown {
public:
    // Made by IDirectSound8::CreateSoundBuffer only.
    static HRESULT CreatePrimary(IDirectSoundBuffer** out);
    static HRESULT CreateSecondary(const DSBUFFERDESC& desc, bool withDevice,
                                   IDirectSoundBuffer** out);

    HRESULT QueryInterface(REFIID iid, void** out);

    HRESULT SetFormat(const WAVEFORMATEX* format);
    HRESULT GetFormat(WAVEFORMATEX* format);
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                 DWORD flags);
    HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);

    // Test mode only (no device): plays `bytes` from the play cursor into out
    // (may be null), exactly as the device's callback would.
    HRESULT TestPlay(DWORD bytes, std::vector<uint8_t>* out);
    // For tests: called once, on the caller's thread, as the next
    // GetCurrentPosition begins (so a test can hold a caller there).
    void SetTestPositionHook(std::function<void()> hook);
    // For tests: called once, on the caller's thread, as the next Unlock
    // begins, before its bytes land (so a test can move the device on then).
    void SetTestUnlockHook(std::function<void()> hook);

    // For the notify interface.
    HRESULT SetNotifications(std::vector<DSBPOSITIONNOTIFY> positions);
    DWORD Size() const { return m_ring ? m_ring->Size() : 0; }

private:
    IDirectSoundBuffer() = default;
    ~IDirectSoundBuffer() override;
    // Runs and forgets the hook in the slot.
    void RunHook(std::function<void()>& slot);

    bool m_primary = false;
    WAVEFORMATEX m_format{};
    std::unique_ptr<CDSoundRing> m_ring;
    std::unique_ptr<CSdlSoundDevice> m_device;

    std::mutex m_hookMutex;
    std::function<void()> m_positionHook;
    std::function<void()> m_unlockHook;

    std::mutex m_lockMutex;
    std::condition_variable m_lockDone;
    bool m_locked = false;
    DWORD m_lockOffset = 0;
    std::vector<uint8_t> m_staging;
};

using IDirectSoundBuffer8 = IDirectSoundBuffer;

/*
 * Checks the callers' arguments and turns buffer calls into work on the ring and its device. The
 * ring holds the sound; the device only pulls from it, so a secondary buffer makes the ring first
 * and ends the device first. Lock hands out a staging copy and Unlock puts it back, with m_locked
 * keeping other lockers waiting in between. A primary buffer has neither ring nor device, and a
 * missing ring is how the sound calls recognise and refuse it.
 */
#include "platform/dsound/IDirectSoundBuffer.h"

#include <new>

#include "platform/dsound/IDirectSoundNotify.h"

bool IsPlayableFormat(const WAVEFORMATEX* f)
{
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (f->nChannels < 1 || f->nChannels > 8)
        return false;
    if (f->nSamplesPerSec < 1000 || f->nSamplesPerSec > 192000)
        return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)
        return false;
    // For 16-bit stereo at 44100 Hz the block must be 2 * 16 / 8 = 4 bytes and the byte rate 44100
    // * 4 = 176400. The range checks above keep both products far below overflow.
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
           f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

HRESULT IDirectSoundBuffer::CreatePrimary(IDirectSoundBuffer** out)
{
    auto* buffer = new (std::nothrow) IDirectSoundBuffer();
    if (!buffer)
        return DSERR_OUTOFMEMORY;
    buffer->m_primary = true;
    *out = buffer;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::CreateSecondary(const DSBUFFERDESC& desc, bool withDevice,
                                            IDirectSoundBuffer** out)
{
    if (!IsPlayableFormat(desc.lpwfxFormat))
        return DSERR_BADFORMAT;
    const WAVEFORMATEX& format = *desc.lpwfxFormat;
    // The size must be a whole number of blocks, so that no sample frame is split where the ring
    // wraps. With 4-byte blocks, 4096 passes and 4098 is refused.
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX ||
        desc.dwBufferBytes % format.nBlockAlign != 0)
        return DSERR_INVALIDPARAM;
    auto* buffer = new (std::nothrow) IDirectSoundBuffer();
    if (!buffer)
        return DSERR_OUTOFMEMORY;
    buffer->m_format = format;
    buffer->m_ring.reset(new (std::nothrow) CDSoundRing(desc.dwBufferBytes, format));
    if (!buffer->m_ring) {
        // The destructor is private, so a half-built buffer goes by dropping its reference, here
        // and after a failed Open.
        buffer->Release();
        return DSERR_OUTOFMEMORY;
    }
    if (withDevice) {
        buffer->m_device = std::make_unique<CSdlSoundDevice>();
        // The device keeps a bare pointer to the ring for its callback, so the ring must already
        // exist and must outlive the device.
        if (!buffer->m_device->Open(format, buffer->m_ring.get())) {
            buffer->Release();
            return DSERR_NODRIVER;
        }
    }
    *out = buffer;
    return DS_OK;
}

IDirectSoundBuffer::~IDirectSoundBuffer()
{
    // The device's thread reads the ring: it ends before the ring goes.
    m_device.reset();
}

HRESULT IDirectSoundBuffer::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (iid == IID_IDirectSoundBuffer8) {
        AddRef();
        *out = this;
        return DS_OK;
    }
    // The notify object takes its own reference to this buffer, so the caller may release the two
    // in either order.
    if (iid == IID_IDirectSoundNotify && !m_primary) {
        auto* notify = new (std::nothrow) IDirectSoundNotify(this);
        if (!notify)
            return DSERR_OUTOFMEMORY;
        *out = notify;
        return DS_OK;
    }
    return DSERR_NOINTERFACE;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (!m_primary)
        return DSERR_INVALIDCALL;
    if (!IsPlayableFormat(format))
        return DSERR_BADFORMAT;
    m_format = *format;
    return DS_OK;
}

// A secondary buffer answers with the format it was created with; a primary one with the last
// SetFormat, or zeros before the first.
HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format)
{
    if (!format)
        return DSERR_INVALIDPARAM;
    *format = m_format;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2,
                                 DWORD* bytes2, DWORD flags)
{
    if (!m_ring || !ptr1 || !bytes1)
        return DSERR_INVALIDCALL;
    const DWORD size = m_ring->Size();
    // This flag replaces the caller's offset with the ring's cursor, the same value
    // GetCurrentPosition reports as the write position.
    if (flags & DSBLOCK_FROMWRITECURSOR)
        offset = m_ring->PlayCursor();
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = size;
    if (offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    // A range that passes the end comes in two parts. With size 1000, offset 900 and 300 bytes,
    // the first part is 100 bytes and the second 200, which starts again at offset 0 of the ring.
    const DWORD first = std::min(bytes, size - offset);
    if (bytes > first && (!ptr2 || !bytes2))
        return DSERR_INVALIDPARAM;

    std::unique_lock<std::mutex> lock(m_lockMutex);
    // Waits for another caller's Unlock. A thread that locks again before its own Unlock would
    // wait here forever.
    m_lockDone.wait(lock, [this] { return !m_locked; });
    m_locked = true;
    m_lockOffset = offset;
    m_staging.resize(bytes);
    // The copy starts with the ring's present bytes because Unlock writes all of it back: whatever
    // the caller leaves alone returns as it was read here.
    m_ring->CopyOut(offset, m_staging.data(), bytes);
    *ptr1 = m_staging.data();
    *bytes1 = first;
    // Both parts lie one after the other in the staging copy, so the second pointer is just the
    // first plus its length, or null when the range does not wrap.
    if (ptr2)
        *ptr2 = bytes > first ? m_staging.data() + first : nullptr;
    if (bytes2)
        *bytes2 = bytes - first;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* ptr1, DWORD bytes1, void* /*ptr2*/, DWORD bytes2)
{
    RunHook(m_unlockHook);
    {
        std::lock_guard<std::mutex> lock(m_lockMutex);
        // Only the pointer Lock gave out is accepted. A refused call leaves the buffer locked, so
        // the caller can still unlock it properly.
        if (!m_locked || ptr1 != m_staging.data() || DWORD(bytes1 + bytes2) > m_staging.size())
            return DSERR_INVALIDPARAM;
        m_ring->CopyIn(m_lockOffset, m_staging.data(), DWORD(m_staging.size()));
        m_locked = false;
    }
    // Waking one waiter is enough, since only one can take the lock next.
    m_lockDone.notify_one();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD /*reserved*/, DWORD /*priority*/, DWORD /*flags*/)
{
    // Every secondary buffer here loops.
    if (!m_ring)
        return DSERR_INVALIDCALL;
    // The ring is set playing before the device starts, or the first callback could render
    // silence.
    m_ring->SetPlaying(true);
    if (m_device)
        m_device->Pause(false);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop()
{
    if (!m_ring)
        return DSERR_INVALIDCALL;
    m_ring->SetPlaying(false);
    if (m_device)
        m_device->Pause(true);
    return DS_OK;
}

void IDirectSoundBuffer::SetTestPositionHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_positionHook = std::move(hook);
}

void IDirectSoundBuffer::SetTestUnlockHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_unlockHook = std::move(hook);
}

void IDirectSoundBuffer::RunHook(std::function<void()>& slot)
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        // The swap empties the slot, so the hook runs once. It is called after the mutex is
        // released, so it may itself set a new hook.
        hook.swap(slot);
    }
    if (hook)
        hook();
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    RunHook(m_positionHook);
    if (!m_ring)
        return DSERR_INVALIDCALL;
    // What the device took is already copied out, so writing may start at the
    // ring's cursor; the device is heard a piece behind it. In the test mode
    // the test is the device: what it took is what was heard.
    const DWORD cursor = m_ring->PlayCursor();
    if (play)
        *play = m_device ? m_ring->HeardCursor() : cursor;
    if (write)
        *write = cursor;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume)
{
    if (!m_ring)
        return DSERR_INVALIDCALL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    m_ring->SetVolume(volume);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume)
{
    if (!m_ring || !volume)
        return DSERR_INVALIDCALL;
    *volume = m_ring->Volume();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::TestPlay(DWORD bytes, std::vector<uint8_t>* out)
{
    // With a device open, its callback is what moves the cursor; a second reader would take sound
    // from it.
    if (!m_ring || m_device)
        return DSERR_INVALIDCALL;
    std::vector<uint8_t> played(bytes);
    m_ring->Render(played.data(), bytes);
    if (out)
        out->insert(out->end(), played.begin(), played.end());
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetNotifications(std::vector<DSBPOSITIONNOTIFY> positions)
{
    if (!m_ring || m_ring->IsPlaying())
        return DSERR_INVALIDCALL;
    // All positions are checked before the ring gets any, so one bad entry leaves the old list in
    // force.
    for (const DSBPOSITIONNOTIFY& p : positions) {
        if (p.dwOffset >= m_ring->Size() || !p.hEventNotify)
            return DSERR_INVALIDPARAM;
    }
    m_ring->SetNotifications(std::move(positions));
    return DS_OK;
}

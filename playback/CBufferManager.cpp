#include "playback/CBufferManager.h"

#include "platform/core/CEvent.h"
#include "platform/core/WinTime.h"
#include "platform/core/CAutoLock.h"
#include "playback/CKavPlayData.h"
#include "playback/IKavPlayControl.h"

namespace {
constexpr int32_t kFramesPerCall = 10;
constexpr int kCallsPerPass = 6;

CEvent& ReadAheadEvent()
{
    static CEvent* event = new CEvent(false, false);
    return *event;
}
}  // namespace

CBufferManager::CBufferManager(IKavPlayControl* control) : m_control(control) {}

CBufferManager::~CBufferManager()
{
    Stop(INFINITE);
}

void CBufferManager::NotifyRoom() { ReadAheadEvent().Set(); }

void CBufferManager::SetActive(int32_t on)
{
    m_active = on;
    if (on)
        NotifyRoom();
}

void CBufferManager::Pause()
{
    m_active = 0;
    // Taking the lock is the wait: a pass already under way finishes first,
    // and none starts while the flag is clear. A sleep here would cost every
    // command, and a load every channel, its length.
    m_lock.Lock();
}

void CBufferManager::Resume()
{
    m_lock.Unlock();
    SetActive(1);
}

int32_t CBufferManager::ReadPass()
{
    int32_t read = 0;
    CAutoLock guard(m_lock);
    if (!m_control)
        return 0;
    for (const auto& [id, stream] : m_control->GetStreamMap()) {
        if (!stream)
            break;
        for (int i = 0; i < kCallsPerPass && IsRunningOrManual(); ++i)
            read += stream->Buffer(kFramesPerCall);
        if (!IsRunningOrManual())
            break;
    }
    return read;
}

void CBufferManager::Pass()
{
    if (m_active.load())
        ReadPass();
    Sleep(1);
}

void CBufferManager::Run()
{
    // A pass that read something is followed by the next at once: it finds
    // the queues full or reads on. One that read nothing (queues full, every
    // reader at its edge, or inactive) sleeps until something changes: room
    // in a queue, activation (every command that moves a reader resumes the
    // manager) or the stop. Waking on a timer only found the readers at the
    // end of the data again, hundreds of times a second while paused there.
    while (IsRunning()) {
        if (!m_active.load() || ReadPass() == 0) {
            m_sleeps.fetch_add(1);
            ReadAheadEvent().Wait(INFINITE);
        }
    }
}

/*
 * Keeps a flag under a mutex and waits for it in one of two ways. A finite wait under a manual
 * clock loops on that clock's time; other waits block on the condition variable. Set therefore
 * wakes both kinds of waiter.
 */
#include "platform/core/CEvent.h"

#include "platform/core/ClockSource.h"
#include "platform/core/ManualClock.h"
#include "platform/core/WinTime.h"

#include <chrono>

CEvent::CEvent(bool manualReset, bool initialState)
    : m_manualReset(manualReset), m_signalled(initialState)
{
}

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_all();
    // Done after the mutex is released, because the manual clock's waiters test IsSet, which takes
    // it.
    if (auto* manual = dynamic_cast<platform::CManualClock*>(&platform::CurrentClock()))
        manual->Notify();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}

// Tests and clears under one lock, so two waiters cannot both take the same auto-reset signal.
bool CEvent::TryTake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_signalled)
        return false;
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

bool CEvent::Wait(uint32_t ms)
{
    platform::IClockSource& clock = platform::CurrentClock();
    auto* manual = dynamic_cast<platform::CManualClock*>(&clock);
    if (manual && ms != INFINITE) {
        const uint64_t deadline = manual->NowMs() + ms;
        // IsSet only looks, so another waiter may take the signal first; the loop then tries
        // again. Trying before the deadline test lets a wait of 0 ms take an event already set.
        for (;;) {
            if (TryTake())
                return true;
            if (manual->NowMs() >= deadline)
                return false;
            manual->WaitUntil(deadline, [this] { return IsSet(); });
        }
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_signalled; };
    if (ms == INFINITE) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
        return false;
    }
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

/*
 * Time here is a counter that Advance raises, waking waiters and firing due timers at each step.
 * SleepMs is a WaitUntil whose wake condition stays false; WaitUntil either blocks on the
 * condition variable or calls Advance itself.
 */
#include "platform/core/ManualClock.h"

#include "platform/core/MmTimer.h"

namespace platform {

CManualClock::CManualClock(uint64_t startMs) : m_now(startMs) {}

CManualClock::~CManualClock()
{
    // Uninstalls itself so that a destroyed clock does not stay current.
    if (&CurrentClock() == this)
        SetClockSource(nullptr);
}

uint64_t CManualClock::NowMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void CManualClock::SleepMs(uint32_t ms)
{
    const uint64_t deadline = NowMs() + ms;
    WaitUntil(deadline, [] { return false; });
}

void CManualClock::Advance(uint64_t ms)
{
    // Step one millisecond at a time so that periodic timers fire once per period
    // passed, each seeing the time it fell due at.
    for (uint64_t i = 0; i < ms; ++i) {
        uint64_t now;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            now = ++m_now;
        }
        m_cv.notify_all();
        // Called without m_mutex, since a callback may read this clock. A 10 ms periodic timer
        // made at 1000 fires at 1010, 1020 and 1030 during Advance(30).
        CTimerService::Instance().FireDueManualTimers(now);
    }
}

void CManualClock::SetAutoAdvance(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_autoAdvance = on;
    }
    m_cv.notify_all();
}

bool CManualClock::AutoAdvance() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_autoAdvance;
}

void CManualClock::WaitUntil(uint64_t deadline, const std::function<bool()>& wake)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiters;
    while (m_now < deadline && !wake()) {
        if (m_autoAdvance) {
            const uint64_t step = deadline - m_now;
            // Advance locks m_mutex itself, so holding it here would deadlock.
            lock.unlock();
            Advance(step);
            lock.lock();
        } else {
            m_cv.wait(lock);
        }
    }
    --m_waiters;
}

int CManualClock::Waiters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiters;
}

// The empty lock scope waits out a thread that is between testing wake and going to sleep, which
// would otherwise miss the notification.
void CManualClock::Notify()
{
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_cv.notify_all();
}

}  // namespace platform

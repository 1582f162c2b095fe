/*
 * The time* functions pass their requests to one CTimerService, which keeps its timers in a map by
 * id. Create asks the current clock which kind of timer to make: one with its own thread, or a
 * manual one that FireDueManualTimers calls. Two locks are in use: the service's for the map and
 * ids, and each entry's for its stop flag. Callbacks run with neither held, so they may create or
 * kill timers.
 */
#include "platform/core/MmTimer.h"

#include "platform/core/ClockSource.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace platform {

struct CTimerService::Entry {
    uint32_t id = 0;
    uint32_t delay = 1;
    LPTIMECALLBACK callback = nullptr;
    uintptr_t user = 0;
    bool periodic = false;
    bool manual = false;
    uint64_t nextDue = 0;  // manual timers only
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread;
};

namespace {

// Takes its own shared_ptr, so the entry outlives its removal from the map while a detached thread
// is still finishing.
void RunTimerThread(std::shared_ptr<CTimerService::Entry> e)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(e->delay);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(e->mutex);
            // True means stop was set; false means the deadline came, and the callback is due.
            if (e->cv.wait_until(lock, deadline, [&] { return e->stop; }))
                return;
        }
        e->callback(e->id, 0, e->user, 0, 0);
        if (!e->periodic)
            return;
        deadline += std::chrono::milliseconds(e->delay);
        // After a long stall, catch up to now rather than firing a burst.
        auto now = clock::now();
        // A lag of up to 100 ms is made up: a 10 ms timer that is 50 ms late fires its missed
        // calls back to back. A longer lag is dropped.
        if (deadline + std::chrono::milliseconds(100) < now)
            deadline = now;
    }
}

}  // namespace

CTimerService& CTimerService::Instance()
{
    static CTimerService service;
    return service;
}

uint32_t CTimerService::Create(uint32_t delay, LPTIMECALLBACK callback, uintptr_t user,
                               bool periodic)
{
    if (!callback || delay == 0)
        return 0;
    auto e = std::make_shared<Entry>();
    e->delay = delay;
    e->callback = callback;
    e->user = user;
    e->periodic = periodic;
    IClockSource& clock = CurrentClock();
    // Fixed for the timer's life; a later change of clock source does not convert it.
    e->manual = clock.IsManual();
    // Held until the entry is in the map, so a callback that fires at once and kills its own timer
    // waits here and then finds it.
    std::lock_guard<std::mutex> lock(m_mutex);
    e->id = m_nextId++;
    // 0 is the failure answer, so the counter skips it when it wraps.
    if (m_nextId == 0)
        m_nextId = 1;
    if (e->manual)
        e->nextDue = clock.NowMs() + delay;
    else
        e->thread = std::thread(RunTimerThread, e);
    m_timers[e->id] = e;
    return e->id;
}

bool CTimerService::Kill(uint32_t id)
{
    std::shared_ptr<Entry> e;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        e = it->second;
        // Of two threads killing the same id only one finds the entry, so the thread is joined
        // once. The join comes after m_mutex is released, as the callback may need that lock to
        // finish.
        m_timers.erase(it);
    }
    {
        // Set under the entry's mutex; otherwise the thread could test stop, miss the notification
        // and sleep on to its deadline.
        std::lock_guard<std::mutex> lock(e->mutex);
        e->stop = true;
    }
    e->cv.notify_all();
    if (e->thread.joinable()) {
        // A callback that kills its own timer cannot wait for itself.
        if (e->thread.get_id() == std::this_thread::get_id())
            e->thread.detach();
        else
            e->thread.join();
    }
    return true;
}

size_t CTimerService::ActiveCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.size();
}

void CTimerService::FireDueManualTimers(uint64_t now)
{
    std::vector<std::shared_ptr<Entry>> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [id, e] : m_timers) {
            if (e->manual && e->nextDue <= now) {
                due.push_back(e);
                e->nextDue = now + e->delay;
            }
        }
        // One-shot timers leave the map before their callback runs, so a Kill from inside that
        // callback answers false.
        for (auto& e : due)
            if (!e->periodic)
                m_timers.erase(e->id);
    }
    for (auto& e : due) {
        bool stopped;
        {
            // A callback earlier in this round may have killed this timer after it was collected.
            std::lock_guard<std::mutex> lock(e->mutex);
            stopped = e->stop;
        }
        if (!stopped)
            e->callback(e->id, 0, e->user, 0, 0);
    }
}

}  // namespace platform

uint32_t timeGetDevCaps(TIMECAPS* caps, uint32_t size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return MMSYSERR_INVALPARAM;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

uint32_t timeBeginPeriod(uint32_t period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
uint32_t timeEndPeriod(uint32_t period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

uint32_t timeSetEvent(uint32_t delay, uint32_t /*resolution*/, LPTIMECALLBACK callback,
                      uintptr_t user, uint32_t flags)
{
    return platform::CTimerService::Instance().Create(delay, callback, user,
                                                      (flags & TIME_PERIODIC) != 0);
}

uint32_t timeKillEvent(uint32_t id)
{
    return platform::CTimerService::Instance().Kill(id) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

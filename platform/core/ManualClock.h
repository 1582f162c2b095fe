// A clock for tests that moves only when told to. Advance() moves it and fires
// the multimedia timers that fall due, on the advancing thread. With auto-advance
// on (the default) a Sleep or a timed wait that nobody ends moves the clock by
// itself, so single-threaded tests never block; with it off, sleepers and timed
// waiters block until another thread advances the clock past their deadline.
// Thread-safe.
#pragma once

#include "platform/core/ClockSource.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

class CManualClock final : public IClockSource {
public:
    explicit CManualClock(uint64_t startMs = 1000);
    ~CManualClock() override;

    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    bool IsManual() const override { return true; }

    void Advance(uint64_t ms);
    void SetAutoAdvance(bool on);
    bool AutoAdvance() const;

    // Blocks until the clock reaches deadline (auto-advance off) or moves it
    // there (auto-advance on). wake is checked under the clock's lock after
    // every change and ends the wait early when it answers true.
    void WaitUntil(uint64_t deadline, const std::function<bool()>& wake);
    // Wakes WaitUntil callers so that they check their wake condition again.
    void Notify();
    // The threads in WaitUntil now: a test moves time on once a thread waits.
    int Waiters() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    uint64_t m_now;
    bool m_autoAdvance = true;
    int m_waiters = 0;
};

}  // namespace platform

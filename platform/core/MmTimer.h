// The multimedia-timer stand-in: one-shot and periodic callbacks with
// millisecond periods. Under the system clock each timer runs on its own thread
// and sleeps to absolute deadlines on the monotonic clock, so periods do not
// drift. Under a manual clock no thread runs: CManualClock::Advance fires the
// timers that fall due, on the advancing thread. Thread-safe; a callback may
// kill its own timer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

using LPTIMECALLBACK = void (*)(uint32_t uTimerID, uint32_t uMsg, uintptr_t dwUser,
                                uintptr_t dw1, uintptr_t dw2);

constexpr uint32_t TIME_ONESHOT = 0x0000;
constexpr uint32_t TIME_PERIODIC = 0x0001;
constexpr uint32_t TIMERR_NOERROR = 0;
constexpr uint32_t TIMERR_NOCANDO = 97;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;

struct TIMECAPS {
    uint32_t wPeriodMin;
    uint32_t wPeriodMax;
};

uint32_t timeGetDevCaps(TIMECAPS* caps, uint32_t size);
// Period requests change nothing here; they answer success for valid periods.
uint32_t timeBeginPeriod(uint32_t period);
uint32_t timeEndPeriod(uint32_t period);
// Answers the timer id, or 0 when the timer cannot be made.
uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, LPTIMECALLBACK callback,
                      uintptr_t user, uint32_t flags);
uint32_t timeKillEvent(uint32_t id);

namespace platform {

class CTimerService {
public:
    static CTimerService& Instance();

    uint32_t Create(uint32_t delay, LPTIMECALLBACK callback, uintptr_t user, bool periodic);
    bool Kill(uint32_t id);
    size_t ActiveCount() const;
    // Called by CManualClock::Advance with the new time.
    void FireDueManualTimers(uint64_t now);

    struct Entry;

private:
    CTimerService() = default;
    mutable std::mutex m_mutex;
    std::map<uint32_t, std::shared_ptr<Entry>> m_timers;
    uint32_t m_nextId = 1;
};

}  // namespace platform

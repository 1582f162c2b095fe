// The program's one source of time. Everything that reads the millisecond clock,
// sleeps or waits with a time-out goes through CurrentClock(), so that tests can
// install a manual clock and step time instead of waiting for it.
// Thread-safe: the installed source is an atomic pointer; install and remove it
// only while no worker uses it.
#pragma once

#include <cstdint>

namespace platform {

class IClockSource {
public:
    virtual ~IClockSource() = default;
    // Milliseconds on a monotonic clock.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // A manual clock only moves when told to; waits must then be measured
    // against it rather than against the wall clock.
    virtual bool IsManual() const { return false; }
};

IClockSource& CurrentClock();
// nullptr restores the system clock.
void SetClockSource(IClockSource* source);

}  // namespace platform

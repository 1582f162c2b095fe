#include "platform/core/WinTime.h"

#include "platform/core/ClockSource.h"

// Both counters wrap at 2^32 ms like the originals do; callers compare differences.
uint32_t GetTickCount() { return static_cast<uint32_t>(platform::CurrentClock().NowMs()); }
uint32_t timeGetTime() { return static_cast<uint32_t>(platform::CurrentClock().NowMs()); }
void Sleep(uint32_t ms) { platform::CurrentClock().SleepMs(ms); }

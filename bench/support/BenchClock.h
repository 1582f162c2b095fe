// The benchmarks' clocks: CPU seconds of the process or the calling thread,
// for figures of CPU spent, and monotonic wall seconds.
#pragma once

#include <chrono>
#include <ctime>

inline double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

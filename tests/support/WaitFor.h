// Waiting in real time for a condition that other threads or queued events
// bring about. The bound is a hang guard only, the same for every test: a
// broken build fails instead of hanging, a loaded machine only waits longer.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

inline constexpr std::chrono::seconds kWaitHangGuard{60};

// Checks done() until it holds, calling between() after each miss; false when
// the guard ran out first.
template <typename Done, typename Between>
bool WaitFor(Done&& done, Between&& between)
{
    const auto giveUp = std::chrono::steady_clock::now() + kWaitHangGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return done();
        between();
    }
    return true;
}

inline bool WaitFor(const std::function<bool()>& done)
{
    return WaitFor(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
}

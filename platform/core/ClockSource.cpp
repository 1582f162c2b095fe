/*
 * Hands out the installed clock, or a built-in steady one when none is set. The pointer is not
 * owned, so an installed source must outlive its use.
 */
#include "platform/core/ClockSource.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

class CSystemClock final : public IClockSource {
public:
    uint64_t NowMs() override
    {
        using namespace std::chrono;
        // The steady clock starts at an arbitrary point, so only differences between readings mean
        // anything.
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

CSystemClock g_systemClock;
std::atomic<IClockSource*> g_clock{nullptr};

}  // namespace

IClockSource& CurrentClock()
{
    // Pairs with the release store in SetClockSource, so a thread that sees the pointer also sees
    // the finished object behind it.
    IClockSource* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_systemClock;
}

void SetClockSource(IClockSource* source) { g_clock.store(source, std::memory_order_release); }

}  // namespace platform

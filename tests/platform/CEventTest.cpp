/*
 * Checks an event's two reset modes, its wake-up across threads and its timed waits. The first
 * three tests run on the default clock. The last one installs a manual clock as the shared source,
 * so the event's time-outs and GetTickCount follow the same time; the source is put back to null
 * before that clock is destroyed.
 */
#include "platform/core/CEvent.h"
#include "platform/core/ManualClock.h"
#include "platform/core/WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CEvent, AutoResetIsTakenByOneWait)
{
    // The arguments are manual-reset, then initially set. The first wait consumes the signal, so
    // the second finds nothing.
    CEvent e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.Wait(10));
    EXPECT_FALSE(e.IsSet());
}

TEST(CEvent, ManualResetStaysSetUntilReset)
{
    CEvent e(true, false);
    EXPECT_FALSE(e.Wait(5));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(CEvent, SetFromAnotherThreadWakesAnInfiniteWait)
{
    CEvent e(false, false);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        e.Set();
    });
    EXPECT_TRUE(e.Wait(INFINITE));
    t.join();
}

TEST(CEvent, TimedWaitFollowsTheManualClock)
{
    platform::CManualClock clock(0);
    platform::SetClockSource(&clock);

    // Auto-advance: an unsignalled wait moves the clock by its time-out.
    CEvent e(false, false);
    EXPECT_FALSE(e.Wait(30));
    EXPECT_EQ(GetTickCount(), 30u);

    // Auto-advance off: the wait ends by a Set or by the clock being stepped.
    clock.SetAutoAdvance(false);
    // -1 means still waiting, which keeps an unfinished wait apart from a timed-out one (0) and a
    // signalled one (1).
    std::atomic<int> result{-1};
    std::atomic<uint32_t> waited{0};
    std::thread waiter([&] {
        const uint32_t start = GetTickCount();
        result = e.Wait(30) ? 1 : 0;
        waited = GetTickCount() - start;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result, -1) << "the clock has not moved yet";
    // Step until the wait ends, however late the waiter's thread starts.
    while (result == -1) {
        clock.Advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    waiter.join();
    EXPECT_EQ(result, 0);
    // The clock may step again between the end of the wait and the second reading, so more than 30
    // is allowed.
    EXPECT_GE(waited, 30u);

    std::thread waiter2([&] { result = e.Wait(30) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Nobody steps the clock now, so only this Set can end the wait. If it comes before the wait
    // starts, the event stays set and is still taken.
    e.Set();
    waiter2.join();
    EXPECT_EQ(result, 1);
    platform::SetClockSource(nullptr);
}

}  // namespace

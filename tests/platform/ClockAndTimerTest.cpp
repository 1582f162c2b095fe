/*
 * Checks the tick clock, Sleep and the multimedia timers, first on a manual clock and then in real
 * time. Under the fixture, advancing the clock is what makes timers due, and their callbacks have
 * run by the time Advance returns, so counts can be checked straight after it. The real-time tests
 * keep the default source and rely on sleeps. A timer passes its user value on as an integer,
 * which may carry the address of an object that must outlive the timer.
 */
#include "platform/core/ManualClock.h"
#include "platform/core/MmTimer.h"
#include "platform/core/WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Only the count is atomic, so the times are to be read when no callback can be running.
struct Fired {
    std::vector<uint32_t> times;
    std::atomic<int> count{0};
};

void RecordTime(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    auto* f = reinterpret_cast<Fired*>(user);
    // The callback sees the time of its own tick, not the end of the advance: one step of 30 from
    // 5000 records 5001 to 5030.
    f->times.push_back(timeGetTime());
    ++f->count;
}

class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClockSource(&clock); }
    // The source points at the fixture's own clock, so it is withdrawn before the fixture is
    // destroyed.
    void TearDown() override { platform::SetClockSource(nullptr); }
    platform::CManualClock clock{5000};
};

TEST_F(ManualClockTest, TickClockAndSleepFollowTheManualClock)
{
    EXPECT_EQ(GetTickCount(), 5000u);
    EXPECT_EQ(timeGetTime(), 5000u);
    clock.Advance(250);
    EXPECT_EQ(GetTickCount(), 5250u);
    Sleep(30);  // auto-advance: the sleeper moves the clock
    EXPECT_EQ(timeGetTime(), 5280u);
}

TEST_F(ManualClockTest, PeriodicTimerFiresOncePerPeriodPassed)
{
    Fired f;
    uint32_t id = timeSetEvent(1, 1, RecordTime, reinterpret_cast<uintptr_t>(&f), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    clock.Advance(30);
    ASSERT_EQ(f.count, 30);
    EXPECT_EQ(f.times.front(), 5001u);
    EXPECT_EQ(f.times.back(), 5030u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    clock.Advance(10);
    EXPECT_EQ(f.count, 30) << "a killed timer never fires again";
    EXPECT_NE(timeKillEvent(id), TIMERR_NOERROR) << "killing twice is refused";
}

TEST_F(ManualClockTest, OneShotTimerFiresOnceAtItsDelay)
{
    Fired f;
    uint32_t id = timeSetEvent(40, 1, RecordTime, reinterpret_cast<uintptr_t>(&f), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    // The timer is due at 5000 + 40 = 5040. This step stops one short; the next overshoots to
    // 5139, yet the callback must still see 5040.
    clock.Advance(39);
    EXPECT_EQ(f.count, 0);
    clock.Advance(100);
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.times[0], 5040u);
    // A one-shot timer leaves the service by itself, without a kill.
    EXPECT_EQ(platform::CTimerService::Instance().ActiveCount(), 0u);
}

TEST_F(ManualClockTest, SleeperBlocksUntilAnotherThreadAdvancesWhenAutoAdvanceIsOff)
{
    // Otherwise Sleep would move the clock itself and return without another thread's help.
    clock.SetAutoAdvance(false);
    std::atomic<bool> woke{false};
    std::atomic<uint32_t> slept{0};
    std::thread sleeper([&] {
        const uint32_t start = GetTickCount();
        Sleep(100);
        slept = GetTickCount() - start;
        woke = true;
    });
    // Step the clock until the sleeper wakes, however late its thread starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke) << "the clock has not moved yet";
    while (!woke) {
        clock.Advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sleeper.join();
    EXPECT_GE(slept, 100u) << "woke before its time had passed on the manual clock";
}

TEST(TimerCaps, CapabilitiesAndPeriodRequests)
{
    TIMECAPS caps{};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, caps.wPeriodMin);
    EXPECT_NE(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    // Without a callback no timer is made, and the id is 0.
    EXPECT_EQ(timeSetEvent(1, 1, nullptr, 0, TIME_PERIODIC), 0u);
}

std::atomic<int> g_realFired{0};
void CountReal(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) { ++g_realFired; }

void KillSelf(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    // Killing from inside the callback must not wait for that callback to end, or it would wait
    // for itself.
    timeKillEvent(id);
    reinterpret_cast<std::atomic<int>*>(user)->fetch_add(1);
}

TEST(RealTimer, PeriodicTimerKeepsItsRateAndStopsWhenKilled)
{
    g_realFired = 0;
    uint32_t id = timeSetEvent(1, 1, CountReal, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int fired = g_realFired;
    // Loose bounds only: this checks the timer runs periodically, not its precision.
    EXPECT_GT(fired, 20);
    EXPECT_LT(fired, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_realFired, fired);
}

TEST(RealTimer, CallbackMayKillItsOwnTimer)
{
    std::atomic<int> count{0};
    uint32_t id = timeSetEvent(2, 1, KillSelf, reinterpret_cast<uintptr_t>(&count), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // About 25 periods of 2 ms fit in here, so a count of one shows that the kill took effect.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count, 1);
}

}  // namespace

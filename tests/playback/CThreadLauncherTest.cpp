#include "platform/core/CThreadLauncher.h"

#include <gtest/gtest.h>

#include "support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A worker whose turn can be held open by the test.
class CBusyWorker : public CThreadLauncher {
public:
    ~CBusyWorker() override { Stop(0xFFFFFFFF); }

    std::atomic<int> runsStarted{0};
    std::atomic<int> runsFinished{0};
    std::atomic<int> turns{0};
    std::atomic<bool> holdTurn{false};
    std::atomic<bool> inTurn{false};
    std::atomic<bool> stopFromInside{false};
    // Set as Run returns; lives outside the worker, so it can be read after
    // the worker is gone.
    std::atomic<bool>* ended = nullptr;

protected:
    void Run() override
    {
        ++runsStarted;
        while (IsRunning()) {
            inTurn = true;
            while (holdTurn)
                std::this_thread::sleep_for(1ms);
            inTurn = false;
            ++turns;
            if (stopFromInside) {
                Stop(0xFFFFFFFF);  // must not wait for itself
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        ++runsFinished;
        if (ended)
            *ended = true;
    }
};

TEST(CThreadLauncher, SecondStartWithoutStopIsRefused)
{
    CBusyWorker w;
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Start());
    ASSERT_TRUE(WaitFor([&] { return w.turns > 0; }));
    w.Stop(0xFFFFFFFF);
    EXPECT_EQ(w.runsStarted, 1);
    EXPECT_EQ(w.runsFinished, 1);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_FALSE(w.HasThread());
}

TEST(CThreadLauncher, StopThatTimesOutKeepsThreadAndNextStartWaitsForIt)
{
    CBusyWorker w;
    w.holdTurn = true;
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor([&] { return w.inTurn.load(); }));

    w.Stop(20);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_TRUE(w.HasThread()) << "a timed-out stop keeps the thread";
    EXPECT_EQ(w.runsFinished, 0);

    // The old turn is released only once Start has taken the old thread to
    // wait for it (the worker then holds none) or, wrongly, started a second.
    std::atomic<int> startedWhileHeld{-1};
    std::thread releaser([&] {
        WaitFor([&] { return !w.HasThread() || w.runsStarted > 1; });
        startedWhileHeld = w.runsStarted.load();
        w.holdTurn = false;
    });
    ASSERT_TRUE(w.Start());
    releaser.join();
    EXPECT_EQ(startedWhileHeld, 1) << "no new thread while the old one was in its turn";
    EXPECT_EQ(w.runsFinished, 1) << "the old thread ended before the new one started";
    ASSERT_TRUE(WaitFor([&] { return w.runsStarted == 2; }));
    w.Stop(0xFFFFFFFF);
    EXPECT_EQ(w.runsFinished, 2);
}

TEST(CThreadLauncher, StopFromInsideRunReturnsAtOnce)
{
    CBusyWorker w;
    w.stopFromInside = true;
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor([&] { return w.runsFinished == 1; }));
    EXPECT_FALSE(w.IsRunning());
    // The owner may start it again; that start waits for the ended thread.
    w.stopFromInside = false;
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor([&] { return w.runsStarted == 2; }));
    w.Stop(0xFFFFFFFF);
    EXPECT_EQ(w.runsFinished, 2);
}

TEST(CThreadLauncher, StopWithoutThreadAndDestroyWhileRunning)
{
    {
        CBusyWorker idle;
        idle.Stop(10);  // nothing to stop
        EXPECT_FALSE(idle.HasThread());
    }
    std::atomic<bool> ended{false};
    auto* w = new CBusyWorker;
    w->ended = &ended;
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(WaitFor([&] { return w->turns > 0; }));
    delete w;  // the derived destructor stops the thread before members go
    EXPECT_TRUE(ended) << "the thread was still running when the worker was gone";
}

}  // namespace

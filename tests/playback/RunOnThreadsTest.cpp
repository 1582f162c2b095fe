// Independent pieces of work run side by side: each exactly once, on more
// than one thread when asked, and a failure reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/core/RunOnThreads.h"

namespace {

TEST(RunOnThreads, EveryPieceRunsOnce)
{
    for (size_t count : {0, 1, 5, 100}) {
        for (size_t threads : {0, 1, 3, 64}) {
            std::vector<std::atomic<int>> runs(count);
            RunOnThreads(count, threads, [&](size_t i) { ++runs[i]; });
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(runs[i].load(), 1)
                    << "piece " << i << " of " << count << ", " << threads << " threads";
        }
    }
}

// Each piece waits for the other to have begun: on one thread this would
// never end (the wait is bounded so that a fault fails instead of hanging).
TEST(RunOnThreads, PiecesRunSideBySide)
{
    std::mutex lock;
    std::condition_variable arrived;
    int begun = 0;
    std::atomic<int> metTheOther{0};
    RunOnThreads(2, 2, [&](size_t) {
        std::unique_lock<std::mutex> guard(lock);
        ++begun;
        arrived.notify_all();
        if (arrived.wait_for(guard, std::chrono::seconds(60), [&] { return begun == 2; }))
            ++metTheOther;
    });
    EXPECT_EQ(metTheOther.load(), 2);
}

TEST(RunOnThreads, AFailureReachesTheCallerAfterAllHaveStopped)
{
    std::atomic<int> running{0};
    std::atomic<int> afterReturn{0};
    bool returned = false;
    try {
        RunOnThreads(50, 4, [&](size_t i) {
            ++running;
            if (i == 7)
                throw std::runtime_error("piece 7");
            --running;
        });
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "piece 7");
        returned = true;
        afterReturn = running.load();
    }
    EXPECT_TRUE(returned);
    // Only the failed piece is left counted: no other was still running.
    EXPECT_EQ(afterReturn.load(), 1);
}

}  // namespace

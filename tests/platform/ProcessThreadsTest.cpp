// A thread is counted by its name until it has wholly ended, its thread-exit
// hooks included: what a wait at exit relies on.
#include "platform/core/ProcessThreads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_hookRan{false};

// Runs as the thread ends, after its function has returned: slow on purpose,
// so that a wait that only saw the function return would come too early.
struct SlowExitHook {
    ~SlowExitHook()
    {
        std::this_thread::sleep_for(100ms);
        g_hookRan = true;
    }
};

TEST(ProcessThreadsTest, ANamedThreadIsCountedUntilItHasWhollyEnded)
{
    const std::string name = "VantoryCountMe";  // 14 bytes: kept whole
    ASSERT_EQ(platform::CountThreadsNamed(name), 0);
    std::promise<void> named;
    std::promise<void> finish;
    std::thread([&named, f = finish.get_future()]() mutable {
        thread_local SlowExitHook hook;
        (void)hook;
        pthread_setname_np(pthread_self(), "VantoryCountMe");
        named.set_value();
        f.wait();
    }).detach();
    named.get_future().wait();
    EXPECT_EQ(platform::CountThreadsNamed(name), 1);
    EXPECT_FALSE(platform::WaitUntilNoThreadNamed(name, 50ms)) << "the thread is still there";
    finish.set_value();
    ASSERT_TRUE(platform::WaitUntilNoThreadNamed(name, 60s));
    EXPECT_TRUE(g_hookRan) << "counted as gone before its exit hooks ran";
}

TEST(ProcessThreadsTest, LongNamesCompareByTheirFirstFifteenBytes)
{
    std::promise<void> named;
    std::promise<void> finish;
    std::thread thread([&named, f = finish.get_future()] {
        pthread_setname_np(pthread_self(), "QLibProxyWrappe");  // what the system kept
        named.set_value();
        f.wait();
    });
    named.get_future().wait();
    EXPECT_EQ(platform::CountThreadsNamed("QLibProxyWrapper"), 1);
    EXPECT_EQ(platform::CountThreadsNamed("QLibProxyWrappe"), 1);
    EXPECT_EQ(platform::CountThreadsNamed("QLibProxy"), 0);
    finish.set_value();
    thread.join();
    EXPECT_EQ(platform::CountThreadsNamed("QLibProxyWrapper"), 0);
}

}  // namespace

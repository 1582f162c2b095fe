/*
 * Tells whether a recursive mutex is held by trying it from a second thread, because a try on the
 * owning thread would succeed anyway. Both tests open a scope, probe the mutex inside it and probe
 * again after it closes. The guard test works on a bare mutex, while the CLock test reaches the
 * wrapped one through Native() and then lets two threads contend for it.
 */
#include "platform/core/CAutoLock.h"
#include "platform/core/CLock.h"
#include "platform/core/CLockGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// True when another thread can take the critical section right now.
bool FreeForOthers(std::recursive_mutex& cs)
{
    std::atomic<bool> got{false};
    std::thread t([&] {
        if (cs.try_lock()) {
            got = true;
            // Unlocking on the thread that took it keeps the probe from leaving the mutex owned by
            // a finished thread.
            cs.unlock();
        }
    });
    t.join();
    return got;
}

TEST(CLockGuard, EntersOnlyWhenAskedAndLeavesOnlyWhatItEntered)
{
    std::recursive_mutex cs;
    {
        CLockGuard g(&cs, true);
        EXPECT_FALSE(FreeForOthers(cs));
    }
    EXPECT_TRUE(FreeForOthers(cs));

    {
        CLockGuard g(&cs, false);
        EXPECT_TRUE(FreeForOthers(cs)) << "no lock without the flag";
        g.Lock();
        EXPECT_FALSE(FreeForOthers(cs));
        g.Unlock();
        EXPECT_TRUE(FreeForOthers(cs));
    }
    // The destructor of an unflagged guard left nothing: a flagged guard
    // entered once must leave exactly once.
    cs.lock();
    {
        CLockGuard g(&cs, false);
    }
    EXPECT_FALSE(FreeForOthers(cs)) << "an unflagged guard must not leave";
    cs.unlock();
    EXPECT_TRUE(FreeForOthers(cs));
}

TEST(CLock, IsReentrantAndExcludesOtherThreads)
{
    CLock lock;
    // Not atomic, so only the lock keeps increments from being lost.
    int counter = 0;
    {
        CAutoLock a(lock);
        CAutoLock b(lock);  // same thread: re-entrant
        EXPECT_FALSE(FreeForOthers(lock.Native()));
    }
    EXPECT_TRUE(FreeForOthers(lock.Native()));

    std::thread t1([&] {
        for (int i = 0; i < 10000; ++i) {
            CAutoLock a(lock);
            ++counter;
        }
    });
    std::thread t2([&] {
        for (int i = 0; i < 10000; ++i) {
            CAutoLock a(lock);
            ++counter;
        }
    });
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace

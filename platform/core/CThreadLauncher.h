// Base of every long-lived worker: owns one thread and its running flag. The
// owner starts and stops it (usually on the user-interface thread); Run loops
// while IsRunning() and returns when it clears. A stop that times out keeps the
// thread, and the next Start or the destructor waits for it. A stop from the
// worker's own thread only clears the flag. Workers that wait for work
// between turns wake in WakeForStop.
//
// Derived classes must call Stop(INFINITE) in their own destructor: by the time
// this base destructor runs, the derived members that Run uses are gone. The
// base destructor's stop is only a backstop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class CThreadLauncher {
public:
    CThreadLauncher() = default;
    virtual ~CThreadLauncher();
    CThreadLauncher(const CThreadLauncher&) = delete;
    CThreadLauncher& operator=(const CThreadLauncher&) = delete;

    // True when a new thread runs Run; false when already running or the thread
    // cannot be made.
    bool Start();
    // Clears the running flag and waits up to ms (0xFFFFFFFF: no limit).
    void Stop(uint32_t ms);
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // True while a thread is held (running, or stopped but not yet waited for).
    bool HasThread() const;

protected:
    virtual void Run() = 0;
    // Called by Stop after the running flag cleared: a worker that waits for
    // work wakes here so that it sees the flag at once.
    virtual void WakeForStop() {}

private:
    struct Completion {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };

    static void ThreadEntry(CThreadLauncher* self, std::shared_ptr<Completion> completion);
    void WaitAndForget();

    mutable std::mutex m_handleMutex;  // guards m_thread and m_completion
    std::thread m_thread;
    std::shared_ptr<Completion> m_completion;
    std::atomic<bool> m_running{false};
};

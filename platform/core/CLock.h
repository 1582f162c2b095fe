// A critical section: re-entrant for the thread that holds it. Every object that
// threads share owns one and guards its state with it.
#pragma once

#include <mutex>

class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Lock() { m_cs.lock(); }
    void Unlock() { m_cs.unlock(); }
    // The bare critical section, for CLockGuard users.
    std::recursive_mutex& Native() { return m_cs; }

private:
    std::recursive_mutex m_cs;
};

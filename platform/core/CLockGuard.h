// A scope lock on a bare critical section that enters only when asked to at
// construction; the destructor leaves only when the constructor entered.
// Lock and Unlock enter and leave whatever the flag; the caller pairs them.
#pragma once

#include <mutex>

class CLockGuard {
public:
    CLockGuard(std::recursive_mutex* cs, bool lockNow) : m_cs(cs), m_locked(lockNow && cs)
    {
        if (m_locked)
            m_cs->lock();
    }
    ~CLockGuard()
    {
        if (m_locked)
            m_cs->unlock();
    }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

    void Lock()
    {
        if (m_cs)
            m_cs->lock();
    }
    void Unlock()
    {
        if (m_cs)
            m_cs->unlock();
    }

private:
    std::recursive_mutex* m_cs;
    const bool m_locked;
};

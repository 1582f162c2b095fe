// A test control of a kit stand-in: armed with a number of times, each Take
// uses one up and answers true until none is left. Lock-free; any thread.
#pragma once

#include <atomic>

class CKitCountdown {
public:
    void Arm(int times) { m_left = times; }
    bool Take()
    {
        int left = m_left.load();
        while (left > 0)
            if (m_left.compare_exchange_weak(left, left - 1))
                return true;
        return false;
    }

private:
    std::atomic<int> m_left{0};
};

// State that a software device shares with every object created on it: the
// device's one recursive lock (each device call holds it for its duration,
// which is how a multithreaded device serialises its callers), the device's
// identity (objects of another device are refused) and its lost state.
// Objects keep the core alive through a shared pointer, so a surface outliving
// its device stays safe to release and to refuse.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class CDeviceCore {
public:
    enum class State { Ok, Lost, NotReset };

    explicit CDeviceCore(bool ex);

    std::recursive_mutex& Lock() { return m_lock; }
    bool IsEx() const { return m_ex; }
    // Checks the loss hooks and answers the current state.
    State CurrentState();
    // Moves a lost device on to "not reset" after the loss has been reported.
    void ReportLoss();
    void MarkReset();

private:
    std::recursive_mutex m_lock;
    const bool m_ex;
    uint64_t m_lossEpoch;
    std::atomic<State> m_state{State::Ok};
};

// A waitable event, manual-reset or auto-reset, with a timed wait. Timed waits
// follow the installed clock: under a manual clock they end when the clock is
// stepped past their deadline. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CEvent {
public:
    CEvent(bool manualReset, bool initialState);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within ms (INFINITE: no limit). An
    // auto-reset event is cleared by the wait that takes it.
    bool Wait(uint32_t ms);
    bool IsSet() const;

private:
    bool TryTake();

    const bool m_manualReset;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled;
};

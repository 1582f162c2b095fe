// Holds a set's loading thread at the first step of the first file scan
// until the test releases it, so that a test can act while a scan is known
// to be running. The hold ends by itself after 60 s (a broken build must not
// hang the test), which TimedOut tells.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "viewer/CViewerCore.h"

class CScanGate {
public:
    void Watch(CViewerCore& core)
    {
        core.WatchScanSteps([this](const CLoadProgress&) { Hold(); });
    }
    bool Held()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    bool TimedOut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timedOut;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }

private:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_heldOnce)
            return;
        m_heldOnce = m_held = true;
        m_timedOut = !m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
        m_held = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_heldOnce = false;
    bool m_held = false;
    bool m_released = false;
    bool m_timedOut = false;
};

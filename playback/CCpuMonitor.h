// Samples the whole-system processor load every interval on a thread of its
// own and publishes the latest value and the peak of the last few samples into
// two fields of the play control, from which the scheduler derives its skip
// level. Opened, started and closed by the play control's owner thread; the
// sampling thread is the only writer of the two fields and of the window.
#pragma once

#include "platform/core/CEvent.h"
#include "platform/core/CProcStatLoad.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CCpuMonitor {
public:
    explicit CCpuMonitor(std::string statPath = "/proc/stat");
    ~CCpuMonitor();
    CCpuMonitor(const CCpuMonitor&) = delete;
    CCpuMonitor& operator=(const CCpuMonitor&) = delete;

    // True when the load source could be opened.
    bool Open();
    void Start(std::atomic<int32_t>* current, std::atomic<int32_t>* peak, int32_t intervalMs,
               int32_t samples);
    // The load in percent since the previous sample; -1 on failure or when closed.
    int32_t Sample();
    void StopSampling();
    void Close();
    bool IsOpen() const { return m_opened; }
    bool IsSampling() const { return m_thread.joinable(); }

    // One time-out of the sampling thread: sample and publish.
    void SampleTurn();

private:
    void ThreadBody();

    const std::string m_statPath;
    bool m_opened = false;
    std::unique_ptr<CProcStatLoad> m_query;
    std::unique_ptr<CEvent> m_stopEvent;
    // Set by the sampling thread as it ends; a stop waits on it to log a
    // thread that does not end in time (it still waits for it).
    std::unique_ptr<CEvent> m_doneEvent;
    std::thread m_thread;
    std::atomic<int32_t>* m_current = nullptr;
    std::atomic<int32_t>* m_peak = nullptr;
    int32_t m_intervalMs = 0;
    std::vector<int32_t> m_samples;
    int32_t m_windowIndex = 0;
    int32_t m_lastValue = 0;
};

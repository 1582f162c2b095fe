/*
 * Polls a CProcStatLoad query on a worker thread and stores the results in atomics the caller
 * owns, which must outlive the sampling. Start does nothing until Open has succeeded; it then
 * launches a thread that runs SampleTurn each time its wait on the stop event times out. The plain
 * fields have no lock, so Start and StopSampling change them only while no thread runs.
 */
#include "playback/CCpuMonitor.h"

#include "platform/core/DebugSink.h"

#include <algorithm>
#include <climits>
#include <utility>

CCpuMonitor::CCpuMonitor(std::string statPath) : m_statPath(std::move(statPath)) {}

CCpuMonitor::~CCpuMonitor() { Close(); }

bool CCpuMonitor::Open()
{
    Close();
    auto query = std::make_unique<CProcStatLoad>(m_statPath);
    if (query->Open()) {
        m_query = std::move(query);
        m_opened = true;
    }
    return m_opened;
}

void CCpuMonitor::Start(std::atomic<int32_t>* current, std::atomic<int32_t>* peak,
                        int32_t intervalMs, int32_t samples)
{
    if (!m_opened)
        return;
    // Comes before the argument check, so a null target or an interval of zero still ends the
    // running sampling.
    StopSampling();
    if (!current || intervalMs <= 0)
        return;
    m_current = current;
    m_peak = peak;
    m_intervalMs = intervalMs;
    m_stopEvent = std::make_unique<CEvent>(true, false);
    m_doneEvent = std::make_unique<CEvent>(true, false);
    if (samples > 0) {
        m_samples.assign(size_t(samples), 0);
        // Real samples fill the window before the thread exists, so the first peak already spans
        // the full count.
        for (auto& slot : m_samples)
            slot = Sample();
        m_windowIndex = 0;
    }
    m_thread = std::thread(&CCpuMonitor::ThreadBody, this);
}

int32_t CCpuMonitor::Sample()
{
    m_lastValue = m_opened && m_query ? m_query->Sample() : -1;
    return m_lastValue;
}

void CCpuMonitor::SampleTurn()
{
    const int32_t v = Sample();
    if (!m_current)
        return;
    if (m_samples.empty()) {
        m_current->store(v);
        return;
    }
    // The index wraps and overwrites the oldest slot: with five samples, a spike of 80 holds the
    // peak for five turns. Failed samples count as -1.
    m_windowIndex = (m_windowIndex + 1) % int32_t(m_samples.size());
    m_samples[size_t(m_windowIndex)] = v;
    int32_t peak = -1;
    for (int32_t s : m_samples)
        peak = std::max(peak, s);
    m_current->store(v);
    if (m_peak)
        m_peak->store(peak);
}

void CCpuMonitor::ThreadBody()
{
    if (m_current && m_peak) {
        while (!m_stopEvent->Wait(uint32_t(m_intervalMs)))
            SampleTurn();
    }
    m_doneEvent->Set();
}

void CCpuMonitor::StopSampling()
{
    if (m_thread.joinable() && m_stopEvent) {
        m_stopEvent->Set();
        // The thread cannot be ended by force: it is waited for like every
        // other worker, but a sample that hangs (a stalled load source) is
        // logged once two intervals have passed.
        const uint32_t bound = uint32_t(std::min<int64_t>(int64_t(m_intervalMs) * 2, INT32_MAX));
        // An interval of 200 ms gives a bound of 400 ms.
        if (!m_doneEvent->Wait(bound))
            platform::DebugPrintf(128, "CpuMonitor: sampling thread still busy after %u ms\r\n",
                                  bound);
        m_thread.join();
    }
    // Freed only after the join, because the thread uses both events until it ends.
    m_stopEvent.reset();
    m_doneEvent.reset();
    m_samples.clear();
    m_windowIndex = 0;
}

void CCpuMonitor::Close()
{
    // The sampling thread reads the flag: it is ended before the flag changes.
    StopSampling();
    m_opened = false;
    m_query.reset();
}

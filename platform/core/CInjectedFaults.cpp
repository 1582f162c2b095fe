/*
 * Holds one waiting result per call kind, plus a loss count, under one mutex. FailNext stores a
 * result, replacing one still waiting, and Consume reads and zeroes it in one step, so it is
 * served once. Kinds out of range are ignored, or answered with 0.
 */
#include "platform/core/CInjectedFaults.h"

#include <algorithm>

void CInjectedFaults::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fill(m_failNext.begin(), m_failNext.end(), 0);
}

void CInjectedFaults::FailNext(size_t kind, HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (kind < m_failNext.size())
        m_failNext[kind] = hr;
}

HRESULT CInjectedFaults::Consume(size_t kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (kind >= m_failNext.size())
        return 0;
    const HRESULT hr = m_failNext[kind];
    m_failNext[kind] = 0;
    return hr;
}

void CInjectedFaults::Lose()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_lossEpoch;
}

uint64_t CInjectedFaults::LossEpoch() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lossEpoch;
}

/*
 * Finds device losses by comparing the hooks' loss epoch with the last one seen, and steps the
 * state from Ok to Lost to NotReset and back.
 */
#include "platform/d3d9/CDeviceCore.h"

#include "platform/d3d9/CD3D9TestHooks.h"

CDeviceCore::CDeviceCore(bool ex) : m_ex(ex), m_lossEpoch(CD3D9TestHooks::LossEpoch()) {}

CDeviceCore::State CDeviceCore::CurrentState()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const uint64_t epoch = CD3D9TestHooks::LossEpoch();
    if (epoch != m_lossEpoch) {
        m_lossEpoch = epoch;
        m_state = State::Lost;
    }
    return m_state;
}

void CDeviceCore::ReportLoss()
{
    State expected = State::Lost;
    m_state.compare_exchange_strong(expected, State::NotReset);
}

void CDeviceCore::MarkReset()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Taking over the current epoch keeps a past loss from being found again.
    m_lossEpoch = CD3D9TestHooks::LossEpoch();
    m_state = State::Ok;
}

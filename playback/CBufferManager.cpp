#include "playback/CBufferManager.h"

#include "platform/core/WinTime.h"
#include "playback/CAutoLock.h"
#include "playback/CKavPlayData.h"
#include "playback/IKavPlayControl.h"

namespace {
constexpr int32_t kFramesPerCall = 10;
constexpr int kCallsPerPass = 6;
}  // namespace

CBufferManager::CBufferManager(IKavPlayControl* control) : m_control(control) {}

CBufferManager::~CBufferManager()
{
    Stop(INFINITE);
}

void CBufferManager::Pause()
{
    m_active = 0;
    Sleep(10);
    // Taking the lock lets a pass already under way finish first.
    m_lock.Lock();
}

void CBufferManager::Resume()
{
    m_lock.Unlock();
    m_active = 1;
}

void CBufferManager::Pass()
{
    if (!m_active.load()) {
        Sleep(1);
        return;
    }
    {
        CAutoLock guard(m_lock);
        if (m_control) {
            for (const auto& [id, stream] : m_control->GetStreamMap()) {
                if (!stream)
                    break;
                for (int i = 0; i < kCallsPerPass && IsRunningOrManual(); ++i)
                    stream->Buffer(kFramesPerCall);
                if (!IsRunningOrManual())
                    break;
            }
        }
    }
    Sleep(1);
}

void CBufferManager::Run()
{
    while (IsRunning())
        Pass();
}

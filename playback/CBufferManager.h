// CBufferManager: one thread that keeps every channel's raw queue filled from
// its backup files, so that reading, decoding and scheduling overlap. The
// play control's commands pause it while they change the streams.
// Threads: its own (Pass); the command thread (Pause/Resume), which always
// holds the play control's map lock first. m_lock is held by the thread for a
// whole pass and by Pause until Resume (lock order: map lock, then this).
// After a pass that read nothing the thread waits on the read-ahead event,
// without a time-out: a raw queue running half empty, activation, resume or
// stop set it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/core/CLock.h"
#include "platform/core/CThreadLauncher.h"

class IKavPlayControl;

class CBufferManager : public CThreadLauncher {
public:
    explicit CBufferManager(IKavPlayControl* control);
    ~CBufferManager() override;

    void Pause();
    void Resume();
    void SetActive(int32_t on);
    int32_t IsActive() const { return m_active.load(); }
    // One turn of the thread body; tests call it with no thread running.
    void Pass();
    // A stream's raw queue has room for a burst of reading. Process-wide
    // (one play control per process), so that a late caller never meets a
    // manager already gone.
    static void NotifyRoom();
    // How often the thread has gone to sleep (tests wait for it to rest).
    int64_t GetSleepCount() const { return m_sleeps.load(); }

protected:
    void Run() override;
    void WakeForStop() override { NotifyRoom(); }

private:
    // One read-ahead pass over every stream: the frames read.
    int32_t ReadPass();
    // A pass called by hand (no thread) walks all streams.
    bool IsRunningOrManual() const { return IsRunning() || !HasThread(); }

    CLock m_lock;
    IKavPlayControl* const m_control;
    std::atomic<int32_t> m_active{0};
    std::atomic<int64_t> m_sleeps{0};
};

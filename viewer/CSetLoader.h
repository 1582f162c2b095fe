// Loads a backup set on a helper thread, so that the user-interface thread
// can show how a long file scan goes and cancel it. The user-interface
// thread first waits (as a plain load would) until the load ends or a file's
// scan tells its first step; only then is a progress dialog worth running,
// and it polls Poll. The set is touched by nothing else until Finish, which
// waits for the thread (no lock is held across it).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backup/CLoadProgress.h"
#include "viewer/IDialogRunner.h"

class CKavFileSet;

class CSetLoader {
public:
    // A scan shows its dialog once scans have run this long (as polls see
    // them): a short scan of a small cut file would only make it flash.
    static constexpr uint64_t kShowDelayMs = 300;

    // stepWatcher, when set, runs on the loading thread after each scan step.
    CSetLoader(CKavFileSet& set, CLoadProgress& progress,
               std::function<void(const CLoadProgress&)> stepWatcher = {});
    ~CSetLoader();
    CSetLoader(const CSetLoader&) = delete;
    CSetLoader& operator=(const CSetLoader&) = delete;

    void Start(const std::vector<std::string>& paths);
    // Blocks until the load has ended (true) or a scan has told a step (false).
    bool WaitForEndOrScan();
    // What the dialog shows now: the scanned file's name and the scan's
    // percent; times from the program's clock.
    ProgressView Poll();
    // Cancels the scan the last poll showed; none, or one that has ended,
    // goes on.
    void CancelShownScan();
    // Waits for the thread; the set's Load answer (0 when none ran), or
    // what it threw.
    int Finish();

private:
    CKavFileSet& m_set;
    CLoadProgress& m_progress;
    std::function<void(const CLoadProgress&)> m_stepWatcher;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_scanTold = false;
    int m_result = 0;
    std::exception_ptr m_failure;
    // The user-interface thread's own: when a poll first saw a scan, whether
    // the dialog was asked for, the scan shown last.
    bool m_scanSeen = false;
    uint64_t m_firstScanSeenMs = 0;
    bool m_visible = false;
    uint64_t m_shownScan = 0;
};

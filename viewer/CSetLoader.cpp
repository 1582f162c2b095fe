/*
 * Runs a set's load on a thread and reports back through flags guarded by m_mutex. The order is
 * Start, WaitForEndOrScan, Poll until it says done, then Finish. Scan figures come from the
 * progress object's own getters, while the result and any exception wait under the mutex for
 * Finish.
 */
#include "viewer/CSetLoader.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "backup/CKavFileSet.h"
#include "platform/core/ClockSource.h"

CSetLoader::CSetLoader(CKavFileSet& set, CLoadProgress& progress,
                       std::function<void(const CLoadProgress&)> stepWatcher)
    : m_set(set), m_progress(progress), m_stepWatcher(std::move(stepWatcher))
{
}

CSetLoader::~CSetLoader()
{
    // Covers an owner that never called Finish: the join blocks until the load ends, and must
    // precede the lines below because the loading thread uses both links. An exception not
    // collected is dropped.
    if (m_thread.joinable())
        m_thread.join();
    m_set.SetProgress(nullptr);
    m_progress.onScanStep = nullptr;
}

void CSetLoader::Start(const std::vector<std::string>& paths)
{
    m_progress.onScanStep = [this](const CLoadProgress& progress) {
        {
            // Setting the flag under the mutex keeps a waiter from missing it between its test and
            // its sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_scanTold = true;
        }
        m_wake.notify_all();
        if (m_stepWatcher)
            m_stepWatcher(progress);
    };
    m_set.SetProgress(&m_progress);
    // The paths are copied, since the caller's vector may be gone while the thread still loads.
    auto load = [this, paths] {
        int result = 0;
        std::exception_ptr failure;
        // An exception cannot leave a thread: Finish throws it again.
        try {
            result = m_set.Load(paths);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = result;
            m_failure = failure;
            m_ended = true;
        }
        m_wake.notify_all();
    };
    // If no thread starts, the load runs inside Start, and WaitForEndOrScan then returns true at
    // once.
    try {
        m_thread = std::thread(load);
    } catch (const std::system_error&) {
        load();  // no thread to be had: the load as it always was
    }
}

bool CSetLoader::WaitForEndOrScan()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_scanTold is never cleared, so after the first step later waits do not block.
    m_wake.wait(lock, [this] { return m_ended || m_scanTold; });
    return m_ended;
}

ProgressView CSetLoader::Poll()
{
    ProgressView view;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        view.done = m_ended;
    }
    if (view.done)
        return view;
    const uint64_t now = platform::CurrentClock().NowMs();
    const bool scanning = m_progress.IsScanning();
    if (scanning) {
        if (!m_scanSeen) {
            m_scanSeen = true;
            m_firstScanSeenMs = now;
        }
        // Time counts from the first scan seen and does not restart, so several short scans can
        // add up to the delay; once set, m_visible stays set.
        m_visible = m_visible || now - m_firstScanSeenMs >= kShowDelayMs;
        m_shownScan = m_progress.GetScanNumber();
    }
    view.visible = m_visible;
    // Between scans the files open quickly: the scans so far are done.
    view.percent = 100;
    if (scanning) {
        const std::string path = m_progress.GetScanPath();
        // Without a slash, npos + 1 wraps to 0 and the whole path is shown.
        view.text = path.substr(path.find_last_of('/') + 1);
        const int64_t total = m_progress.GetScanTotal();
        // The inner max keeps the upper bound from falling below 0, which clamp requires; 250 of
        // 1000 then gives 25.
        const int64_t done = std::clamp<int64_t>(m_progress.GetScanDone(), 0, std::max<int64_t>(total, 0));
        view.percent = total > 0 ? int32_t(done * 100 / total) : 0;
    }
    return view;
}

void CSetLoader::CancelShownScan()
{
    if (m_shownScan != 0)
        m_progress.CancelScan(m_shownScan);
}

int CSetLoader::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    m_set.SetProgress(nullptr);
    m_progress.onScanStep = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The exchange clears the failure, so a second Finish returns 0 instead of throwing again.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return m_result;
}

#include "platform/core/CThreadLauncher.h"

#include <chrono>
#include <system_error>

#include "platform/core/WinTime.h"

CThreadLauncher::~CThreadLauncher()
{
    Stop(INFINITE);
    // Destroyed from inside its own Run: nobody is left to wait for the thread.
    std::lock_guard<std::mutex> lock(m_handleMutex);
    if (m_thread.joinable())
        m_thread.detach();
}

void CThreadLauncher::ThreadEntry(CThreadLauncher* self, std::shared_ptr<Completion> completion)
{
    self->Run();
    {
        std::lock_guard<std::mutex> lock(completion->mutex);
        completion->done = true;
    }
    completion->cv.notify_all();
}

bool CThreadLauncher::HasThread() const
{
    std::lock_guard<std::mutex> lock(m_handleMutex);
    return m_thread.joinable();
}

void CThreadLauncher::WaitAndForget()
{
    std::thread old;
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        if (!m_thread.joinable())
            return;
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();  // a worker restarting itself cannot wait for itself
        else
            old = std::move(m_thread);
        m_completion.reset();
    }
    // Joined outside the handle lock: the worker may take it in Stop.
    if (old.joinable())
        old.join();
}

bool CThreadLauncher::Start()
{
    if (IsRunning())
        return false;
    // A thread left by a stop that timed out ends its turn first.
    WaitAndForget();

    // The handle lock is held until the handle is stored, so that a Stop from
    // the new thread sees it.
    std::lock_guard<std::mutex> lock(m_handleMutex);
    auto completion = std::make_shared<Completion>();
    m_running.store(true, std::memory_order_release);
    try {
        m_thread = std::thread(&CThreadLauncher::ThreadEntry, this, completion);
    } catch (const std::system_error&) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    m_completion = std::move(completion);
    return true;
}

void CThreadLauncher::Stop(uint32_t ms)
{
    m_running.store(false, std::memory_order_release);
    WakeForStop();
    std::shared_ptr<Completion> completion;
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        if (!m_thread.joinable())
            return;
        // On the worker's own thread: the thread ends when Run returns; whoever
        // starts or destroys the object next waits for it.
        if (m_thread.get_id() == std::this_thread::get_id())
            return;
        completion = m_completion;
    }
    if (ms != INFINITE && completion) {
        std::unique_lock<std::mutex> lock(completion->mutex);
        if (!completion->cv.wait_for(lock, std::chrono::milliseconds(ms),
                                     [&] { return completion->done; }))
            return;  // still busy: keep the thread
    }
    WaitAndForget();
}

/*
 * Cuts a range of units into equal shares for parked threads and leaves the rest to the caller.
 * Run publishes a job under m_mutex as a pointer, a share and a new generation number; a helper
 * works out its band from its index and counts m_pending down, and Run sleeps until that reaches
 * zero. Run takes m_runMutex before m_mutex, which keeps the helper list unchanged during a job.
 */
#include "dewarp/CBandSplitter.h"

#include <sched.h>

#include <algorithm>

namespace warplens {

namespace {

void RunBand(const std::function<void(int, int)>& work, int first, int end) {
    try {
        if (first < end) work(first, end);
    } catch (...) {
        // A band never carries an exception out of its thread.
    }
}

}  // namespace

CBandSplitter::CBandSplitter(int bands) : m_bands(bands) {}

CBandSplitter::~CBandSplitter() { StopHelpers(); }

int CBandSplitter::ProcessorBands() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 1, kMaxBands);
}

int CBandSplitter::Bands() const {
    return m_bands > 0 ? std::min(m_bands, kMaxBands) : ProcessorBands();
}

void CBandSplitter::SetBands(int bands) {
    std::lock_guard<std::mutex> run(m_runMutex);
    if (bands == m_bands) return;
    StopHelpers();
    m_bands = bands;
}

// No Run may be in progress: SetBands holds m_runMutex for this, the destructor relies on its
// owner. m_stopping goes back to false after the joins, or helpers started later would exit at
// once.
void CBandSplitter::StopHelpers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_helpers) t.join();
    m_helpers.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
}

void CBandSplitter::StartHelpers(int count) const {
    uint64_t current;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        current = m_generation;  // a new helper waits for the next job, not an old one
    }
    while (static_cast<int>(m_helpers.size()) < count) {
        try {
            const int index = static_cast<int>(m_helpers.size());
            m_helpers.emplace_back([this, index, current] { HelperLoop(index, current); });
        } catch (...) {
            return;  // the caller takes every band that has no helper
        }
    }
}

void CBandSplitter::HelperLoop(int index, uint64_t seen) const {
    for (;;) {
        const std::function<void(int, int)>* work;
        int share;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The generation test keeps a helper from taking the same job twice; index < m_active
            // keeps surplus helpers asleep when a job uses fewer bands.
            m_wake.wait(lock, [&] { return m_stopping || (m_generation != seen && index < m_active); });
            if (m_stopping) return;
            seen = m_generation;
            work = m_work;
            share = m_share;
        }
        RunBand(*work, index * share, (index + 1) * share);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_pending;
        }
        m_done.notify_one();
    }
}

void CBandSplitter::Run(int units, const std::function<void(int, int)>& work) const {
    if (units <= 0) return;
    std::lock_guard<std::mutex> run(m_runMutex);
    const int n = Bands();
    const int share = units / n;
    int helpers = 0;
    if (n >= 2 && share > 0) {  // empty bands need no thread
        StartHelpers(n - 1);
        helpers = std::min(static_cast<int>(m_helpers.size()), n - 1);
    }
    if (helpers > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work = &work;
        m_share = share;
        m_active = helpers;
        m_pending = helpers;
        ++m_generation;
    }
    m_wake.notify_all();
    // With 10 units and 4 bands the share is 2: helpers take 0-2, 2-4 and 4-6, the caller 6-10.
    // Had only one helper started, the caller would take 2-10.
    RunBand(work, helpers * share, units);
    if (helpers > 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_work only points to the caller's function, so Run must not return while a helper may
        // still use it.
        m_done.wait(lock, [&] { return m_pending == 0; });
        m_work = nullptr;
        m_active = 0;
    }
}

}  // namespace warplens

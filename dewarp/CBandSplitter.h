// Spreads a run of work units (rows, cell rows) over threads: one band per
// processor up to 32, the calling thread taking the last band and the
// remainder, and returns once every band is done. The helper threads are
// started on first use and kept, waiting, until the splitter is destroyed or
// its band count changes. One Run at a time: m_runMutex serialises callers,
// m_mutex guards the job that the helpers take.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace warplens {

class CBandSplitter {
public:
    static constexpr int kMaxBands = 32;

    // bands 0 (the default) means one per processor of this process's
    // affinity mask; tests fix a count to compare splits.
    explicit CBandSplitter(int bands = 0);
    ~CBandSplitter();
    CBandSplitter(const CBandSplitter&) = delete;
    CBandSplitter& operator=(const CBandSplitter&) = delete;

    void SetBands(int bands);
    int Bands() const;

    // Calls work(first, end) for disjoint bands covering [0, units). work must
    // not throw; a band that throws anyway is abandoned, never propagated.
    void Run(int units, const std::function<void(int first, int end)>& work) const;

    // The processor count the automatic mode uses, limited to 1..32.
    static int ProcessorBands();

private:
    void StartHelpers(int count) const;  // under m_runMutex
    void StopHelpers();
    void HelperLoop(int index, uint64_t seen) const;

    int m_bands;
    mutable std::mutex m_runMutex;
    mutable std::vector<std::thread> m_helpers;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    mutable std::condition_variable m_done;
    mutable const std::function<void(int, int)>* m_work = nullptr;
    mutable int m_share = 0;
    mutable int m_active = 0;        // helpers taking part in the current job
    mutable uint64_t m_generation = 0;
    mutable int m_pending = 0;
    mutable bool m_stopping = false;
};

}  // namespace warplens

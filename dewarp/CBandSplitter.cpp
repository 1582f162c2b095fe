#include "dewarp/CBandSplitter.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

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

void CBandSplitter::Run(int units, const std::function<void(int, int)>& work) const {
    if (units <= 0) return;
    const int n = Bands();
    const int share = units / n;
    std::vector<std::thread> threads;
    if (n >= 2 && share > 0) {  // empty bands need no thread
        threads.reserve(n - 1);
        for (int i = 0; i < n - 1; ++i) {
            try {
                threads.emplace_back(RunBand, std::cref(work), i * share, (i + 1) * share);
            } catch (...) {
                break;  // the caller takes every band that did not start
            }
        }
    }
    RunBand(work, static_cast<int>(threads.size()) * share, units);
    for (auto& t : threads) t.join();
}

}  // namespace warplens

// Spreads a run of work units (rows, cell rows) over short-lived threads: one
// band per processor up to 32, the calling thread taking the last band and the
// remainder, and returns once every band is done. Holds only the band count;
// each Run is independent, so one splitter may serve any one caller at a time.
#pragma once

#include <functional>

namespace warplens {

class CBandSplitter {
public:
    static constexpr int kMaxBands = 32;

    // bands 0 (the default) means one per processor of this process's
    // affinity mask; tests fix a count to compare splits.
    explicit CBandSplitter(int bands = 0);

    void SetBands(int bands) { m_bands = bands; }
    int Bands() const;

    // Calls work(first, end) for disjoint bands covering [0, units). work must
    // not throw; a band that throws anyway is abandoned, never propagated.
    void Run(int units, const std::function<void(int first, int end)>& work) const;

    // The processor count the automatic mode uses, limited to 1..32.
    static int ProcessorBands();

private:
    int m_bands;
};

}  // namespace warplens

#include "backup/CKavKeyTimeSearch.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

namespace {
constexpr uint32_t kNoRun = 0xFFFFFFFFu;
constexpr int kMaxDigitBits = 11;
constexpr int kMaxPasses = 3;
// Keys counted one by one while their range is at most this many times their
// number (the counts then cost no more than a few bytes a key).
constexpr uint64_t kCountingSpread = 4;

uint32_t TimeOf(uint64_t timeAndRun) { return uint32_t(timeAndRun >> 32); }
uint32_t RunOf(uint64_t timeAndRun) { return uint32_t(timeAndRun); }

// Sorts the count values stably by key(value), every key in [low, high];
// scratch holds count values, the sorted values end in values. Keys that lie
// close together (an index's times: a key frame every second or few) are
// counted over their whole range, one pass to count and one to place
// whatever their order, where a radix sort's passes were slowest on the
// orders an index has (rising, or falling at every entry: three times as
// slow as on times in no order). Keys spread further are
// radix sorted, over only the bits in which they can differ, the bits shared
// evenly between the passes and a pass whose digit is the same throughout
// left out.
template <class Value, class Key>
void SortByKey(Value* values, Value* scratch, size_t count, uint32_t low, uint32_t high, Key key,
               std::vector<uint32_t>* counts)
{
    if (count < 2 || low == high)
        return;
    const uint64_t range = uint64_t(high - low) + 1;
    if (range <= kCountingSpread * uint64_t(count)) {
        counts->assign(size_t(range) + 1, 0);
        uint32_t* next = counts->data();
        for (size_t i = 0; i < count; ++i) ++next[key(values[i]) - low + 1];
        for (size_t k = 1; k <= range; ++k) next[k] += next[k - 1];
        for (size_t i = 0; i < count; ++i) scratch[next[key(values[i]) - low]++] = values[i];
        std::copy(scratch, scratch + count, values);
        return;
    }
    const int bits = 32 - __builtin_clz(high - low);
    const int passes = (bits + kMaxDigitBits - 1) / kMaxDigitBits;
    const int width = (bits + passes - 1) / passes;
    const uint32_t mask = (1u << width) - 1;
    uint32_t start[kMaxPasses][(1u << kMaxDigitBits) + 1] = {};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t k = key(values[i]) - low;
        for (int p = 0; p < passes; ++p) ++start[p][((k >> (p * width)) & mask) + 1];
    }
    Value* from = values;
    Value* to = scratch;
    const uint32_t firstKey = key(values[0]) - low;
    for (int p = 0; p < passes; ++p) {
        const int shift = p * width;
        uint32_t* next = start[p];
        if (next[((firstKey >> shift) & mask) + 1] == count)
            continue;  // one digit throughout: the order stays
        for (uint32_t d = 1; d <= mask + 1; ++d) next[d] += next[d - 1];
        for (size_t i = 0; i < count; ++i) {
            const Value v = from[i];
            to[next[((key(v) - low) >> shift) & mask]++] = v;
        }
        std::swap(from, to);
    }
    if (from != values)
        std::copy(from, from + count, values);
}
}  // namespace

void CKavKeyTimeSearch::Clear()
{
    m_sortedTimes.clear();
    m_runBegin.clear();
    m_points.clear();
    m_slotRun.clear();
    m_byFirst.clear();
    m_byLast.clear();
}

void CKavKeyTimeSearch::Build(std::vector<uint32_t> times, const std::vector<uint32_t>& falls)
{
    Clear();
    if (times.empty())
        return;
    // Every key a sort meets is one of the times: one range for all three.
    const auto [lowAt, highAt] = std::minmax_element(times.begin(), times.end());
    const uint32_t low = *lowAt, high = *highAt;

    const size_t runs = falls.size() + 1;
    m_runBegin.reserve(runs + 1);
    m_runBegin.push_back(0);
    m_runBegin.insert(m_runBegin.end(), falls.begin(), falls.end());
    m_runBegin.push_back(times.size());
    // (time << 32 | run) sorted stably by time: equal first times keep the
    // runs' file order, equal last times (fed in reverse) the reverse of it.
    m_byFirst.resize(runs);
    m_byLast.resize(runs);
    for (size_t r = 0; r < runs; ++r) {
        m_byFirst[r] = uint64_t(times[m_runBegin[r]]) << 32 | r;
        m_byLast[runs - 1 - r] = uint64_t(times[m_runBegin[r + 1] - 1]) << 32 | r;
    }
    // Scratch not zeroed: every slot is written before it is read.
    const std::unique_ptr<uint64_t[]> runScratch(new uint64_t[runs]);
    const auto timeOf = [](uint64_t timeAndRun) { return TimeOf(timeAndRun); };
    std::vector<uint32_t> counts;
    SortByKey(m_byFirst.data(), runScratch.get(), runs, low, high, timeOf, &counts);
    SortByKey(m_byLast.data(), runScratch.get(), runs, low, high, timeOf, &counts);
    // The times themselves, sorted where they are (the runs have been read).
    m_sortedTimes = std::move(times);
    const std::unique_ptr<uint32_t[]> timeScratch(new uint32_t[m_sortedTimes.size()]);
    SortByKey(m_sortedTimes.data(), timeScratch.get(), m_sortedTimes.size(), low, high,
              [](uint32_t t) { return t; }, &counts);

    // The distinct first and last times, merged; each run learns the slots
    // of its two times on the way.
    std::vector<uint32_t> firstSlot(runs), lastSlot(runs);
    m_points.reserve(2 * runs);
    for (size_t f = 0, l = 0; f < runs || l < runs;) {
        const bool takeFirst =
            l == runs || (f < runs && TimeOf(m_byFirst[f]) <= TimeOf(m_byLast[l]));
        const uint64_t taken = takeFirst ? m_byFirst[f++] : m_byLast[l++];
        if (m_points.empty() || m_points.back() != TimeOf(taken))
            m_points.push_back(TimeOf(taken));
        const uint32_t slot = uint32_t(2 * (m_points.size() - 1));
        (takeFirst ? firstSlot : lastSlot)[RunOf(taken)] = slot;
    }

    // Runs in file order take the slots they span that no earlier run took;
    // next[s] leads past taken slots, so each slot is taken once.
    const size_t slots = 2 * m_points.size() - 1;
    m_slotRun.assign(slots, kNoRun);
    std::vector<uint32_t> next(slots + 1);
    std::iota(next.begin(), next.end(), 0u);
    const auto untaken = [&next](uint32_t s) {
        uint32_t root = s;
        while (next[root] != root) root = next[root];
        while (next[s] != root) s = std::exchange(next[s], root);
        return root;
    };
    for (size_t r = 0; r < runs; ++r) {
        for (uint32_t s = untaken(firstSlot[r]); s <= lastSlot[r]; s = untaken(s)) {
            m_slotRun[s] = uint32_t(r);
            next[s] = s + 1;
        }
    }
}

bool CKavKeyTimeSearch::FirstTimeFrom(uint32_t time, uint32_t* found) const
{
    const auto at = std::lower_bound(m_sortedTimes.begin(), m_sortedTimes.end(), time);
    if (at == m_sortedTimes.end())
        return false;
    *found = *at;
    return true;
}

int64_t CKavKeyTimeSearch::RunSpanning(uint32_t time) const
{
    const auto at = std::lower_bound(m_points.begin(), m_points.end(), time);
    const size_t i = size_t(at - m_points.begin());
    size_t slot;
    if (at != m_points.end() && *at == time)
        slot = 2 * i;
    else if (i == 0 || at == m_points.end())
        return -1;
    else
        slot = 2 * i - 1;
    return m_slotRun[slot] == kNoRun ? -1 : int64_t(m_slotRun[slot]);
}

int64_t CKavKeyTimeSearch::RunStartingAfter(uint32_t time) const
{
    const auto at = std::upper_bound(m_byFirst.begin(), m_byFirst.end(), time,
                                     [](uint32_t t, uint64_t e) { return t < TimeOf(e); });
    return at == m_byFirst.end() ? -1 : int64_t(RunOf(*at));
}

int64_t CKavKeyTimeSearch::RunEndingBefore(uint32_t time) const
{
    const auto at = std::lower_bound(m_byLast.begin(), m_byLast.end(), time,
                                     [](uint64_t e, uint32_t t) { return TimeOf(e) < t; });
    return at == m_byLast.begin() ? -1 : int64_t(RunOf(*(at - 1)));
}

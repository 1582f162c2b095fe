#include "backup/CKavKeyTimeSearch.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr uint32_t kNoRun = 0xFFFFFFFFu;
constexpr int kRadixBits = 11;

// Sorts values stably by key(value), 11 bits a pass over only the bits in
// which the keys differ: an index's times span days, so two passes.
template <class Value, class Key>
void RadixSort(std::vector<Value>* values, Key key)
{
    if (values->size() < 2)
        return;
    uint32_t low = key(values->front()), high = low;
    for (const Value v : *values) {
        low = std::min(low, key(v));
        high = std::max(high, key(v));
    }
    const int bits = low == high ? 0 : 32 - __builtin_clz(high - low);
    std::vector<Value> sorted(values->size());
    for (int shift = 0; shift < bits; shift += kRadixBits) {
        uint32_t start[(1u << kRadixBits) + 1] = {};
        const auto digit = [&](Value v) { return ((key(v) - low) >> shift) & ((1u << kRadixBits) - 1); };
        for (const Value v : *values) ++start[digit(v) + 1];
        for (size_t d = 1; d <= (1u << kRadixBits); ++d) start[d] += start[d - 1];
        for (const Value v : *values) sorted[start[digit(v)]++] = v;
        values->swap(sorted);
    }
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

void CKavKeyTimeSearch::Build(const std::vector<uint32_t>& times,
                              const std::vector<uint32_t>& falls)
{
    Clear();
    if (times.empty())
        return;
    m_sortedTimes = times;
    RadixSort(&m_sortedTimes, [](uint32_t t) { return t; });

    const size_t runs = falls.size() + 1;
    m_runBegin.reserve(runs + 1);
    m_runBegin.push_back(0);
    m_runBegin.insert(m_runBegin.end(), falls.begin(), falls.end());
    m_runBegin.push_back(times.size());
    // (time << 32 | run) sorted stably by time: equal first times keep the
    // runs' file order, equal last times (fed in reverse) the reverse of it.
    std::vector<uint64_t> byFirst(runs), byLast(runs);
    for (size_t r = 0; r < runs; ++r) {
        byFirst[r] = uint64_t(times[m_runBegin[r]]) << 32 | r;
        byLast[runs - 1 - r] = uint64_t(times[m_runBegin[r + 1] - 1]) << 32 | r;
    }
    const auto time = [](uint64_t v) { return uint32_t(v >> 32); };
    RadixSort(&byFirst, time);
    RadixSort(&byLast, time);
    m_byFirst.resize(runs);
    m_byLast.resize(runs);
    for (size_t i = 0; i < runs; ++i) {
        m_byFirst[i] = {time(byFirst[i]), uint32_t(byFirst[i])};
        m_byLast[i] = {time(byLast[i]), uint32_t(byLast[i])};
    }

    // The distinct first and last times, merged; each run learns the slots
    // of its two times on the way.
    std::vector<uint32_t> firstSlot(runs), lastSlot(runs);
    m_points.reserve(2 * runs);
    for (size_t f = 0, l = 0; f < runs || l < runs;) {
        const bool takeFirst = l == runs || (f < runs && m_byFirst[f].first <= m_byLast[l].first);
        const uint32_t time = takeFirst ? m_byFirst[f].first : m_byLast[l].first;
        if (m_points.empty() || m_points.back() != time)
            m_points.push_back(time);
        const uint32_t slot = uint32_t(2 * (m_points.size() - 1));
        if (takeFirst)
            firstSlot[m_byFirst[f++].second] = slot;
        else
            lastSlot[m_byLast[l++].second] = slot;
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
                                     [](uint32_t t, const auto& e) { return t < e.first; });
    return at == m_byFirst.end() ? -1 : int64_t(at->second);
}

int64_t CKavKeyTimeSearch::RunEndingBefore(uint32_t time) const
{
    const auto at = std::lower_bound(m_byLast.begin(), m_byLast.end(), time,
                                     [](const auto& e, uint32_t t) { return e.first < t; });
    return at == m_byLast.begin() ? -1 : int64_t((at - 1)->second);
}

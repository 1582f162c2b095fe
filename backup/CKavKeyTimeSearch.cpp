#include "backup/CKavKeyTimeSearch.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr uint32_t kNoRun = 0xFFFFFFFFu;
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
    std::sort(m_sortedTimes.begin(), m_sortedTimes.end());

    const size_t runs = falls.size() + 1;
    m_runBegin.reserve(runs + 1);
    m_runBegin.push_back(0);
    m_runBegin.insert(m_runBegin.end(), falls.begin(), falls.end());
    m_runBegin.push_back(times.size());
    m_byFirst.reserve(runs);
    m_byLast.reserve(runs);
    m_points.reserve(2 * runs);
    for (size_t r = 0; r < runs; ++r) {
        const uint32_t first = times[m_runBegin[r]], last = times[m_runBegin[r + 1] - 1];
        m_byFirst.push_back({first, uint32_t(r)});
        m_byLast.push_back({last, uint32_t(r)});
        m_points.push_back(first);
        m_points.push_back(last);
    }
    std::sort(m_byFirst.begin(), m_byFirst.end());
    std::sort(m_byLast.begin(), m_byLast.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::sort(m_points.begin(), m_points.end());
    m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());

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
    const auto slotOf = [this](uint32_t time) {
        return uint32_t(2 * (std::lower_bound(m_points.begin(), m_points.end(), time) -
                             m_points.begin()));
    };
    for (size_t r = 0; r < runs; ++r) {
        const uint32_t last = slotOf(times[m_runBegin[r + 1] - 1]);
        for (uint32_t s = untaken(slotOf(times[m_runBegin[r]])); s <= last; s = untaken(s)) {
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

// Lookups by time on a key-frame index whose times fall (a recorder's clock
// corrected while it recorded): one sorted copy of the key times, and the
// runs of rising times laid out so that the first run in file order holding
// a time, or the nearest run before or after it, is found by one binary
// search. Built once when the index is read (O(n log n)); answers in
// O(log n). Owned by its CKavFrameIndex; read-only after Build, so one
// thread at a time per file as the index itself, no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKavKeyTimeSearch {
public:
    // times: the entries' times in file order (kept, sorted, for
    // FirstTimeFrom); falls: where a run starts (every index whose time is
    // below the one before it, rising).
    void Build(std::vector<uint32_t> times, const std::vector<uint32_t>& falls);
    void Clear();

    // The earliest key time at or after time; false when none is.
    bool FirstTimeFrom(uint32_t time, uint32_t* found) const;
    // The first run in file order whose first and last times span time, or
    // -1 when none does.
    int64_t RunSpanning(uint32_t time) const;
    // The run whose first time is the earliest after time (the first in file
    // order of equal ones), or -1.
    int64_t RunStartingAfter(uint32_t time) const;
    // The run whose last time is the latest before time (the first in file
    // order of equal ones), or -1.
    int64_t RunEndingBefore(uint32_t time) const;
    // Entries [begin, end) of a run.
    size_t RunBegin(size_t run) const { return m_runBegin[run]; }
    size_t RunEnd(size_t run) const { return m_runBegin[run + 1]; }

private:
    std::vector<uint32_t> m_sortedTimes;
    // Run starts, with the entry count last.
    std::vector<size_t> m_runBegin;
    // The distinct first and last times of the runs, rising; slot 2i is the
    // time m_points[i], slot 2i+1 the times between it and the next.
    std::vector<uint32_t> m_points;
    // For each slot the first run in file order that spans it, or kNoRun.
    std::vector<uint32_t> m_slotRun;
    // (first time << 32 | run) rising; (last time << 32 | run) rising by
    // time, falling by run.
    std::vector<uint64_t> m_byFirst;
    std::vector<uint64_t> m_byLast;
};

// GroupPlayTimes: where one channel's key frames and recordings stand on the
// set's play time line (milliseconds from the first picture of the set). Play
// time is the recorder's time with its clock's corrections undone: a
// recorder has one clock, and where it was put back every channel's stamps
// after that moment are moved on by the same amount. Built once by CPlayOrder
// before play and read-only afterwards, so any thread may read it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backup/KeyStamps.h"

// A stretch that a channel's pictures cover, in play time and in the
// recorder's seconds. Inside it, play = stamp (ms) + offsetMs.
struct PlaySpan {
    int64_t playStart;
    int64_t playEnd;  // the last millisecond covered
    uint32_t stampStart;
    uint32_t stampEnd;  // the last second covered
    int32_t leg;        // the set's clock stretch (between two corrections)
    int64_t offsetMs;
};

// A recording in play time: stretches that follow one another across a
// correction of the clock are one recording.
struct PlayRange {
    int64_t playStart;
    int64_t playEnd;  // the last millisecond covered
};

// A run of a channel's frames, in reading order, between two corrections of
// the recorder's clock that the channel saw. It starts at a frame header.
struct ClockPiece {
    int32_t file;
    int64_t position;  // the header of its first frame in that file
    int32_t firstKey;  // the group-wide number of its first key frame
    int32_t leg;
    int64_t offsetMs;  // play = stamp (ms) + offsetMs
    // Its first frame is the first the corrected clock stamped, read from
    // the headers (not only bounded by the key frames' seconds).
    bool exact = false;
};

// Where a stretch's key frames start and how their play times follow: a key
// frame plays at its second on the stretch's clock (offsetMs), never before
// fromMs (where the stretch starts, if cut short there, and no earlier than
// the key frame before it).
struct KeyPlayRun {
    int32_t firstKey;
    int64_t fromMs;
    int64_t offsetMs;
};

struct GroupPlayTimes {
    // Per group-wide key frame number: the index's second.
    KeyStamps keyStamp;
    // One per stretch, in the same order: the key frames' play times (to
    // the second; never falling) are worked out from these on demand, so
    // an hour's key frames are not each given one at every load.
    std::vector<KeyPlayRun> keyRuns;
    // Per file: the group-wide number of its first key frame.
    std::vector<int32_t> fileKeyBase;
    // In reading order; the first starts where the group does.
    std::vector<ClockPiece> pieces;
    // Covered stretches in play order, not overlapping: a gap between key
    // frames that no recording segment spans covers nothing.
    std::vector<PlaySpan> spans;
    std::vector<PlayRange> recordings;

    bool Empty() const { return keyStamp.empty(); }
    size_t KeyCount() const { return keyStamp.size(); }

    // The play time of key frame n (< KeyCount()).
    int64_t KeyPlayMs(size_t n) const
    {
        const int64_t stampMs = int64_t(keyStamp[n]) * 1000;
        if (keyRuns.empty())
            return stampMs;
        const auto after = std::upper_bound(keyRuns.begin(), keyRuns.end(), n,
                                            [](size_t key, const KeyPlayRun& r) { return key < size_t(r.firstKey); });
        const KeyPlayRun& run = after == keyRuns.begin() ? *after : *std::prev(after);
        return std::max(run.fromMs, stampMs + run.offsetMs);
    }
    // The first key frame in [from, end) that plays at or after `play` (after
    // it, with `after`); end when none.
    size_t FindKey(size_t from, size_t end, int64_t play, bool after) const
    {
        while (from < end) {
            const size_t middle = from + (end - from) / 2;
            const int64_t at = KeyPlayMs(middle);
            if (at < play || (after && at == play))
                from = middle + 1;
            else
                end = middle;
        }
        return from;
    }

    // The piece a frame header of file `file` lies in.
    size_t PieceAt(int32_t file, int64_t position) const
    {
        const auto after = std::upper_bound(
            pieces.begin(), pieces.end(), std::make_pair(file, position),
            [](const std::pair<int32_t, int64_t>& at, const ClockPiece& p) {
                return at.first < p.file || (at.first == p.file && at.second < p.position);
            });
        return after == pieces.begin() ? 0 : size_t(after - pieces.begin()) - 1;
    }
    // Whether a piece after the first starts at key frame n.
    bool PieceStartsAt(int32_t n) const
    {
        const auto at = std::lower_bound(pieces.begin() + (pieces.empty() ? 0 : 1), pieces.end(), n,
                                         [](const ClockPiece& p, int32_t key) { return p.firstKey < key; });
        return at != pieces.end() && at->firstKey == n;
    }
};

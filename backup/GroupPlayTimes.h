// GroupPlayTimes: where one channel's key frames and recordings stand on the
// set's play time line (milliseconds from the first picture of the first
// recording in play order). Play order is the order things happened: files
// in list order, and inside a file its key frames in file order. The
// recorder's stamps only say what its clock read, so a clock set back starts
// a new leg of the time line instead of going back on it. Built once by
// CPlayOrder before play and read-only afterwards, so any thread may read it.
#pragma once

#include <cstdint>
#include <vector>

// A stretch of one leg that a channel's pictures cover, in play time and in
// the recorder's seconds (the two run side by side inside a leg).
struct PlaySpan {
    int64_t playStart;
    int64_t playEnd;  // the last millisecond covered
    uint32_t stampStart;
    uint32_t stampEnd;  // the last second covered
    int32_t leg;
};

struct GroupPlayTimes {
    // Per group-wide key frame number: the index's second, the leg and the
    // play time. Play times never fall.
    std::vector<uint32_t> keyStamp;
    std::vector<int32_t> keyLeg;
    std::vector<int64_t> keyPlayMs;
    // Per leg: the play time of its first second and that second.
    std::vector<int64_t> legBase;
    std::vector<uint32_t> legStart;
    // Covered stretches in play order: a gap between key frames that no
    // recording segment spans covers nothing.
    std::vector<PlaySpan> spans;

    bool Empty() const { return keyPlayMs.empty(); }
};

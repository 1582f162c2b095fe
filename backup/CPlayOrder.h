// CPlayOrder: lays a set's channels on one play time line, the recorder's
// time with its clock's corrections undone. A recorder has one clock: where
// it was put back, every channel that recorded across that moment shows its
// stamps falling by the same amount, whatever its key frames' phase. Each
// channel's falls are found from its key frames' seconds and, where those
// hint at one, from the stamps of the frames around it (CClockProbe); falls
// that channels show at the same moment are one correction of the set. The
// set's clock stretches ("legs") lie between its corrections, and each later
// one is moved on by the size of the correction before it. A channel's run
// of frames that saw no correction at its edge is placed by its stamps in a
// leg whose seconds the other channels cover. Called once per load on the
// loading thread, before play starts (a group alone lays itself out the
// first time it is asked); writes each group's GroupPlayTimes.
#pragma once

#include <cstdint>
#include <vector>

#include "backup/GroupPlayTimes.h"

class CFileGroup;

class CPlayOrder {
public:
    // A gap between key frames up to this long lies inside the recording even
    // where no segment spans it (files scanned or without segments).
    static constexpr uint32_t kCoveredGapSeconds = 2;
    // Two channels saw one correction when the clock read before and after
    // it agree this closely.
    static constexpr int64_t kSameCorrectionMs = 1500;
    // A channel's key frames that rise by less or more than usual are read
    // around while they are at most this share of its rises (one in three):
    // more is a camera with no steady rhythm, whose small corrections come
    // from the other channels or are left to reading. Falls are always read.
    static constexpr size_t kUnevenShare = 3;
    // Key frames a channel's stamps may take to cross a correction another
    // channel saw; the headers between them are read to find it.
    static constexpr size_t kMostKeysAcross = 32;

    // Lays every group of the set on one time line.
    static void Build(const std::vector<CFileGroup*>& groups);
    // The calls of Build so far, in this process: loading a set should lay
    // it out once, however many files it holds (read by the tests).
    static uint64_t BuildCount();
    // The play time of a recorder second in a group: the first (or last)
    // place in play order whose pictures cover it. False when none does.
    static bool PlayOfSecond(const GroupPlayTimes& times, uint32_t second, int64_t* play,
                             bool first = true);
    // Where a recorder second begins (end: ends) in the stretch of a group
    // that covers `place`. False when that stretch does not show it.
    static bool PlayOfSecondAt(const GroupPlayTimes& times, uint32_t second, int64_t place, bool end,
                               int64_t* play);
    // The recorder second shown at a play time of a group (the clock of the
    // stretch at or before it).
    static uint32_t SecondOfPlay(const GroupPlayTimes& times, int64_t play);
};

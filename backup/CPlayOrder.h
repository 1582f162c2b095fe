// CPlayOrder: lays a set's channels on one play time line. Each channel's key
// frames are taken in play order (files in list order, entries in file
// order); where a key frame's second falls more than kSetBackMs below the one
// before it, the recorder's clock was set back and the next leg starts. Leg k
// of every channel is leg k of the set: a recorder sets the clock of all its
// cameras at once. Legs follow one another on the time line, each as long as
// the seconds its channels cover, so playing forward from anywhere reaches
// every later recording whatever its stamps. A fall of 2 s inside a leg
// moves the rest of that channel's leg on past the seconds already covered,
// so the repeated seconds play in their turn instead of on top of them.
// Called on the loading thread before play starts (and by a group alone when
// a file is added); writes each group's GroupPlayTimes.
#pragma once

#include <cstdint>
#include <vector>

#include "backup/GroupPlayTimes.h"

class CFileGroup;

class CPlayOrder {
public:
    // A fall of the recorded clock larger than this is a set-back; smaller
    // ones are the jitter of a clock that is corrected now and then.
    static constexpr int64_t kSetBackMs = 2000;
    // A gap between key frames up to this long lies inside the recording even
    // where no segment spans it (files scanned or without segments).
    static constexpr uint32_t kCoveredGapSeconds = 2;

    // Lays every group of the set on one time line.
    static void Build(const std::vector<CFileGroup*>& groups);
    // The calls of Build so far, in this process: loading a set should lay
    // it out once, however many files it holds (read by the tests).
    static uint64_t BuildCount();
    // The play time of a recorder second in a group: the first (or last)
    // place in play order whose pictures cover it. False when none does.
    static bool PlayOfSecond(const GroupPlayTimes& times, uint32_t second, int64_t* play,
                             bool first = true);
    // The recorder second shown at a play time of a group (its leg's clock).
    static uint32_t SecondOfPlay(const GroupPlayTimes& times, int64_t play);
    static bool CoversPlay(const GroupPlayTimes& times, int64_t play);
};

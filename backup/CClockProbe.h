// CClockProbe: reads the frame headers (not the payloads) between two key
// frames of a channel to find where, to the frame and the millisecond, its
// recorder's clock was put back. Used on the loading thread before play
// starts, only where the key frames' seconds hint at a correction; each file
// read is left where it stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFileGroup;

struct ClockFall {
    int32_t file;
    int64_t position;  // the header of the first frame stamped by the corrected clock
    int64_t beforeMs;  // what the clock would have read then, had it kept on
    int64_t afterMs;   // what it read: below beforeMs where it was put back
    bool sameFile;     // the frames on both sides lie in one file
    int64_t lastMs;    // the latest stamp read before it
    // The latest stamp read after it, before the next one read (the end of
    // the read bounds it).
    int64_t reachMs = 0;
};

class CClockProbe {
public:
    struct Key {
        uint32_t stamp;
        int32_t file;
        int64_t offset;
    };
    // Headers read at most for one probe: a long group of pictures is read
    // only this far.
    static constexpr int kMaxFrames = 1500;

    explicit CClockProbe(const CFileGroup& group) : m_group(group) {}
    // The corrections of the clock from key frame a up to key frame b (and
    // a few frames past it, to tell a short run of odd stamps from a
    // correction), in reading order: falls, and jumps forward between two
    // pictures of one group (cameras start recording at a key frame, so
    // that is no gap). A group may hold several: a recorder that syncs
    // often corrects its clock more than once between two key frames.
    // `previous`, the key frame before a (null when a is the first), gives
    // the step between pictures where the same file holds it.
    // atKeys: a jump forward at a key frame counts too (looking for a
    // correction other channels showed there).
    std::vector<ClockFall> FindCorrections(const Key* previous, const Key& a, const Key& b,
                                           bool atKeys = false) const;

private:
    struct Stamp {
        int32_t file;
        int64_t position;
        int64_t ms;
        bool key;
    };
    // Appends the video stamps of file i from `from` up to `to` (or `extra`
    // frames past it); false when the probe is full.
    bool Read(int32_t i, int64_t from, int64_t to, int extra, std::vector<Stamp>* out) const;

    const CFileGroup& m_group;
};

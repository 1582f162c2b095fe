// The play order a set's pictures must show in, worked out from how the test
// writes its channels and not from the player: a channel's recordings are its
// files in list order and, inside a file, its runs of rising key-frame times
// (a fall of more than 2 s starts the next run); run k of every channel is
// the set's leg k, and the legs follow one another in play time. A smaller
// fall of the key-frame second inside a run, of 2 s (a clock put back by
// about 2 to 3 s), moves the rest of the run on, so that its key frame
// follows the whole second in which the pictures before it end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PlaySimulation.h"

namespace playorder {

constexpr int kFps = 5;
constexpr int64_t kFrameMs = 1000 / kFps;
// A fall of the key-frame time by more than this starts a new recording.
constexpr int64_t kSetBackMs = 2000;
// A forward jump of the play time above this is a gap; at x1 it lasts 50 ms.
constexpr int64_t kGapMs = 2100;
constexpr int64_t kGapPlayMs = 50;
// Headroom before a file's first picture, so a stamp a minute behind stays
// after the file's start.
constexpr int32_t kHeadroomSeconds = 60;

// Pictures at five a second from second `from` (counted from kT0) for `seconds`.
struct Span {
    int32_t from;
    int32_t seconds;
};

// One file as a case gives it: its stretches in stored order, its group of
// pictures, a recording segment over all of it, and a run of frames whose
// header time is `oddMs` away from where they were taken.
struct FileDef {
    std::vector<Span> spans;
    int gop = kFps;
    bool segment = false;
    int oddFirst = -1;
    int oddCount = 0;
    int32_t oddMs = 0;
};

using ChannelDef = std::vector<FileDef>;

struct Picture {
    uint8_t number = 0;
    uint32_t second = 0;  // the header second as written
    int64_t ms = 0;       // when it was taken, in ms (an odd stamp's true time)
    bool key = false;
    bool odd = false;
    int recording = 0;  // the channel's recording, which is the set's leg
    int64_t line = 0;   // the recorded time moved on past small falls in its run
    int64_t play = 0;   // play time: that time moved by its leg's shift
    int64_t clock = 0;  // play time at x1, gaps counted 50 ms
    // The seconds an odd stamp's shown time must lie between.
    uint32_t lowSecond = 0, highSecond = 0;
};

inline int32_t FirstSecond(const FileDef& f)
{
    int32_t first = std::numeric_limits<int32_t>::max();
    for (const Span& s : f.spans)
        first = std::min(first, s.from);
    return first - kHeadroomSeconds;
}

// When each frame was taken, in ms after the file's start.
inline std::vector<uint32_t> TakenTimes(const FileDef& f)
{
    std::vector<uint32_t> times;
    for (const Span& s : f.spans)
        for (int i = 0; i < s.seconds * kFps; ++i)
            times.push_back(uint32_t(int64_t(s.from - FirstSecond(f)) * 1000 + i * kFrameMs));
    return times;
}

inline bool IsOdd(const FileDef& f, int i) { return i >= f.oddFirst && i < f.oddFirst + f.oddCount; }

inline ClipSpec ClipOf(const FileDef& f)
{
    ClipSpec clip{.start = uint32_t(int64_t(kT0) + FirstSecond(f)), .gop = f.gop,
                  .times = TakenTimes(f)};
    for (int i = 0; i < int(clip.times.size()); ++i)
        if (IsOdd(f, i))
            clip.times[size_t(i)] = uint32_t(int64_t(clip.times[size_t(i)]) + f.oddMs);
    if (f.segment) {
        int32_t end = std::numeric_limits<int32_t>::min();
        for (const Span& s : f.spans)
            end = std::max(end, s.from + s.seconds);
        clip.segmentEnd = uint32_t(int64_t(kT0) + end);
    }
    return clip;
}

inline std::vector<ClipSpec> ClipsOf(const ChannelDef& files)
{
    std::vector<ClipSpec> clips;
    for (const FileDef& f : files)
        clips.push_back(ClipOf(f));
    return clips;
}

// One channel's pictures in play order, their recordings numbered.
inline std::vector<Picture> ChannelPictures(const ChannelDef& files)
{
    std::vector<Picture> out;
    int n = 0, recording = -1;
    for (const FileDef& f : files) {
        ++recording;
        const ClipSpec clip = ClipOf(f);
        const std::vector<uint32_t> taken = TakenTimes(f);
        int64_t lastKey = std::numeric_limits<int64_t>::min();
        uint32_t lastKeySecond = 0;
        int64_t moved = 0;
        for (int i = 0; i < int(taken.size()); ++i, ++n) {
            Picture p;
            p.number = uint8_t(n & 0xFF);
            p.second = clip.start + clip.times[size_t(i)] / 1000;
            p.ms = int64_t(clip.start) * 1000 + taken[size_t(i)];
            p.key = i % f.gop == 0;
            p.odd = IsOdd(f, i);
            if (p.key) {
                const bool first = lastKey == std::numeric_limits<int64_t>::min();
                if (!first && p.ms < lastKey - kSetBackMs) {
                    ++recording;
                    moved = 0;
                } else if (!first && p.second + 2 <= lastKeySecond) {
                    const int64_t end = out.back().line + kFrameMs;
                    const int64_t wholeEnd = (end + 999) / 1000 * 1000;
                    moved = wholeEnd - p.ms;
                }
                lastKey = p.ms;
                lastKeySecond = p.second;
            }
            p.recording = recording;
            p.line = p.ms + moved;
            out.push_back(p);
        }
    }
    // An odd stamp is shown under a time between its neighbours'.
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].lowSecond = out[i].highSecond = out[i].second;
        if (!out[i].odd)
            continue;
        size_t before = i, after = i;
        while (before > 0 && out[before].odd)
            --before;
        while (after + 1 < out.size() && out[after].odd)
            ++after;
        out[i].lowSecond = out[before].second;
        out[i].highSecond = out[after].second;
    }
    return out;
}

struct PlayOrder {
    // Channel i (tile i): its pictures in play order.
    std::vector<std::vector<Picture>> tiles;

    int Index(size_t tile, uint8_t number) const
    {
        for (size_t i = 0; i < tiles[tile].size(); ++i)
            if (tiles[tile][i].number == number)
                return int(i);
        return -1;
    }
    int Recordings(size_t tile) const { return tiles[tile].empty() ? 0 : tiles[tile].back().recording + 1; }
};

inline PlayOrder BuildOrder(const std::vector<ChannelDef>& channels)
{
    PlayOrder order;
    for (const ChannelDef& c : channels)
        order.tiles.push_back(ChannelPictures(c));
    // Each leg starts where the one before ended in play time, or at its own
    // recorded start when that lies later (an orderly set keeps its gaps).
    std::map<int, std::pair<int64_t, int64_t>> legs;
    for (const auto& tile : order.tiles)
        for (const Picture& p : tile) {
            auto [it, made] = legs.try_emplace(p.recording, p.line, p.line + kFrameMs);
            it->second.first = std::min(it->second.first, p.line);
            it->second.second = std::max(it->second.second, p.line + kFrameMs);
        }
    std::map<int, int64_t> shift;
    int64_t shiftNow = 0;
    std::optional<int64_t> playEnd;
    for (const auto& [leg, span] : legs) {
        if (playEnd)
            shiftNow = std::max(shiftNow, *playEnd - span.first);
        shift[leg] = shiftNow;
        playEnd = span.second + shiftNow;
    }
    std::vector<int64_t> plays;
    for (auto& tile : order.tiles)
        for (Picture& p : tile) {
            p.play = p.line + shift[p.recording];
            plays.push_back(p.play);
        }
    std::sort(plays.begin(), plays.end());
    std::map<int64_t, int64_t> clock;
    int64_t at = 0;
    for (size_t i = 0; i < plays.size(); ++i) {
        if (i > 0) {
            const int64_t step = plays[i] - plays[i - 1];
            at += step > kGapMs ? kGapPlayMs : step;
        }
        clock[plays[i]] = at;
    }
    for (auto& tile : order.tiles)
        for (Picture& p : tile)
            p.clock = clock[p.play];
    return order;
}

inline std::string Describe(const Picture& p)
{
    return "#" + std::to_string(p.number) + "@" + std::to_string(int64_t(p.second) - int64_t(kT0)) +
           "/r" + std::to_string(p.recording);
}

}  // namespace playorder

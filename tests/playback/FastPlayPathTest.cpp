// Fast and backward play in simulated time on sets whose recorded time runs
// back (a recorder's clock set back) or leaves gaps: every recording is passed
// through in the order it was stored, every second's key frame shows in
// backward play, and tiles of all-key and group-of-pictures channels show the
// same seconds at the same moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "PlaySimulation.h"
#include "playback/CKavPlayData.h"

namespace {

constexpr int kFps = 5;

// One picture a tile was handed: which recording it belongs to and its second
// counted from kT0.
struct Shown {
    uint32_t at;
    int recording;
    int32_t second;
};

// A stretch of recording: frames numbered over the channel from `first`, five
// a second from second `start` (from kT0).
struct RecordedRun {
    uint32_t start;
    int first;
    int frames;
};

// The recording (1-based run) a picture belongs to: its second lies in the
// run and its number is one of that second's frame numbers there.
int RecordingOf(const Delivered& d, const std::vector<RecordedRun>& runs, int fps)
{
    for (size_t r = 0; r < runs.size(); ++r) {
        const uint32_t start = kT0 + runs[r].start;
        if (d.second < start || d.second >= start + uint32_t(runs[r].frames / fps))
            continue;
        const int base = runs[r].first + int(d.second - start) * fps;
        for (int k = 0; k < fps; ++k)
            if (uint8_t((base + k) & 0xFF) == d.number)
                return int(r) + 1;
    }
    return 0;
}

std::vector<Shown> OfTile(const std::vector<Delivered>& all, int32_t tile,
                          const std::vector<RecordedRun>& runs, int fps = kFps)
{
    std::vector<Shown> out;
    for (const Delivered& d : all)
        if (d.tile == tile)
            out.push_back({d.at, RecordingOf(d, runs, fps), int32_t(d.second - kT0)});
    return out;
}

std::string Describe(const std::vector<Shown>& shown)
{
    std::string text;
    for (const Shown& s : shown)
        text += " " + std::to_string(s.recording) + ":" + std::to_string(s.second);
    return text;
}

}  // namespace

class FastPlayPathTest : public PlaySimulationTest {
protected:
    // Inserts every channel at `from` and plays at `speed` (negative:
    // backward) until play asks for its pause or the tick limit passes.
    std::vector<Delivered> PlayThrough(uint32_t from, int32_t speed, int maxTicks = 40000)
    {
        const int32_t forward = speed > 0 ? 1 : 0;
        m_control_viewer.speed = speed;
        InsertAll(from, forward);
        RunTicks(2);
        m_recorder.Take();
        m_control->Play(from, std::abs(speed), forward, 1);
        std::vector<Delivered> out;
        for (int i = 0; i < maxTicks && m_control_viewer.pauses.load() == 0; ++i) {
            Tick();
            for (const Delivered& d : m_recorder.Take())
                out.push_back(d);
        }
        return out;
    }
};

// 40 s recorded, the clock set back 30 s, 40 s more (seconds 10 to 49 are
// recorded again), in two files or in one. Fast play both ways passes through both
// recordings in the order they were stored, its pictures no further apart
// than its stride, and both channels show the same pictures.
TEST_F(FastPlayPathTest, FastAndBackwardPlayPassThroughSecondsRepeatedAfterAClockSetBack)
{
    const std::vector<RecordedRun> runs = {{0, 0, 40 * kFps}, {10, 40 * kFps, 40 * kFps}};
    const std::vector<ClipSpec> twoFiles = {{.start = kT0, .frames = 40 * kFps},
                                            {.start = kT0 + 10, .frames = 40 * kFps}};
    // The same in one file: its key-frame index falls where the clock did.
    std::vector<uint32_t> times;
    for (const uint32_t start : {0u, 10'000u})
        for (uint32_t i = 0; i < 40 * kFps; ++i)
            times.push_back(start + i * 1000 / kFps);
    const std::vector<ClipSpec> oneFile = {{.start = kT0, .times = times}};
    struct Case {
        int32_t speed;
        int32_t stride;
    };
    for (const bool inOneFile : {false, true})
    for (const Case c : {Case{16, 8}, Case{8, 4}, Case{-16, 8}, Case{-8, 4}, Case{-1, 1}}) {
        SCOPED_TRACE(std::to_string(c.speed) + (inOneFile ? ", one file" : ", two files"));
        const std::vector<ClipSpec>& clips = inOneFile ? oneFile : twoFiles;
        m_groups.clear();
        m_control->Pause();
        m_control->RemoveEntityAll(nullptr);
        m_control_viewer.pauses = 0;
        AddChannel(1, clips);
        AddChannel(2, clips);
        m_control_viewer.layout = 1;
        const bool forward = c.speed > 0;
        const std::vector<Delivered> all = PlayThrough(forward ? kT0 : kT0 + 49, c.speed);
        std::vector<Shown> tiles[2] = {OfTile(all, 0, runs), OfTile(all, 1, runs)};
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE("tile " + std::to_string(t) + Describe(tiles[t]));
            const std::vector<Shown>& shown = tiles[t];
            ASSERT_FALSE(shown.empty());
            // Stored order: recording 1 then 2 forward, 2 then 1 backward.
            const int firstRecording = forward ? 1 : 2;
            const int lastRecording = 3 - firstRecording;
            size_t turn = 0;
            while (turn < shown.size() && shown[turn].recording == firstRecording)
                ++turn;
            ASSERT_GT(turn, 0u);
            ASSERT_LT(turn, shown.size()) << "never reached recording " << lastRecording;
            for (size_t i = turn; i < shown.size(); ++i)
                EXPECT_EQ(shown[i].recording, lastRecording) << "picture " << i;
            // Within a recording each picture moves on by at most the stride.
            for (size_t i = 1; i < shown.size(); ++i) {
                if (i == turn)
                    continue;
                const int32_t step = forward ? shown[i].second - shown[i - 1].second
                                             : shown[i - 1].second - shown[i].second;
                EXPECT_GE(step, 0) << "picture " << i;
                EXPECT_LE(step, c.stride) << "picture " << i;
            }
            // Each recording is entered at its own edge and left near its other.
            const int32_t firstStart = forward ? 0 : 49, firstEnd = forward ? 39 : 10;
            const int32_t lastStart = forward ? 10 : 39, lastEnd = forward ? 49 : 0;
            EXPECT_LE(std::abs(shown.front().second - firstStart), 2 * c.stride);
            EXPECT_LE(std::abs(shown[turn - 1].second - firstEnd), c.stride);
            EXPECT_EQ(shown[turn].second, lastStart);
            EXPECT_LE(std::abs(shown.back().second - lastEnd), c.stride);
        }
        // In step: the same pictures' seconds on both tiles (a tile may keep
        // only the newest of pictures handed to it at once at the start).
        auto seconds = [](const std::vector<Shown>& shown) {
            std::vector<std::pair<int, int32_t>> out;
            for (const Shown& s : shown)
                if (out.empty() || out.back() != std::make_pair(s.recording, s.second))
                    out.push_back({s.recording, s.second});
            return out;
        };
        const auto a = seconds(tiles[0]), b = seconds(tiles[1]);
        ASSERT_GE(std::min(a.size(), b.size()), 3u);
        EXPECT_EQ(std::vector(a.begin() + 1, a.end()), std::vector(b.begin() + 1, b.end()));
    }
}

// Backward play from the end and across a 5 s gap: every second's key frame
// is shown, each for its second of play (none held for two while the one
// before it is left out), the first second of the later recording included.
TEST_F(FastPlayPathTest, BackwardPlayShowsEverySecondsKeyFrameFromTheEndAndAcrossAGap)
{
    // Seconds 0-19, a 5 s gap, seconds 25-44: in two files with their
    // recording segments, or in one file.
    std::vector<uint32_t> times;
    for (const uint32_t start : {0u, 25u})
        for (uint32_t i = 0; i < 20 * kFps; ++i)
            times.push_back(start * 1000 + i * 1000 / kFps);
    for (const int32_t gop : {5, 1})
    for (const bool oneFile : {false, true}) {
        SCOPED_TRACE("gop " + std::to_string(gop) + (oneFile ? ", one file" : ", two files"));
        m_groups.clear();
        m_control->Pause();
        m_control->RemoveEntityAll(nullptr);
        m_control_viewer.pauses = 0;
        if (oneFile)
            AddChannel(1, {{.start = kT0, .gop = gop, .times = times}});
        else
            AddChannel(1, {{.start = kT0, .frames = 20 * kFps, .gop = gop, .segmentEnd = kT0 + 20},
                           {.start = kT0 + 25, .frames = 20 * kFps, .gop = gop,
                            .segmentEnd = kT0 + 45}});
        const std::vector<Delivered> all = PlayThrough(kT0 + 44, -1);
        std::vector<int32_t> seconds;
        std::vector<uint32_t> firstAt;
        for (const Delivered& d : all) {
            if (seconds.empty() || seconds.back() != int32_t(d.second - kT0)) {
                seconds.push_back(int32_t(d.second - kT0));
                firstAt.push_back(d.at);
            }
        }
        std::string text;
        for (int32_t s : seconds)
            text += " " + std::to_string(s);
        SCOPED_TRACE(text);
        std::vector<int32_t> expected;
        for (int32_t s = 44; s >= 25; --s)
            expected.push_back(s);
        for (int32_t s = 19; s >= 0; --s)
            expected.push_back(s);
        EXPECT_EQ(seconds, expected);
        // Each second stands about a second of play, the first one too.
        for (size_t i = 1; i < firstAt.size(); ++i) {
            if (seconds[i] == 19)
                continue;  // across the gap
            EXPECT_LE(firstAt[i] - firstAt[i - 1], 1150u) << "second " << seconds[i - 1];
        }
    }
}

// An all-key channel (as MJPEG is) beside one with a key frame a second, at x4
// for 30 s of play: each second shows on both tiles at about the same moment,
// neither runs ahead of the other, also once one channel's reader has read to
// the end while its decoder still has pictures to give.
TEST_F(FastPlayPathTest, AnAllKeyAndAGroupOfPicturesChannelStayInStepAtFourTimes)
{
    AddChannel(1, {{.start = kT0, .frames = 160 * kFps, .gop = 1}});
    AddChannel(2, {{.start = kT0, .frames = 160 * kFps, .gop = kFps}});
    m_control_viewer.layout = 1;
    m_control_viewer.speed = 4;
    InsertAll(kT0, 1);
    RunTicks(2);
    m_recorder.Take();
    m_control->Play(kT0, 4, 1, 1);
    const uint32_t playedFrom = Now();
    std::map<int32_t, std::map<int32_t, uint32_t>> firstShown;  // tile -> second -> when
    int32_t shownNow[2] = {-1, -1};
    int32_t mostAhead = 0;
    // The group channel's decoder is a little slower than its pictures come
    // at x4 (260 ms for 250): it sets the pace, and its reader, a key frame a
    // second, reaches the end of the set long before its pictures do.
    constexpr uint32_t kGroupDecodeMs = 260;
    CKavPlayData* slow = Stream(2);
    while (Now() - playedFrom < 30'000) {
        TickWithSlowDecoder(slow, kGroupDecodeMs);
        for (const Delivered& d : m_recorder.Take()) {
            const int32_t second = int32_t(d.second - kT0);
            firstShown[d.tile].emplace(second, d.at);
            shownNow[d.tile] = second;
            if (shownNow[0] >= 0 && shownNow[1] >= 0)
                mostAhead = std::max(mostAhead, std::abs(shownNow[0] - shownNow[1]));
        }
    }
    ASSERT_GE(firstShown[1].size(), 100u) << "x4 play at the slow decoder's pace passes 100 s in 30 s";
    EXPECT_LE(mostAhead, 1);
    // A second of media is 250 ms of play: the tiles turn to it together.
    int checked = 0;
    for (const auto& [second, at] : firstShown[1]) {
        auto other = firstShown[0].find(second);
        if (second < 2 || other == firstShown[0].end())
            continue;
        ++checked;
        EXPECT_LE(std::abs(int64_t(other->second) - int64_t(at)), 60)
            << "second " << second << ": all-key tile at " << other->second - playedFrom
            << " ms, group tile at " << at - playedFrom << " ms";
    }
    EXPECT_GE(checked, 100);
}

// A recording and a second one stored after it in the same file, the clock
// set back 10 s between them: play at x1, then x2, then x4. Each change of
// speed goes on from the pictures shown, through the rest of the first
// recording and then the second, passing over none of their seconds.
TEST_F(FastPlayPathTest, SpeedChangesDuringPlayGoOnThroughAClockSetBackInOneFile)
{
    // 20 pictures a second, a key frame a second.
    constexpr int kRealFps = 20;
    const std::vector<RecordedRun> runs = {{0, 0, 20 * kRealFps}, {10, 20 * kRealFps, 20 * kRealFps}};
    std::vector<uint32_t> times;
    for (const uint32_t start : {0u, 10'000u})
        for (uint32_t i = 0; i < 20 * kRealFps; ++i)
            times.push_back(start + i * 1000 / kRealFps);
    AddChannel(1, {{.start = kT0, .gop = kRealFps, .times = times}});
    AddChannel(2, {{.start = kT0, .gop = kRealFps, .times = times}});
    m_control_viewer.layout = 1;
    m_control_viewer.speed = 1;
    InsertAll(kT0, 1);
    RunTicks(2);
    m_recorder.Take();
    m_control->Play(kT0, 1, 1, 1);
    std::vector<Delivered> all;
    auto playFor = [&](uint32_t ms) {
        const uint32_t from = Now();
        while (Now() - from < ms && m_control_viewer.pauses.load() == 0) {
            Tick();
            for (const Delivered& d : m_recorder.Take())
                all.push_back(d);
        }
    };
    playFor(3000);
    for (const int32_t speed : {2, 4}) {
        m_control_viewer.speed = speed;
        // The viewer hands the second on show, as its speed buttons do.
        m_control->Play(all.empty() ? kT0 : all.back().second, speed, 1, 0);
        playFor(2000);
    }
    playFor(10'000);
    for (int t = 0; t < 2; ++t) {
        const std::vector<Shown> shown = OfTile(all, t, runs, kRealFps);
        SCOPED_TRACE("tile " + std::to_string(t) + Describe(shown));
        ASSERT_FALSE(shown.empty());
        // Recording 1 from its start to its end, then recording 2, the
        // pictures no more than a second apart.
        EXPECT_EQ(shown.front().recording, 1);
        for (size_t i = 1; i < shown.size(); ++i) {
            const Shown &a = shown[i - 1], &b = shown[i];
            if (a.recording == 1 && b.recording == 2) {
                EXPECT_GE(a.second, 18) << "picture " << i;
                EXPECT_LE(b.second, 11) << "picture " << i;
                continue;
            }
            EXPECT_EQ(b.recording, a.recording) << "picture " << i;
            EXPECT_GE(b.second, a.second) << "picture " << i;
            EXPECT_LE(b.second - a.second, 1) << "picture " << i;
        }
    }
}

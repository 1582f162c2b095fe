// Recorded time that runs back or jumps, in simulated time: a recorder's
// clock set back while it records, and single frames whose header time is
// far from their neighbours'. Every picture plays, in stored order, in step
// with the other channel and under its own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "PlaySimulation.h"

namespace {

constexpr int kFps = 5;
// Two recordings of 20 s each; the second starts 10 s before the first ended.
constexpr int kRecordingFrames = 20 * kFps;
constexpr uint32_t kSetBackSeconds = 10;

struct SpeedCase {
    const char* name;
    int32_t speed;
    int32_t slow;
};

const SpeedCase kSpeeds[] = {{"x1", 1, 0}, {"x2", 2, 0}, {"half", 2, 1}};

// The media times of both recordings in one file, in ms after the first's start.
std::vector<uint32_t> SetBackTimes()
{
    std::vector<uint32_t> times;
    for (int i = 0; i < 2 * kRecordingFrames; ++i) {
        const int place = i < kRecordingFrames ? i : i - kRecordingFrames;
        const uint32_t start = i < kRecordingFrames ? 0 : (20 - kSetBackSeconds) * 1000;
        times.push_back(start + uint32_t(place * 1000 / kFps));
    }
    return times;
}

// The header second of picture n of both recordings.
uint32_t SecondOf(int n)
{
    return n < kRecordingFrames ? kT0 + uint32_t(n / kFps)
                                : kT0 + 20 - kSetBackSeconds + uint32_t((n - kRecordingFrames) / kFps);
}

}  // namespace

class RecordedTimeJumpTest : public PlaySimulationTest,
                             public ::testing::WithParamInterface<SpeedCase> {
protected:
    void Play()
    {
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = GetParam().speed;
        m_control_viewer.slow = GetParam().slow;
        // The still shown on insertion counts as shown.
        InsertAll(kT0);
        m_control->Play(kT0, GetParam().speed, 1, 1);
    }

    // Failures recorded so far in this test: one case stops at its first.
    static int Failures()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    // Plays until both tiles showed picture `last` or play has run the
    // recording's length twice over; every picture handed to a tile. While
    // tile 0 shows a picture of `rest`, channel 2's decoder is busy.
    std::vector<Delivered> PlayToPicture(uint8_t last, uint32_t recordedMs,
                                         std::pair<int, int> rest = {-1, -1})
    {
        int tile0 = -1;
        const uint32_t from = Now();
        const uint32_t wallMs = GetParam().slow ? recordedMs * uint32_t(GetParam().speed)
                                                : recordedMs / uint32_t(GetParam().speed);
        std::vector<Delivered> out;
        std::map<int32_t, bool> done;
        while (Now() - from < 2 * wallMs + 2000 && done.size() < 2) {
            Tick(rest.first <= tile0 && tile0 <= rest.second ? 2 : -1);
            for (const Delivered& d : m_recorder.Take()) {
                out.push_back(d);
                if (d.tile == 0)
                    tile0 = d.number;
                if (d.number == last)
                    done[d.tile] = true;
            }
        }
        return out;
    }
};

// Each tile shows every picture of both recordings, in stored order, under
// its own header second; the two tiles never stand more than a second of
// pictures apart.
TEST_P(RecordedTimeJumpTest, AClockSetBackPlaysEveryPictureOfBothRecordingsInStep)
{
    struct Shape {
        const char* name;
        bool twoFiles;
        // Channel 2's decoder is busy from before the set-back until channel
        // 1 has passed it: channel 1 goes on alone, channel 2 shows the rest
        // of the first recording when its decoder is back, then joins it.
        bool lateAtSetBack = false;
        // One file whose key-frame index falls with the headers.
        bool indexFalls = false;
    };
    for (const Shape shape : {Shape{"across two files", true}, Shape{"headers stamped back", false},
                              Shape{"one decoder late at the set-back", true, true},
                              Shape{"one file, its index falling too", false, false, true}}) {
        SCOPED_TRACE(shape.name);
        m_control->Pause();
        m_control->RemoveEntityAll(nullptr);
        m_groups.clear();
        for (int32_t id = 1; id <= 2; ++id) {
            if (shape.twoFiles)
                AddChannel(id, {{.start = kT0, .frames = kRecordingFrames},
                                {.start = kT0 + 20 - kSetBackSeconds, .frames = kRecordingFrames}});
            else
                AddChannel(id, {{.start = kT0, .gop = kFps, .times = SetBackTimes(),
                                 .risingIndex = !shape.indexFalls}});
        }
        Play();
        const std::pair<int, int> rest =
            shape.lateAtSetBack ? std::pair{kRecordingFrames - 5, kRecordingFrames}
                                : std::pair{-1, -1};
        const std::vector<Delivered> d = PlayToPicture(2 * kRecordingFrames - 1, 40'000, rest);
        std::map<int32_t, int> next;
        std::map<int32_t, int> shown;
        for (const Delivered& p : d) {
            const int n = p.number;
            // The still shown on insertion may be handed over again when play
            // starts; faster than x1 the first picture may pass it over.
            if (n == 0 && next[p.tile] == 1)
                continue;
            if (n == 1 && !next.count(p.tile))
                next[p.tile] = 1;
            const bool inOrder = n == next[p.tile];
            EXPECT_TRUE(inOrder) << "tile " << p.tile << " shows picture " << n << " after "
                                 << next[p.tile] - 1;
            next[p.tile] = n + 1;
            EXPECT_EQ(p.second, SecondOf(n)) << "tile " << p.tile << " picture " << n;
            shown[p.tile] = n;
            if (shown.size() == 2) {
                EXPECT_LE(std::abs(shown[0] - shown[1]), kFps)
                    << "tile " << p.tile << " at picture " << n << ", the other at "
                    << shown[1 - p.tile];
            }
            if (!inOrder)
                break;
        }
        for (int32_t tile = 0; tile < 2; ++tile)
            EXPECT_EQ(next[tile], 2 * kRecordingFrames) << "tile " << tile << " stopped";
    }
}

// One picture of channel 1 in second 10, or two in a row, carry a header
// time a minute ahead or behind (their index entries are right). Channel 1 goes on at its
// pace, no stand-still of a second, and the play clock never leaves the
// recording; the odd picture is shown between its neighbours or left out.
TEST_P(RecordedTimeJumpTest, AFrameStampedFarFromItsNeighboursNeitherStallsNorMovesTheClock)
{
    constexpr int kFrames = 20 * kFps;
    constexpr int kOdd = 10 * kFps + 2;
    struct Odd {
        int32_t offsetMs;
        int run;
    };
    for (const Odd c : {Odd{60'000, 1}, Odd{-60'000, 1}, Odd{60'000, 2}}) {
        SCOPED_TRACE(std::to_string(c.offsetMs) + " ms on " + std::to_string(c.run));
        m_control->Pause();
        m_control->RemoveEntityAll(nullptr);
        m_groups.clear();
        // Both start a minute early, so that a time a minute behind stays
        // after the start.
        std::vector<uint32_t> times;
        for (int i = 0; i < kFrames; ++i)
            times.push_back(60'000 + uint32_t(i * 1000 / kFps));
        std::vector<uint32_t> odd = times;
        for (int i = kOdd; i < kOdd + c.run; ++i)
            odd[size_t(i)] = uint32_t(int64_t(odd[size_t(i)]) + c.offsetMs);
        AddChannel(1, {{.start = kT0 - 60, .gop = kFps, .times = odd}});
        AddChannel(2, {{.start = kT0 - 60, .gop = kFps, .times = times}});
        Play();
        {
            std::lock_guard<std::mutex> lock(m_recorder.mutex);
            m_recorder.calls.clear();
        }
        const int failedBefore = Failures();
        const uint32_t wallMs = GetParam().slow ? 20'000u * uint32_t(GetParam().speed)
                                                : 20'000u / uint32_t(GetParam().speed);
        const uint32_t from = Now();
        std::map<int32_t, Delivered> last;
        std::map<int32_t, int> count;
        while (Now() - from < wallMs + 3000 && count[0] + count[1] < 2 * kFrames) {
            Tick();
            const uint32_t clock = m_control->GetCurrentSecond();
            EXPECT_TRUE(clock == 0 || (clock >= kT0 && clock < kT0 + 20))
                << "play clock at " << int64_t(clock) - int64_t(kT0);
            for (const Delivered& p : m_recorder.Take()) {
                const int n = p.number;
                if (last.count(p.tile)) {
                    EXPECT_GT(n, last[p.tile].number) << "tile " << p.tile;
                    EXPECT_LE(p.at - last[p.tile].at, 1000u)
                        << "tile " << p.tile << " stood still before picture " << n;
                    EXPECT_GE(p.second, last[p.tile].second) << "tile " << p.tile << " picture " << n;
                }
                EXPECT_EQ(p.second, kT0 + uint32_t(n / kFps))
                    << "tile " << p.tile << " picture " << n;
                last[p.tile] = p;
                ++count[p.tile];
            }
            if (Failures() > failedBefore)
                break;
        }
        if (Failures() > failedBefore)
            continue;
        // No tile went blank: the play clock never left the recording.
        {
            std::lock_guard<std::mutex> lock(m_recorder.mutex);
            EXPECT_EQ(std::count_if(m_recorder.calls.begin(), m_recorder.calls.end(),
                                    [](const std::string& c) { return c.rfind("clear:", 0) == 0; }),
                      0);
        }
        // Faster than x1 the first picture may be passed over as play starts.
        const int passed = GetParam().speed > 1 && !GetParam().slow ? 1 : 0;
        EXPECT_GE(count[0], kFrames - passed - c.run) << "the odd channel";
        EXPECT_EQ(count[1], kFrames - passed);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, RecordedTimeJumpTest, ::testing::ValuesIn(kSpeeds),
                         [](const auto& info) { return std::string(info.param.name); });

// The play control in simulated time: lock-step, pacing, speeds, the
// transport commands and the skip levels, on written channels and the fake
// engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FakeEngine.h"
#include "PlaySimulation.h"
#include "backup/CKavFileSet.h"
#include "playback/CBufferManager.h"
#include "playback/CKavPlayData.h"

namespace {

std::vector<uint32_t> Intervals(const std::vector<Delivered>& d)
{
    std::vector<uint32_t> out;
    for (size_t i = 1; i < d.size(); ++i)
        out.push_back(d[i].at - d[i - 1].at);
    return out;
}

// Port calls of the fake engine whose text is exactly call.
int PortCalls(const std::string& call)
{
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    return int(std::count(FakeEngine().portCalls.begin(), FakeEngine().portCalls.end(), call));
}

int PortCallsNamed(const std::string& name)
{
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    return int(std::count_if(FakeEngine().portCalls.begin(), FakeEngine().portCalls.end(),
                             [&](const std::string& c) { return c.rfind(name + ":", 0) == 0; }));
}

std::vector<Delivered> OfTile(const std::vector<Delivered>& all, int32_t tile)
{
    std::vector<Delivered> out;
    for (const Delivered& d : all)
        if (d.tile == tile)
            out.push_back(d);
    return out;
}

}  // namespace

using PlayControlTest = PlaySimulationTest;

TEST_F(PlayControlTest, ChannelsAdvanceInLockStepAndAnUnreadChannelHoldsThemBack)
{
    AddChannel(1, {{.start = kT0, .frames = 200}});
    AddChannel(2, {{.start = kT0, .frames = 200}});
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    const std::vector<Delivered> first = RunUntil(20);
    ASSERT_GE(first.size(), 20u);
    // Each tile's n-th picture is the same frame of the same second.
    const std::vector<Delivered> one = OfTile(first, 0), two = OfTile(first, 1);
    for (size_t i = 0; i < std::min(one.size(), two.size()); ++i) {
        EXPECT_EQ(one[i].number, two[i].number);
        EXPECT_EQ(one[i].second, two[i].second);
    }

    // Channel 2 is emptied as a repositioning leaves it, its reader still
    // having frames: no channel is sent anything until it has a head again.
    // (A channel that plays on and is only late holds back no other: see
    // ASlowDecodingChannelLeavesPicturesOutInsteadOfSlowingTheOthers.)
    CKavPlayData* channel2 = Stream(2);
    channel2->ClearQueues();
    channel2->ResetPacing();
    ASSERT_FALSE(channel2->IsReaderExhausted());
    const int32_t pending = Stream(1)->GetDecodedCount();
    ASSERT_GT(pending, 0);
    m_clock.Advance(3000);
    m_control->Turn();
    EXPECT_EQ(Stream(1)->GetDecodedCount(), pending);
    EXPECT_EQ(m_control_viewer.pauses.load(), 0);
}

TEST_F(PlayControlTest, AnExhaustedChannelIsIgnoredAndTheEndOfAllDataAsksForThePause)
{
    AddChannel(1, {{.start = kT0, .frames = 30}});
    CFileGroup* shorter = AddChannel(2, {{.start = kT0, .frames = 5}});
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    const std::vector<Delivered> all = RunUntil(35);
    const std::vector<Delivered> one = OfTile(all, 0);
    ASSERT_EQ(one.size(), 30u);
    for (size_t i = 0; i < one.size(); ++i)
        EXPECT_EQ(one[i].number, i);
    EXPECT_EQ(OfTile(all, 1).size(), 5u);
    // The shorter channel has no recording at the current second any more.
    EXPECT_EQ(shorter->GetNoVideoNow(), 1);
    EXPECT_EQ(m_control_viewer.pauses.load(), 0);
    RunTicks(20);
    EXPECT_GT(m_control_viewer.pauses.load(), 0);
}

struct PacingCase {
    const char* name;
    int fps, gop, speed, slow;
    uint32_t interval;
};

class PacingTest : public PlaySimulationTest, public ::testing::WithParamInterface<PacingCase> {};

// Pacing is frame to frame by the frames' media times, scaled by the speed;
// only the first picture starts the reference. Stamps restart every second,
// and a stamp of 0 paces like any other.
TEST_P(PacingTest, ConsecutiveFramesArePacedByTheirMediaTimeGapAtTheSpeed)
{
    const PacingCase& c = GetParam();
    AddChannel(1, {{.start = kT0, .frames = c.fps * 3, .fps = c.fps, .gop = c.gop}});
    m_control_viewer.speed = c.speed;
    m_control_viewer.slow = c.slow;
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_control->Play(kT0, c.speed, 1, 1);
    const std::vector<Delivered> d = RunUntil(size_t(c.fps * 2));
    ASSERT_GE(d.size(), size_t(c.fps * 2));
    const std::vector<uint32_t> gaps = Intervals(d);
    int paced = 0;
    // The first picture may be shown by the play command itself; the due
    // test starts its reference with the next one.
    for (size_t i = 1; i + 1 < d.size(); ++i) {
        if (d[i + 1].number != d[i].number + 1)
            continue;
        ++paced;
        // Pictures reach the tile on a render turn: up to a tick late.
        EXPECT_GE(gaps[i] + 8, c.interval) << "frame " << int(d[i + 1].number);
        EXPECT_LE(gaps[i], c.interval + 8) << "frame " << int(d[i + 1].number);
    }
    EXPECT_GT(paced, c.fps);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PacingTest,
    ::testing::Values(PacingCase{"Normal", 5, 5, 1, 0, 200}, PacingCase{"Double", 5, 5, 2, 0, 100},
                      PacingCase{"FourTimes", 25, 1, 4, 0, 10},
                      PacingCase{"SlowQuarter", 25, 25, 4, 1, 160}),
    [](const auto& info) { return std::string(info.param.name); });

struct RealTimeClip {
    const char* name;
    std::vector<uint32_t> times;  // media ms after the start
    int gop;
};

struct RealTimeSpeed {
    const char* name;
    int speed, slow;
};

// Frame times over 20 s: a steady rate in 1/100 frames per second, or a
// camera whose intervals wander between 40 and 190 ms.
std::vector<uint32_t> SteadyTimes(int centiFps)
{
    std::vector<uint32_t> times;
    for (int i = 0; int64_t(i) * 100'000 / centiFps < 20'000; ++i)
        times.push_back(uint32_t(int64_t(i) * 100'000 / centiFps));
    return times;
}

std::vector<uint32_t> WanderingTimes()
{
    static const uint32_t kSteps[] = {40, 190, 70, 120, 55, 160, 90, 45, 130, 100};
    std::vector<uint32_t> times;
    for (uint32_t t = 0, i = 0; t < 20'000; t += kSteps[i++ % std::size(kSteps)])
        times.push_back(t);
    return times;
}

class RealTimeTest : public PlaySimulationTest,
                     public ::testing::WithParamInterface<std::tuple<RealTimeClip, RealTimeSpeed>> {};

// What the user sees: over 20 s the recording's time and the clock's keep
// together (scaled by the speed), within one frame interval.
TEST_P(RealTimeTest, MediaTimeKeepsToTheClockAtTheSpeed)
{
    const auto& [clip, sp] = GetParam();
    AddChannel(1, {{.start = kT0, .gop = clip.gop, .times = clip.times}});
    m_control_viewer.speed = sp.speed;
    m_control_viewer.slow = sp.slow;
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_control->Play(kT0, sp.speed, 1, 1);
    // Media ms per clock ms, as a fraction.
    const int64_t mediaPer = sp.slow ? 1 : sp.speed, clockPer = sp.slow ? sp.speed : 1;
    const int64_t clockSpan = 20'000 * clockPer / mediaPer;
    std::vector<Delivered> d;
    const uint32_t begin = Now();
    while (int64_t(Now() - begin) < clockSpan + 1000) {
        Tick();
        for (const Delivered& x : m_recorder.Take())
            d.push_back(x);
    }
    ASSERT_GT(d.size(), 10u);
    // The first payload byte numbers the frames modulo 256.
    std::vector<size_t> index{d[0].number};
    for (size_t i = 1; i < d.size(); ++i)
        index.push_back(index.back() + uint8_t(d[i].number - d[i - 1].number));
    ASSERT_LT(index.back(), clip.times.size());
    // One frame interval: the longest media step between two pictures shown.
    int64_t interval = 0;
    for (size_t i = 1; i < d.size(); ++i)
        interval = std::max<int64_t>(interval, clip.times[index[i]] - clip.times[index[i - 1]]);
    interval = interval * clockPer / mediaPer;
    int64_t worst = 0;
    for (size_t i = 1; i < d.size(); ++i) {
        const int64_t media = clip.times[index[i]] - clip.times[index[0]];
        const int64_t clock = int64_t(d[i].at - d[0].at);
        worst = std::max<int64_t>(worst, std::llabs(clock - media * clockPer / mediaPer));
    }
    EXPECT_LE(worst, interval) << d.size() << " pictures; a frame interval is " << interval << " ms";
    // The play went through the whole span.
    EXPECT_GE(int64_t(clip.times[index.back()] - clip.times[index[0]]) * clockPer / mediaPer,
              clockSpan - 2 * interval);
}

INSTANTIATE_TEST_SUITE_P(
    ClipsAndSpeeds, RealTimeTest,
    ::testing::Combine(::testing::Values(RealTimeClip{"Fps5", SteadyTimes(500), 5},
                                         RealTimeClip{"Fps12_5", SteadyTimes(1250), 12},
                                         RealTimeClip{"Fps25", SteadyTimes(2500), 25},
                                         RealTimeClip{"Wandering", WanderingTimes(), 10}),
                       ::testing::Values(RealTimeSpeed{"Normal", 1, 0}, RealTimeSpeed{"Double", 2, 0},
                                         RealTimeSpeed{"FourTimes", 4, 0},
                                         RealTimeSpeed{"SlowQuarter", 4, 1})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

struct RestCase {
    const char* name;
    int speed, slow;
};

class SchedulerRestTest : public PlaySimulationTest,
                          public ::testing::WithParamInterface<RestCase> {};

// On its own thread the scheduler sleeps for the rest a turn answers (the
// timer is armed for it): the rest must end exactly when the waiting frame
// falls due, at every pacing scale, and never exceed the 30 ms bound.
TEST_P(SchedulerRestTest, TheRestATurnAnswersEndsWhenTheWaitingFrameFallsDue)
{
    const RestCase& c = GetParam();
    AddChannel(1, {{.start = kT0, .frames = 25, .fps = 5, .gop = 25}});
    m_control_viewer.speed = c.speed;
    m_control_viewer.slow = c.slow;
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_control->Play(kT0, c.speed, 1, 1);
    // Two frames out: the second one is paced from the first.
    ASSERT_EQ(RunUntil(2).size(), 2u);
    CKavPlayData* stream = Stream(1);
    // Turns until the head waits for its time (a head that starts a new
    // reference goes at once).
    uint32_t rest = 0;
    for (int i = 0; i < 100 && rest == 0; ++i) {
        if (!stream->PeekDecoded())
            RunTicks(1);
        else
            rest = m_control->Turn();
    }
    const uint32_t sent = stream->m_lastSentStamp;
    for (int guard = 0; rest >= 30 && guard < 1000; ++guard) {
        EXPECT_EQ(rest, 30u);
        m_clock.Advance(rest);
        rest = m_control->Turn();
    }
    ASSERT_GT(rest, 0u);
    ASSERT_LT(rest, 30u);
    EXPECT_EQ(stream->m_lastSentStamp, sent);
    if (rest > 1) {
        m_clock.Advance(rest - 1);
        EXPECT_EQ(m_control->Turn(), 1u) << "due one millisecond later";
        EXPECT_EQ(stream->m_lastSentStamp, sent);
    }
    m_clock.Advance(1);
    EXPECT_EQ(m_control->Turn(), 0u) << "a frame went out";
    EXPECT_NE(stream->m_lastSentStamp, sent);
}

INSTANTIATE_TEST_SUITE_P(Scales, SchedulerRestTest,
                         ::testing::Values(RestCase{"Normal", 1, 0}, RestCase{"Double", 2, 0},
                                           RestCase{"SlowQuarter", 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayControlTest, ACodecChangeOrARecordingGapStartsANewReferenceOnceTheLastPictureHadItsTime)
{
    struct Case {
        const char* name;
        uint32_t secondStart;
        uint8_t codec;
    };
    // The second file's first picture lies 1.4 s (codec change) or 8.4 s (gap)
    // after the first file's last in play time: without a new reference it
    // would wait that long. The last picture still stays for its time, 200 ms.
    for (const Case& c : {Case{"codec change", kT0 + 2, 10}, Case{"recording gap", kT0 + 9, 3}}) {
        SCOPED_TRACE(c.name);
        m_groups.clear();
        m_control->RemoveEntityAll(nullptr);
        AddChannel(1, {{.start = kT0, .frames = 7},
                       {.start = c.secondStart, .frames = 5, .codecCode = c.codec, .msOffset = 600}});
        InsertAll(kT0);
        m_control->Play(kT0, 1, 1, 1);
        const std::vector<Delivered> d = RunUntil(9);
        ASSERT_GE(d.size(), 9u);
        ASSERT_EQ(d[6].number, 6);
        ASSERT_EQ(d[7].number, 7);
        EXPECT_GE(d[7].at - d[6].at, 200u);
        EXPECT_LE(d[7].at - d[6].at, 208u);
        // Inside the new file pacing goes on from its first frame.
        EXPECT_GE(d[8].at - d[7].at, 200u);
        m_control->Pause();
    }
}

TEST_F(PlayControlTest, EverySpeedBothWaysDeliversInItsDirectionAndKeyFramesOnlyWhenFast)
{
    for (int32_t forward : {1, 0}) {
        for (int32_t speed : {1, 2, 4, 8, 16, 32, 64}) {
            SCOPED_TRACE(std::to_string(forward ? speed : -speed));
            m_groups.clear();
            m_control->Pause();
            m_control->RemoveEntityAll(nullptr);
            ResetFakeEngine();
            // Frame numbers stay below 256 so that key frames are every fifth.
            AddChannel(1, {{.start = kT0, .frames = 255, .audio = true}});
            m_control_viewer.speed = forward ? speed : -speed;
            m_control_viewer.selectedTile = 0;
            const uint32_t from = forward ? kT0 + 1 : kT0 + 45;
            InsertAll(from, forward);
            RunTicks(2);
            m_recorder.Take();
            m_control->Play(from, speed, forward, 1);
            const std::vector<Delivered> d = RunUntil(6, 20000);
            ASSERT_GE(d.size(), 6u);
            for (size_t i = 1; i < d.size(); ++i) {
                if (forward)
                    EXPECT_GE(d[i].second, d[i - 1].second);
                else
                    EXPECT_LE(d[i].second, d[i - 1].second);
            }
            const bool keysOnly = !forward || speed > 2;
            for (size_t i = keysOnly ? 1 : d.size(); i < d.size(); ++i)
                EXPECT_EQ(d[i].number % 5, 0) << int(d[i].number);
            // Sound only forward at speed 1.
            EXPECT_EQ(PortCallsNamed("decode") > 0, forward && speed == 1);
        }
    }
}

TEST_F(PlayControlTest, SoundPlaysOnlyForTheSelectedChannelAndRestartsOnItsExactSecond)
{
    AddChannel(1, {{.start = kT0, .frames = 100, .audio = true}});
    AddChannel(2, {{.start = kT0, .frames = 100, .audio = true}});
    m_control_viewer.selectedTile = 0;
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    RunUntil(30);
    // Channel 1's sound frames are 24 bytes long, channel 2's 32.
    EXPECT_GT(PortCalls("decode:24"), 2);
    EXPECT_EQ(PortCalls("decode:32"), 0);
    const int flushes = PortCalls("flush:1");
    m_control_viewer.selectedTile = 1;
    RunUntil(30);
    EXPECT_GT(PortCalls("flush:1"), flushes);
    EXPECT_GT(PortCalls("decode:32"), 2);
}

TEST_F(PlayControlTest, StepSendsTheNextFramesAndTurnsBackByRepositioning)
{
    AddChannel(1, {{.start = kT0, .frames = 50}});
    InsertAll(kT0 + 2);
    RunTicks(2);
    std::vector<Delivered> still = m_recorder.Take();
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0].second, kT0 + 2);
    EXPECT_EQ(still[0].number, 10);

    m_control->Step(1);
    RunTicks(2);
    m_control->Step(1);
    RunTicks(2);
    std::vector<Delivered> steps = m_recorder.Take();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].number, 11);
    EXPECT_EQ(steps[1].number, 12);
    EXPECT_EQ(m_control->GetPlayState(), PLAY_STATE_STOPPED);

    m_control_viewer.currentTime = kT0 + 6;
    m_control->Step(0);
    RunTicks(2);
    std::vector<Delivered> back = m_recorder.Take();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(m_control->GetDirection(), 0);
    for (const Delivered& d : back) {
        EXPECT_LE(d.second, kT0 + 7);
        EXPECT_EQ(d.number % 5, 0);
    }
}

TEST_F(PlayControlTest, SeekClampsToTheSetAndShowsTheTargetFrameWhilePaused)
{
    AddChannel(1, {{.start = kT0, .frames = 50}});
    AddChannel(2, {{.start = kT0, .frames = 50}});
    m_control_viewer.layout = 1;
    InsertAll(kT0);
    m_control->Pause();
    RunTicks(2);
    m_recorder.Take();

    platform::CDebugSink::TakeCaptured();
    {
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        m_recorder.calls.clear();
    }
    m_control->Seek(kT0 + 5000);
    // The line shows the requested second, 2023-11-14 23:36:40.
    EXPECT_TRUE(Logged("SEEK: 2023-11-14 23:36:40"));
    {
        // Every tile forgets its frame times before the new position shows.
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        EXPECT_EQ(std::count_if(m_recorder.calls.begin(), m_recorder.calls.end(),
                                [](const std::string& c) { return c.rfind("resetTimes:", 0) == 0; }),
                  2);
    }
    RunTicks(2);
    std::vector<Delivered> end = m_recorder.Take();
    ASSERT_EQ(end.size(), 2u);
    for (const Delivered& d : end)
        EXPECT_EQ(d.second, m_control->GetEndTime());

    m_control->Seek(kT0 - 100);
    RunTicks(2);
    std::vector<Delivered> start = m_recorder.Take();
    ASSERT_EQ(start.size(), 2u);
    for (const Delivered& d : start)
        EXPECT_EQ(d.second, kT0);

    m_control->Seek(kT0 + 4);
    RunTicks(2);
    std::vector<Delivered> middle = m_recorder.Take();
    ASSERT_EQ(middle.size(), 2u);
    for (const Delivered& d : middle) {
        EXPECT_EQ(d.second, kT0 + 4);
        EXPECT_EQ(d.number, 20);
    }
}

TEST_F(PlayControlTest, ASetAcrossTheSignedLimitOf2038SeeksAndPlaysInsideItsRange)
{
    // 2038-01-19 03:14:08 UTC is the first second above the signed 32-bit range;
    // the set runs from 20 s before it to 30 s after, a second recording in 2040.
    constexpr uint32_t kLimit = 0x80000000u;
    constexpr uint32_t k2040 = 2'208'988'800u;
    AddChannel(1, {{.start = kLimit - 20, .frames = 250}, {.start = k2040, .frames = 10}});
    AddChannel(2, {{.start = kLimit - 20, .frames = 250}, {.start = k2040, .frames = 10}});
    m_control_viewer.layout = 1;
    InsertAll(kLimit - 20);
    m_control->Pause();
    RunTicks(2);
    m_recorder.Take();
    EXPECT_EQ(m_control->GetStartTime(), kLimit - 20);
    EXPECT_EQ(m_control->GetEndTime(), k2040 + 1);
    struct Case {
        const char* what;
        uint32_t sought, shown;
    } cases[] = {
        {"after the limit", kLimit + 10, kLimit + 10},
        {"before the limit", kLimit - 5, kLimit - 5},
        {"2040", k2040 + 1, k2040 + 1},
        {"second 0 goes to the start", 0, kLimit - 20},
        {"2023 goes to the start", kT0, kLimit - 20},
        {"past the end goes to the end", 0xFFFFFFF0u, k2040 + 1},
    };
    for (const Case& c : cases) {
        m_control->Seek(c.sought);
        RunTicks(2);
        const std::vector<Delivered> shown = m_recorder.Take();
        ASSERT_EQ(shown.size(), 2u) << c.what;
        for (const Delivered& d : shown)
            EXPECT_EQ(d.second, c.shown) << c.what;
    }
    // The jumps between recordings cross the limit too.
    m_control_viewer.currentTime = kLimit + 10;
    m_control->NextRecord();
    EXPECT_EQ(m_control->GetCurrentSecond(), k2040);
    m_control_viewer.currentTime = k2040 + 1;
    m_control->PreRecord();
    EXPECT_EQ(m_control->GetCurrentSecond(), kLimit + 29);

    // Playing from just before the limit goes through it.
    m_control->Seek(kLimit - 2);
    m_control->Play(kLimit - 2, 1, 1, 1);
    RunUntil(60);
    EXPECT_GE(m_control->GetCurrentSecond(), kLimit + 2);
    EXPECT_LT(m_control->GetCurrentSecond(), kLimit + 30);
}

TEST_F(PlayControlTest, SeekInsideALongGroupOfPicturesDecodesUpToTheTargetSecond)
{
    // Key frames every 10 s: the key frame after the target is far off, so
    // the stream is positioned before it and decodes its way up.
    ShowPaused({.start = kT0, .frames = 100, .gop = 50}, 1);
    m_control->Seek(kT0 + 3);
    RunTicks(2);
    std::vector<Delivered> shown = m_recorder.Take();
    ASSERT_EQ(shown.size(), 2u);
    for (const Delivered& d : shown)
        EXPECT_EQ(d.second, kT0 + 3);
}

TEST_F(PlayControlTest, SeekIntoARecordingWithNoFrameAtOrAfterTheTargetEnds)
{
    // The recording is said to last 30 s but its frames stop after 6.
    ShowPaused({.start = kT0, .frames = 30, .gop = 5, .segmentEnd = kT0 + 30}, 1);
    m_control->Seek(kT0 + 20);
    RunTicks(2);
    for (const Delivered& d : m_recorder.Take())
        EXPECT_LT(d.second, kT0 + 20);
}

TEST_F(PlayControlTest, NextAndPreviousRecordingJumpBetweenRecordingsInsideTheSet)
{
    AddChannel(1, {{.start = kT0, .frames = 10}, {.start = kT0 + 1000, .frames = 10}});
    InsertAll(kT0);
    m_control->Pause();
    m_control_viewer.currentTime = kT0 + 1;
    m_control->NextRecord();
    EXPECT_EQ(m_control->GetCurrentSecond(), kT0 + 1000);

    m_control_viewer.currentTime = kT0 + 1001;
    m_control->PreRecord();
    EXPECT_EQ(m_control->GetCurrentSecond(), kT0 + 1);

    // Nothing after the last recording within the set: nothing happens.
    platform::CDebugSink::TakeCaptured();
    m_control_viewer.currentTime = kT0 + 1000;
    m_control->NextRecord();
    EXPECT_FALSE(Logged("Seek--"));
}

TEST_F(PlayControlTest, ProcessorLoadRaisesTheSkipLevelStepByStepInMultiTileLayouts)
{
    // Every frame a key frame: level 2 then lets one a second through.
    AddChannel(1, {{.start = kT0, .frames = 600, .gop = 1}});
    AddChannel(2, {{.start = kT0, .frames = 600, .gop = 1}});
    m_control_viewer.layout = 2;
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_control->CurrentLoad() = 75;
    m_control->Play(kT0, 1, 1, 1);
    const auto runUntilLevel = [&](int32_t level) {
        for (int i = 0; i < 1000 && m_control->GetSkipLevel() != level; ++i)
            Tick();
        return m_control->GetSkipLevel();
    };
    const uint32_t started = Now();
    EXPECT_EQ(runUntilLevel(1), 1);
    EXPECT_GT(Now() - started, 1000u);
    // Level 2 needs 50 % a window later.
    m_control->CurrentLoad() = 40;
    RunTicks(600);
    EXPECT_EQ(m_control->GetSkipLevel(), 1);
    m_control->CurrentLoad() = 55;
    EXPECT_EQ(runUntilLevel(2), 2);
    RunTicks(10);
    m_recorder.Take();
    const std::vector<Delivered> late = RunUntil(8, 3000);
    ASSERT_GE(late.size(), 8u);
    for (int32_t tile : {0, 1}) {
        const std::vector<Delivered> shown = OfTile(late, tile);
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_NE(shown[i].second, shown[i - 1].second);
    }

    // Back to one picture at a time after a stop; in the one-tile layout the
    // level never rises.
    m_control->Stop();
    EXPECT_EQ(m_control->GetSkipLevel(), 0);
    m_control_viewer.layout = 0;
    m_control->Play(kT0, 1, 1, 1);
    RunTicks(600);
    EXPECT_EQ(m_control->GetSkipLevel(), 0);
}

struct SkippedEndCase {
    const char* name;
    int frames, gop;
    // Every tile shows the last second: its last group of pictures was whole.
    bool lastSecondShown;
};

void PrintTo(const SkippedEndCase& c, std::ostream* os) { *os << c.name; }

class SkippedEndTest : public PlaySimulationTest,
                       public ::testing::WithParamInterface<SkippedEndCase> {};

// While load is shed only key frames are decoded and sent; the end of the
// data must still be reached and asked to pause. The last group of pictures
// is decoded whole, so the tiles reach the last second, also a group longer
// than the frames read ahead (judged when the reader had reached the end, it
// was left out but for its key frame).
TEST_P(SkippedEndTest, TheEndOfTheDataIsReachedWhateverTheSkipLevel)
{
    const SkippedEndCase& c = GetParam();
    AddChannel(1, {{.start = kT0, .frames = c.frames, .gop = c.gop}});
    AddChannel(2, {{.start = kT0, .frames = c.frames, .gop = c.gop}});
    const uint32_t last = kT0 + uint32_t(c.frames / 5) - 1;
    m_control_viewer.layout = 2;
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_control->CurrentLoad() = 75;
    m_control->Play(kT0, 1, 1, 1);
    std::vector<Delivered> all;
    for (int i = 0; i < 40000 && m_control_viewer.pauses.load() == 0; ++i) {
        Tick();
        for (const Delivered& d : m_recorder.Take())
            all.push_back(d);
    }
    EXPECT_GT(m_control->GetSkipLevel(), 0);
    EXPECT_GT(m_control_viewer.pauses.load(), 0) << "the end was never reached";
    for (int32_t tile : {0, 1}) {
        const std::vector<Delivered> shown = OfTile(all, tile);
        ASSERT_FALSE(shown.empty());
        if (c.lastSecondShown)
            EXPECT_EQ(shown.back().second, last) << tile;
        else
            EXPECT_LT(shown.back().second, last) << tile;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SkippedEndTest,
    ::testing::Values(SkippedEndCase{"lastGroupRead", 40, 10, true},
                      SkippedEndCase{"oneLongGroup", 150, 150, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayControlTest, AFrameWithoutAStampIsDroppedInsteadOfStallingEveryChannel)
{
    AddChannel(1, {{.start = kT0, .frames = 50}});
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    RunUntil(3);
    CKavPlayData* stream = Stream(1);
    m_control->GetBufferManager()->Pause();
    stream->ClearQueues();
    stream->QueueFrame(MakeFrame(200, 1, kT0 + 1, 0xFFFFFFFFu), 0);
    stream->QueueFrame(MakeFrame(201, 1, kT0 + 1, 400), 0);
    stream->DecodeStep();
    stream->DecodeStep();
    // The frame lies a second after the last one shown: it waits that long.
    const std::vector<Delivered> d = RunUntil(1, 2000);
    m_control->GetBufferManager()->Resume();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].number, 201);
}

TEST_F(PlayControlTest, ChangingToTheChannelsAlreadyShownChangesNothing)
{
    AddChannel(1, {{.start = kT0, .frames = 50}});
    AddChannel(2, {{.start = kT0, .frames = 50}});
    InsertAll(kT0);
    CKavPlayData* before = Stream(1);
    CKavFileSet set;
    const int32_t shown[] = {1, 1, 0};
    const int32_t ids[] = {1, 2, 5};
    platform::CDebugSink::TakeCaptured();
    m_control->ChangeVieweChannel(&set, shown, ids, 3, kT0);
    EXPECT_TRUE(Logged("ChangeVieweChannel--"));
    EXPECT_EQ(Stream(1), before);
    EXPECT_EQ(m_control->GetStreamMap().size(), 2u);
}

TEST_F(PlayControlTest, EachNewSecondsGpsTextIsHandedOnOnce)
{
    AddChannel(1, {{.start = kT0, .frames = 20, .gps = true}});
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    RunUntil(20);
    std::lock_guard<std::mutex> lock(m_control_viewer.mutex);
    const auto& texts = m_control_viewer.gpsTexts;
    ASSERT_EQ(texts.size(), 4u);
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(texts[s].first, kT0 + s);
        EXPECT_EQ(texts[s].second, "GPRMC|fix " + std::to_string(s));
    }
}

TEST_F(PlayControlTest, CodecNamesFollowTheTables)
{
    char16_t name[32];
    const auto text = [&] { return std::u16string(name); };
    CKavPlayControl::GetVideoCodecName(64, name);
    EXPECT_EQ(text(), u"H264");
    CKavPlayControl::GetVideoCodecName(16, name);
    EXPECT_EQ(text(), u"MPEG4");
    CKavPlayControl::GetVideoCodecName(3, name);
    EXPECT_EQ(text(), u"Unknown");
    for (int32_t mjpeg : {1, 2}) {
        CKavPlayControl::GetVideoCodecName(mjpeg, name);
        EXPECT_EQ(text(), u"MJPEG") << mjpeg;
    }
    CKavPlayControl::GetAudioCodecName(0x8000000, name);
    EXPECT_EQ(text(), u"G.726");
    CKavPlayControl::GetAudioCodecName(0x100000, name);
    EXPECT_EQ(text(), u"IMA ADPCM");
    CKavPlayControl::GetAudioCodecName(0x10000 | 0x20000, name);
    EXPECT_EQ(text(), u"NONE");
}

// A channel whose decoder needs 300 ms for each 200 ms picture holds no other
// channel back: after n seconds of play the others show second n, and the
// slow tile leaves pictures out to keep within about a second of them. No
// tile shows a second that play has not reached.
TEST_F(PlayControlTest, ASlowDecodingChannelLeavesPicturesOutInsteadOfSlowingTheOthers)
{
    constexpr int32_t kSlow = 4;
    constexpr uint32_t kDecodeMs = 300;
    for (int32_t id = 1; id <= kSlow; ++id)
        AddChannel(id, {{.start = kT0, .frames = 150}});
    m_control_viewer.layout = 1;
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_recorder.Take();
    m_control->Play(kT0, 1, 1, 1);
    const uint32_t playedFrom = Now();
    CKavPlayData* slow = Stream(kSlow);
    std::map<int32_t, Delivered> last;
    for (const uint32_t seconds : {10u, 20u}) {
        while (Now() - playedFrom < seconds * 1000) {
            TickWithSlowDecoder(slow, kDecodeMs);
            for (const Delivered& d : m_recorder.Take()) {
                EXPECT_LE(d.second - kT0, (d.at - playedFrom) / 1000)
                    << "tile " << d.tile << " shows second " << d.second - kT0 << " "
                    << d.at - playedFrom << " ms into play";
                last[d.tile] = d;
            }
        }
        SCOPED_TRACE(seconds);
        ASSERT_EQ(last.size(), size_t(kSlow));
        for (const auto& [tile, d] : last)
            EXPECT_GE(d.second - kT0 + (tile + 1 == kSlow ? 2 : 1), seconds) << "tile " << tile;
    }
}

// A slow channel (500 ms for each 200 ms picture) at the end of the set:
// pictures may be left out on the way, but not its last ones, after which
// nothing comes to show instead; its tile ends on the channel's last picture.
TEST_F(PlayControlTest, ASlowDecodingChannelStillEndsOnItsLastPicture)
{
    constexpr uint32_t kDecodeMs = 500;
    AddChannel(1, {{.start = kT0, .frames = 50}});
    AddChannel(2, {{.start = kT0, .frames = 50}});
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_recorder.Take();
    m_control->Play(kT0, 1, 1, 1);
    const uint32_t playedFrom = Now();
    CKavPlayData* slow = Stream(2);
    std::map<int32_t, Delivered> last;
    while (Now() - playedFrom < 30'000 && m_control_viewer.pauses.load() == 0) {
        TickWithSlowDecoder(slow, kDecodeMs);
        for (const Delivered& d : m_recorder.Take())
            last[d.tile] = d;
    }
    ASSERT_EQ(last.size(), 2u);
    for (const auto& [tile, d] : last)
        EXPECT_EQ(int(d.number), 49) << "tile " << tile << " ended on second " << d.second - kT0;
}

// A late picture is left out after its decoder already took the next key
// frame: the group that key frame starts was begun after the late picture
// and plays whole, nothing of it is left out to catch up.
TEST_F(PlayControlTest, ALatePictureOfAGroupAlreadyLeftBehindLeavesTheNextGroupWhole)
{
    // Long enough that the reader is not at its end (the last group of
    // pictures is decoded whole).
    AddChannel(1, {{.start = kT0, .frames = 200}});
    AddChannel(2, {{.start = kT0, .frames = 200}});
    m_control_viewer.lastCommand = 3;
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    RunUntil(40);
    const uint32_t current = m_control->GetCurrentSecond();
    ASSERT_GE(current, kT0 + 3);
    // From here on only the scheduler's and channel 2's decode turns run:
    // nothing more is read.
    CKavPlayData* late = Stream(2);
    late->ClearQueues();
    // Channel 2 last showed a picture of second current - 3; channel 1 keeps
    // time on the set's clock, which stands inside second current.
    const auto frame = [&](uint8_t n, uint8_t kind, uint32_t second, uint32_t ms) {
        auto f = MakeFrame(n, kind, second, ms);
        f->SetPlayMs((int64_t(second) - kT0) * 1000 + ms);
        late->QueueFrame(std::move(f), 0);
    };
    frame(101, 0, current - 2, 0);  // due 2 s ago and more: left out
    frame(102, 1, current, 0);      // due less than a second ago: shown at once
    frame(103, 0, current, 200);
    frame(104, 0, current, 400);
    ASSERT_TRUE(late->DecodeStep());
    ASSERT_TRUE(late->DecodeStep());
    ASSERT_EQ(late->GetDecodedCount(), 2);
    late->m_lastSentSecond = current - 3;
    late->m_shownSincePlaced = true;
    Stream(1)->m_keptTime = true;
    Stream(1)->m_keptTimeAt = Now();
    m_control->Turn();
    EXPECT_EQ(late->GetDecodedCount(), 0);
    EXPECT_EQ(late->m_lastSentSecond, current) << "the key frame's picture went out";
    EXPECT_FALSE(late->IsCatchingUp());
    for (int i = 0; i < 2; ++i)
        late->RunTurn();
    EXPECT_EQ(late->GetRawCount(), 0);
    EXPECT_EQ(late->GetDecodedCount(), 2) << "the frames after the key frame were left out";
}

// At x2 in several tiles only key frames are shown, one a second here. A
// channel whose decoder needs 2.5 s or more for each holds the others at
// most 2 s, then they play on and it falls seconds behind the set's clock.
// Its late key frame is still its group's one picture, shown late: left out
// to catch up, the tile skipped two of them.
TEST_F(PlayControlTest, AtX2ALateChannelShowsEachKeyFrameLate)
{
    for (const uint32_t decodeMs : {2500u, 3500u}) {
        SCOPED_TRACE(decodeMs);
        m_groups.clear();
        m_control->Pause();
        m_control->RemoveEntityAll(nullptr);
        AddChannel(1, {{.start = kT0, .frames = 60}});
        AddChannel(2, {{.start = kT0, .frames = 60}});
        m_control_viewer.layout = 1;
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = 2;
        InsertAll(kT0);
        RunTicks(2);
        m_recorder.Take();
        m_control->Play(kT0, 2, 1, 1);
        const int32_t asked = m_control_viewer.pauses.load();
        CKavPlayData* slow = Stream(2);
        std::vector<Delivered> all;
        for (int i = 0; i < 40'000 && m_control_viewer.pauses.load() == asked; ++i) {
            TickWithSlowDecoder(slow, decodeMs);
            for (const Delivered& d : m_recorder.Take())
                all.push_back(d);
        }
        for (const int32_t tile : {0, 1}) {
            std::vector<uint32_t> seconds;
            for (const Delivered& d : OfTile(all, tile))
                if (d.number % 5 == 0 && (seconds.empty() || seconds.back() != d.second - kT0))
                    seconds.push_back(d.second - kT0);
            // The first, the still handed again, may have gone out before play.
            if (!seconds.empty() && seconds.front() == 0)
                seconds.erase(seconds.begin());
            std::vector<uint32_t> want;
            for (uint32_t s = 1; s < 12; ++s) want.push_back(s);
            EXPECT_EQ(seconds, want) << "key frames shown by tile " << tile;
        }
    }
}

// Fast play both ways with an all-key channel (as MJPEG is) beside one with
// a key frame a second: both tiles are handed the same seconds.
TEST_F(PlayControlTest, AnAllKeyChannelAndAGroupOfPicturesChannelShowTheSameSecondsInFastPlay)
{
    for (const int32_t speed : {8, 16, -8, -16}) {
        SCOPED_TRACE(speed);
        m_groups.clear();
        m_control->Pause();
        m_control->RemoveEntityAll(nullptr);
        AddChannel(1, {{.start = kT0, .frames = 250, .gop = 1}});
        AddChannel(2, {{.start = kT0, .frames = 250, .gop = 5}});
        m_control_viewer.layout = 1;
        m_control_viewer.speed = speed;
        const int32_t forward = speed > 0 ? 1 : 0;
        const uint32_t from = forward ? kT0 : kT0 + 49;
        InsertAll(from, forward);
        RunTicks(2);
        m_recorder.Take();
        m_control->Play(from, std::abs(speed), forward, 1);
        std::vector<uint32_t> seconds[2];
        for (const Delivered& d : RunUntil(30, 20000)) {
            std::vector<uint32_t>& tile = seconds[d.tile];
            if (tile.empty() || tile.back() != d.second - kT0)
                tile.push_back(d.second - kT0);
        }
        // Past the first pictures (a tile keeps only the newest of those
        // handed to it at once), each second one tile shows the other shows.
        for (int t = 0; t < 2; ++t) {
            const std::vector<uint32_t>& mine = seconds[t];
            const std::vector<uint32_t>& other = seconds[1 - t];
            ASSERT_GE(mine.size(), 5u);
            for (size_t i = 2; i + 1 < mine.size(); ++i)
                EXPECT_NE(std::find(other.begin(), other.end(), mine[i]), other.end())
                    << "tile " << t << " shows second " << mine[i] << ", the other not";
        }
    }
}

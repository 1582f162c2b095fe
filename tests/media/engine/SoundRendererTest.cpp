#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "media/engine/CDSAudioRenderer.h"
#include "platform/core/DebugSink.h"

namespace {

using soundtest::WaitFor;

int g_window;

class SoundRendererTest : public testing::Test {
protected:
    // Plays bytes and waits until the feeder has answered every notification
    // that passed (expectWakes in all).
    std::vector<uint8_t> PlayAndFeed(CDSAudioRenderer& r, DWORD bytes, int expectWakes)
    {
        std::vector<uint8_t> played;
        EXPECT_EQ(r.SecondBuffer()->TestPlay(bytes, &played), DS_OK);
        EXPECT_TRUE(WaitFor([&] { return r.WakesAnswered() >= expectWakes; }));
        return played;
    }

    // Moves time on 10 ms a step until the feeder has emptied the queue; the
    // time that took.
    uint64_t StepUntilQueueEmpty(CDSAudioRenderer& r)
    {
        const uint64_t from = m_mode.Clock().NowMs();
        EXPECT_TRUE(WaitFor([&] {
            if (r.QueuedChunks() == 0)
                return true;
            m_mode.Clock().Advance(10);
            return false;
        }));
        return m_mode.Clock().NowMs() - from;
    }

    // Opens the renderer for 8 kHz mono 16-bit sound at full volume.
    static testing::AssertionResult OpenLoud(CDSAudioRenderer& r)
    {
        if (r.Init() != 0)
            return testing::AssertionFailure() << "Init";
        if (r.Open(1, 8000, 16) != 1)
            return testing::AssertionFailure() << "Open";
        if (r.SetVolume(100) != 1)
            return testing::AssertionFailure() << "SetVolume";
        return testing::AssertionSuccess();
    }

    soundtest::CSteppedSoundMode m_mode;
};

TEST_F(SoundRendererTest, SegmentAndBufferSizesFollowTheFormat)
{
    struct Case {
        int rate;
        int segment;
        DWORD buffer;
    } cases[] = {{8000, 1600, 32000}, {8192, 1638, 32760}};
    for (const Case& c : cases) {
        CDSAudioRenderer r(&g_window);
        ASSERT_EQ(r.Init(), 0);
        ASSERT_EQ(r.Open(1, c.rate, 16), 1);
        EXPECT_EQ(r.SegmentSize(), c.segment);
        EXPECT_EQ(r.SecondBuffer()->Size(), c.buffer);
    }
}

TEST_F(SoundRendererTest, FirstNotificationAtByte799)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_EQ(r.Init(), 0);
    ASSERT_EQ(r.Open(1, 8000, 16), 1);
    std::vector<uint8_t> played;
    ASSERT_EQ(r.SecondBuffer()->TestPlay(799, &played), DS_OK);
    EXPECT_EQ(r.WakesAnswered(), 0);
    PlayAndFeed(r, 1, 1);
    EXPECT_EQ(r.SegmentsWritten(), 1);
}

TEST_F(SoundRendererTest, VolumeMapsToHundredthsOfADecibel)
{
    struct Case {
        int volume;
        LONG buffer;
    } cases[] = {{0, -10000}, {50, -1500}, {100, 0}, {1, -2970}, {-5, -10000}, {200, 0}};
    for (const Case& c : cases) {
        CDSAudioRenderer r(&g_window);
        ASSERT_EQ(r.Init(), 0);
        ASSERT_EQ(r.Open(1, 8000, 16), 1);
        EXPECT_EQ(r.SetVolume(c.volume), 1);
        const uint8_t chunk[2] = {1, 0};
        ASSERT_EQ(r.Write(chunk, 2), 0);
        PlayAndFeed(r, 800, 1);
        LONG volume = 1;
        ASSERT_EQ(r.SecondBuffer()->GetVolume(&volume), DS_OK);
        EXPECT_EQ(volume, c.buffer) << c.volume;
        EXPECT_EQ(r.GetVolume(), std::clamp(c.volume, 0, 100));
    }
}

TEST_F(SoundRendererTest, WriteBeforeOpenIsRefusedAndQueuesNothing)
{
    CDSAudioRenderer r(&g_window);
    EXPECT_EQ(r.GetVolume(), 50);
    const uint8_t chunk[4] = {1, 2, 3, 4};
    EXPECT_EQ(r.Write(chunk, 4), 12297);
    ASSERT_EQ(r.Init(), 0);
    EXPECT_EQ(r.Write(chunk, 4), 12297);
    EXPECT_EQ(r.QueuedChunks(), 0u);
    ASSERT_EQ(r.Open(1, 8000, 16), 1);
    EXPECT_EQ(r.Write(nullptr, 4), 0);
    EXPECT_EQ(r.Write(chunk, 0), 0);
    EXPECT_EQ(r.QueuedChunks(), 0u);
    r.Stop();
    EXPECT_EQ(r.Write(chunk, 4), 12297) << "stopped";
}

TEST_F(SoundRendererTest, AChunkLongerThanASegmentPlaysOverTwoSegments)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_TRUE(OpenLoud(r));
    std::vector<uint8_t> chunk(2000);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(i % 251 + 1);
    ASSERT_EQ(r.Write(chunk.data(), int(chunk.size())), 0);

    std::vector<uint8_t> played = PlayAndFeed(r, 800, 1);  // passes 799: segment 1
    auto more = PlayAndFeed(r, 1600, 2);                   // passes 2399: segment 2
    played.insert(played.end(), more.begin(), more.end());
    more = PlayAndFeed(r, 1600, 3);  // passes 3999: segment 3
    played.insert(played.end(), more.begin(), more.end());
    more = PlayAndFeed(r, 800, 3);
    played.insert(played.end(), more.begin(), more.end());
    ASSERT_EQ(played.size(), 4800u);

    std::vector<uint8_t> expected(1600, 0);
    expected.insert(expected.end(), chunk.begin(), chunk.begin() + 1600);
    expected.insert(expected.end(), chunk.begin() + 1600, chunk.end());
    expected.resize(4800, 0);
    EXPECT_EQ(played, expected);
    EXPECT_EQ(r.QueuedChunks(), 0u);
}

TEST_F(SoundRendererTest, ASecondWithoutNotificationEmptiesTheQueue)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_EQ(r.Init(), 0);
    ASSERT_EQ(r.Open(1, 8000, 16), 1);
    const uint8_t chunk[4] = {1, 2, 3, 4};
    ASSERT_EQ(r.Write(chunk, 4), 0);
    ASSERT_EQ(r.Write(chunk, 4), 0);
    platform::CDebugSink::StartCapture();
    // Time moves only by the test's steps, 10 ms at a time, until the feeder
    // gives up waiting; it began its wait after the open.
    EXPECT_GE(StepUntilQueueEmpty(r), 1000u);
    const auto lines = platform::CDebugSink::TakeCaptured();
    platform::CDebugSink::StopCapture();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "[Vidrune3 Err] Audio Wait Timeout. Clear Buffer.\n"),
        lines.end());
}

// A pause restarts the buffer stopped; a stopped buffer sends no notification
// and is no stalled device. Nor is one that has played for less than the
// second the feeder waits: sound queued as play resumes is heard.
TEST_F(SoundRendererTest, AStoppedBufferKeepsItsSoundAndTheSecondCountsFromPlay)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_TRUE(OpenLoud(r));
    r.Restart();
    platform::CDebugSink::StartCapture();
    std::vector<uint8_t> a(800, 0x0A), b(800, 0x0B);
    ASSERT_EQ(r.Write(a.data(), 800), 0);
    // Time moves on only while the feeder waits, so each of its waits ends
    // where the test says.
    auto feederWaits = [&] { return WaitFor([&] { return m_mode.Clock().Waiters() == 1; }); };
    ASSERT_TRUE(feederWaits());
    m_mode.Clock().Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return r.WaitTimeouts() >= 1; }));
    EXPECT_EQ(r.QueuedChunks(), 1u) << "stopped a second";
    ASSERT_TRUE(feederWaits());
    // Play resumes half-way through the next wait.
    m_mode.Clock().Advance(500);
    r.Play();
    ASSERT_EQ(r.Write(b.data(), 800), 0);
    m_mode.Clock().Advance(500);
    ASSERT_TRUE(WaitFor([&] { return r.WaitTimeouts() >= 2; }));
    EXPECT_EQ(r.QueuedChunks(), 2u) << "the wait ended half a second after play";
    std::vector<uint8_t> played;
    for (int wakes = 1; wakes <= 3; ++wakes) {
        auto more = PlayAndFeed(r, wakes == 1 ? 800 : 1600, wakes);
        played.insert(played.end(), more.begin(), more.end());
    }
    std::vector<uint8_t> expected(1600, 0);
    expected.insert(expected.end(), a.begin(), a.end());
    expected.insert(expected.end(), b.begin(), b.end());
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
    const auto lines = platform::CDebugSink::TakeCaptured();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "[Vidrune3 Err] Audio Wait Timeout. Clear Buffer.\n"),
              0);

    // A second of play without a notification still is a stall.
    ASSERT_EQ(r.Write(a.data(), 800), 0);
    EXPECT_GE(StepUntilQueueEmpty(r), 1000u);
    platform::CDebugSink::StopCapture();
}

TEST_F(SoundRendererTest, BadFormatsAreRefusedWithoutACrash)
{
    struct Case {
        int channels, rate, bits;
    } cases[] = {{0, 8000, 16}, {255, 8000, 16}, {1, 0, 16},   {1, 1000000000, 16},
                 {2, 999, 16},  {9, 48000, 16},  {1, 8000, 0}, {-1, -8000, 16}};
    for (const Case& c : cases) {
        CDSAudioRenderer r(&g_window);
        ASSERT_EQ(r.Init(), 0);
        EXPECT_EQ(r.Open(c.channels, c.rate, c.bits), 0) << c.channels << " " << c.rate;
        EXPECT_EQ(r.SecondBuffer(), nullptr);
        const uint8_t chunk[2] = {1, 2};
        EXPECT_EQ(r.Write(chunk, 2), 12297);
        r.Flush();
        r.Play();
        r.Restart();  // the stored format never opened: refused again
        EXPECT_EQ(r.SecondBuffer(), nullptr);
    }
}

TEST_F(SoundRendererTest, RestartReopensTheLastGoodFormat)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_EQ(r.Init(), 0);
    ASSERT_EQ(r.Open(2, 16000, 16), 1);
    ASSERT_EQ(r.Open(0, 16000, 16), 0);
    r.Restart();
    ASSERT_NE(r.SecondBuffer(), nullptr);
    EXPECT_EQ(r.SegmentSize(), 6400);
    const uint8_t chunk[4] = {1, 2, 3, 4};
    EXPECT_EQ(r.Write(chunk, 4), 0) << "running again";
}

TEST_F(SoundRendererTest, MuteHoldsAcrossTheFeedersSegments)
{
    CDSAudioRenderer r(&g_window);
    EXPECT_EQ(r.Mute(1), 0) << "no buffer to silence yet";
    ASSERT_EQ(r.Init(), 0);
    ASSERT_EQ(r.Open(1, 8000, 16), 1);
    ASSERT_EQ(r.SetVolume(80), 1);
    EXPECT_EQ(r.Mute(1), 1);
    std::vector<uint8_t> chunk(3200, 0x40);
    ASSERT_EQ(r.Write(chunk.data(), int(chunk.size())), 0);
    std::vector<uint8_t> played = PlayAndFeed(r, 800, 1);
    for (int segments : {2, 3}) {
        auto more = PlayAndFeed(r, 1600, segments);
        played.insert(played.end(), more.begin(), more.end());
    }
    LONG volume = 0;
    ASSERT_EQ(r.SecondBuffer()->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -10000);
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](uint8_t b) { return b == 0; }));

    EXPECT_EQ(r.Mute(0), 1);
    ASSERT_EQ(r.Write(chunk.data(), 2), 0);
    PlayAndFeed(r, 1600, 4);
    ASSERT_EQ(r.SecondBuffer()->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, CDSAudioRenderer::BufferVolume(80));
}

TEST_F(SoundRendererTest, AFeederWokenLateLosesNoSound)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_TRUE(OpenLoud(r));
    std::vector<uint8_t> a(1600, 0x0A), b(1600, 0x0B);
    ASSERT_EQ(r.Write(a.data(), 1600), 0);
    ASSERT_EQ(r.Write(b.data(), 1600), 0);
    // The notification at 799 is answered only once the cursor is in segment 1.
    std::vector<uint8_t> played = PlayAndFeed(r, 1700, 1);
    // The one in segment 1 finds the cursor in the same segment as before.
    for (DWORD bytes : {700u, 1600u, 1600u, 1600u}) {
        auto more = PlayAndFeed(r, bytes, r.WakesAnswered() + 1);
        played.insert(played.end(), more.begin(), more.end());
    }
    std::vector<uint8_t> expected(3200, 0);  // segments 0 and 1 were never written
    expected.insert(expected.end(), a.begin(), a.end());
    expected.insert(expected.end(), b.begin(), b.end());
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
}

TEST_F(SoundRendererTest, SoundTheDeviceTookBeforeItsWriteIsCountedAndNotPlayedALapLater)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_TRUE(OpenLoud(r));
    std::vector<uint8_t> a(1600, 0x0A);
    ASSERT_EQ(r.Write(a.data(), 1600), 0);
    // Woken at 799, the feeder writes segment 1 (from 1600); the device takes
    // up to 2000 before the write lands, so 400 bytes of it go unheard.
    r.SecondBuffer()->SetTestUnlockHook(
        [&] { EXPECT_EQ(r.SecondBuffer()->TestPlay(1200, nullptr), DS_OK); });
    std::vector<uint8_t> played = PlayAndFeed(r, 800, 1);
    auto more = PlayAndFeed(r, 1200, 2);
    played.insert(played.end(), more.begin(), more.end());
    // A lap in one go: nothing written meanwhile.
    more = PlayAndFeed(r, 32000, 3);
    played.insert(played.end(), more.begin(), more.end());
    EXPECT_EQ(std::count(played.begin(), played.end(), 0x0A), 1200);
    EXPECT_EQ(r.DroppedBytes(), 400u);
}

TEST_F(SoundRendererTest, AFlushLeavesNoSoundTakenBeforeIt)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_TRUE(OpenLoud(r));
    std::vector<uint8_t> before(1600, 0x0A);
    ASSERT_EQ(r.Write(before.data(), 1600), 0);
    // The feeder, woken at 799, is held as it reads the cursor.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    r.SecondBuffer()->SetTestPositionHook([&] {
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    ASSERT_EQ(r.SecondBuffer()->TestPlay(800, nullptr), DS_OK);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }));
    }
    std::atomic<bool> flushed{false};
    std::thread flusher([&] {
        r.Flush();
        flushed = true;
    });
    // A flush that does not wait for the feeder is over by now; one that
    // waits is not (either way the sound is checked below).
    for (int i = 0; i < 200 && !flushed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    flusher.join();
    ASSERT_TRUE(WaitFor([&] { return r.WakesAnswered() >= 1; }));
    std::vector<uint8_t> played;
    for (int wakes = 2; wakes <= 4; ++wakes) {
        auto more = PlayAndFeed(r, 1600, wakes);
        played.insert(played.end(), more.begin(), more.end());
    }
    EXPECT_EQ(std::count(played.begin(), played.end(), 0x0A), 0)
        << "sound queued before the flush was heard after it";
    EXPECT_EQ(r.DroppedBytes(), 1600u) << "the flushed sound is counted";
}

TEST_F(SoundRendererTest, AfterALateWakeSoundIsWrittenOneSegmentAheadAgain)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_TRUE(OpenLoud(r));
    // The notification at 799 is answered only once the cursor is in segment
    // 1; those at 2399 and 3999 on time.
    PlayAndFeed(r, 1700, 1);
    PlayAndFeed(r, 700, 2);
    PlayAndFeed(r, 1600, 3);
    // Queued with the cursor at 4000 (segment 2): written at the next
    // notification (5599) into segment 3's successor, heard from 6400, as
    // before the late wake; not one segment later for good.
    std::vector<uint8_t> c(1600, 0x0C);
    ASSERT_EQ(r.Write(c.data(), 1600), 0);
    std::vector<uint8_t> played;
    for (int i = 0; i < 4; ++i) {
        auto more = PlayAndFeed(r, 1600, r.WakesAnswered() + 1);
        played.insert(played.end(), more.begin(), more.end());
    }
    std::vector<uint8_t> expected(2400, 0);
    expected.insert(expected.end(), c.begin(), c.end());
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
}

}  // namespace

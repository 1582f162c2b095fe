// The pipeline's threads sleep between turns until their producer wakes them.
// The clock is held still here, so a time-out can never stand in for a
// missing wake-up: each step only happens if the right event was set.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "support/WaitFor.h"
#include "playback/CBufferManager.h"
#include "playback/CKavPlayData.h"
#include "playback/CMediaStream.h"
#include "platform/core/WinTime.h"

namespace {

// A stop must wake the sleeping thread and see it end.
template <typename Worker>
void ExpectStopsPromptly(Worker& worker)
{
    worker.Stop(10000);
    EXPECT_FALSE(worker.HasThread());
}

class WorkerWakeTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        m_clock.SetAutoAdvance(false);
    }

    CTempFolder m_folder;
};

TEST_F(WorkerWakeTest, TheDecodeThreadWakesForRawFramesAndForRoomInItsDecodedQueue)
{
    auto group = MakeGroup(m_folder, {.framesPerFile = 20}, 1);
    CKavPlayData stream(group.get(), &m_viewer, 1);
    // Once its pictures are taken and no raw frame is left the thread
    // sleeps; give it a moment to get there.
    stream.Buffer(kDecodedQueueLimit);
    ASSERT_TRUE(WaitFor([&] { return stream.GetDecodedCount() == kDecodedQueueLimit; }));
    while (stream.PopDecoded()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(stream.GetDecodedCount(), 0);
    stream.Buffer(10);
    ASSERT_TRUE(WaitFor([&] { return stream.GetDecodedCount() == kDecodedQueueLimit; }));
    EXPECT_EQ(stream.GetRawCount(), 10 - kDecodedQueueLimit);
    // Taking one picture makes room: the thread decodes the next at once.
    stream.PopDecoded();
    ASSERT_TRUE(WaitFor([&] { return stream.GetDecodedCount() == kDecodedQueueLimit; }));
    EXPECT_EQ(stream.GetRawCount(), 10 - kDecodedQueueLimit - 1);
    ExpectStopsPromptly(stream);
}

TEST_F(WorkerWakeTest, TheRenderWorkerWakesForEachPushedFrame)
{
    CMediaStream media(&m_viewer);
    media.SetTile(0);
    for (uint8_t n = 1; n <= 3; ++n) {
        auto f = MakeFrame(n, 1, 100 + n, 0, 16, 8);
        for (int i = 0; i < 3; ++i)
            f->AttachPlane(i, ByteBuffer(new uint8_t[16 * 8]()), i == 0 ? 16 : 8);
        media.PushFrame(std::move(f), 0);
        ASSERT_TRUE(WaitFor([&] { return m_display.RenderedCount() == n; })) << int(n);
    }
    ExpectStopsPromptly(*media.GetRenderer());
}

TEST_F(WorkerWakeTest, ReadingAheadResumesWhenAQueueRunsHalfEmpty)
{
    auto group = MakeGroup(m_folder, {.framesPerFile = 200}, 1);
    // The stream's own thread stays off: the test takes its frames.
    CKavPlayData stream(group.get(), &m_viewer, 1, true);
    CFakePlayControl control;
    control.map[1] = &stream;
    CBufferManager manager(&control);
    // Activated before its thread starts, the manager reads with the wake
    // still pending: once the queue is full, its first sleep ends at once
    // and the second is a real one.
    manager.SetActive(1);
    ASSERT_TRUE(manager.Start());
    // Reading stops once the queue is past the limit: the last call of ten
    // starts at the limit.
    const int32_t full = kRawQueueLimit + 10;
    ASSERT_TRUE(WaitFor([&] { return stream.GetRawCount() == full && manager.GetSleepCount() >= 2; }));
    // Taking frames while more than half remain leaves the reader asleep;
    // the frame that leaves half the limit wakes it for a burst. The count is
    // fixed beforehand: the woken reader refills while the pops go on, and a
    // loop that re-read the count would chase it to the end of the set.
    const int32_t toHalf = full - kRawQueueLimit / 2;
    for (int32_t i = 0; i < toHalf - 1; ++i)
        stream.PopRaw();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stream.GetRawCount(), kRawQueueLimit / 2 + 1) << "the reader woke above half the limit";
    stream.PopRaw();
    ASSERT_TRUE(WaitFor([&] { return stream.GetRawCount() == full; }));
    ExpectStopsPromptly(manager);
}

TEST_F(WorkerWakeTest, AtTheEndOfTheDataTheReaderSleepsUntilACommandMovesIt)
{
    const std::string kAtEnd = "LAST FREAME";
    auto group = MakeGroup(m_folder, {.framesPerFile = 20}, 1);
    CKavPlayData stream(group.get(), &m_viewer, 1, true);
    CFakePlayControl control;
    control.map[1] = &stream;
    CBufferManager manager(&control);
    int atEnd = 0;
    const auto countAtEnd = [&] {
        for (const std::string& line : platform::CDebugSink::TakeCaptured())
            atEnd += line.find(kAtEnd) != std::string::npos ? 1 : 0;
        return atEnd;
    };
    platform::CDebugSink::TakeCaptured();
    // Activated before its thread starts (see above): the pass that reads the
    // 20 frames meets the end of the file in its last four calls of ten, the
    // next pass in all six, and the one after the sleep that ends at once in
    // all six again; then the thread rests.
    manager.SetActive(1);
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WaitFor([&] { return stream.GetRawCount() == 20 && manager.GetSleepCount() >= 2; }));
    EXPECT_EQ(countAtEnd(), 16);
    const int settled = countAtEnd();
    // Paused there: time passes, nothing is read, nothing is asked of the file.
    for (int i = 0; i < 40; ++i) {
        m_clock.Advance(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(countAtEnd(), settled) << "the reader kept waking at the end of the data";
    // A command that moves the reader resumes the manager, which reads again.
    m_clock.SetAutoAdvance(true);
    manager.Pause();
    stream.ClearQueues();
    group->SeekToTime(1'700'000'000, 0, 0);
    manager.Resume();
    EXPECT_TRUE(WaitFor([&] { return stream.GetRawCount() == 20; }));
    ExpectStopsPromptly(manager);
}

}  // namespace

// The media stream's queue rules and the render worker's hand-over, one turn
// at a time with the manual clock, the fake engine and the recording tile.
#include <gtest/gtest.h>

#include <cstring>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "playback/CMediaStream.h"

namespace {

class MediaStreamTest : public PipelineTest {
protected:
    // A decoded-looking frame: planes attached (Y filled with the number).
    static std::unique_ptr<CMediaFrame> Picture(uint8_t n, uint8_t kind, uint32_t second,
                                                int32_t w = 64, int32_t h = 48)
    {
        // The default 64 by 48 picture gets 3072 luma bytes and two chroma planes of 768 bytes
        // with a stride of 32. The divisions round down, so sizes should be even; a width of 0
        // gives empty buffers, which is still valid.
        auto f = MakeFrame(n, kind, second, 0, w, h);
        ByteBuffer y(new uint8_t[size_t(w * h)]);
        std::memset(y.get(), n, size_t(w * h));
        f->AttachPlane(0, std::move(y), w);
        for (int i = 1; i < 3; ++i) {
            ByteBuffer c(new uint8_t[size_t(w * h / 4)]);
            std::memset(c.get(), 128, size_t(w * h / 4));
            f->AttachPlane(i, std::move(c), w / 2);
        }
        f->SetPictureValue(0);
        return f;
    }

    // A member of the derived fixture, so it is destroyed before m_viewer, to which it holds a
    // pointer from construction.
    CMediaStream m_stream{&m_viewer, true};
};

TEST_F(MediaStreamTest, FramesWithABadDigestAreDroppedAndPauseOnlyWithTheCheckOn)
{
    for (int check : {0, 1}) {
        SCOPED_TRACE(check);
        m_viewer.watermark = check;
        auto bad = MakeFrame(1, 1, 100, 0);
        bad->GetInfo().digest[3] ^= 1;
        EXPECT_EQ(m_stream.PushFrame(std::move(bad), 0), 0);
        EXPECT_EQ(m_stream.GetQueueCount(), 0);
        EXPECT_TRUE(Logged("Forged Media"));
    }
    EXPECT_EQ(m_viewer.pauses, 1);
    ASSERT_EQ(m_viewer.forgedNotices.size(), 1u);
    EXPECT_EQ(m_viewer.forgedNotices[0], 5);
    // PushFrame answers with the queue length after the call, so 1 means this frame was taken and
    // the forged ones left nothing behind; a null frame gets -1.
    EXPECT_EQ(m_stream.PushFrame(MakeFrame(2, 1, 100, 0), 0), 1);
    EXPECT_EQ(m_stream.PushFrame(nullptr, 0), -1);
}

TEST_F(MediaStreamTest, TheThirtyFirstFrameEntersSkipModeAndAKeyFrameLeavesIt)
{
    for (int i = 0; i < 30; ++i)
        m_stream.PushFrame(MakeFrame(uint8_t(i), i == 0 ? 1 : 0, 100, 0), 0);
    EXPECT_EQ(m_stream.GetSkipMode(), 0);
    EXPECT_EQ(m_stream.PushFrame(MakeFrame(30, 0, 100, 0), 0), 31);
    EXPECT_EQ(m_stream.GetSkipMode(), 1);
    EXPECT_TRUE(Logged("SkipMode Enable"));
    // Popping takes the queue from 31 to 26 but does not end skip mode: the next plain frame is
    // refused and the length stays 26, while the forced one makes it 27 and the key frame 28.
    for (int i = 0; i < 5; ++i)
        m_stream.PopFrame();
    EXPECT_EQ(m_stream.PushFrame(MakeFrame(31, 0, 100, 0), 0), 26);  // refused
    EXPECT_EQ(m_stream.GetQueueCount(), 26);
    auto forced = MakeFrame(32, 0, 100, 0);
    forced->SetForced(1);
    EXPECT_EQ(m_stream.PushFrame(std::move(forced), 0), 27);
    EXPECT_EQ(m_stream.PushFrame(MakeFrame(33, 1, 100, 0), 0), 28);
    EXPECT_EQ(m_stream.GetSkipMode(), 0);
}

// MJPEG has key frames only, so skip mode lets one in ten through; the
// forced frames at the end of the data go through all the same.
TEST_F(MediaStreamTest, SkipModeLetsEveryTenthMjpegFrameAndEveryForcedOneThrough)
{
    m_viewer.layout = 2;  // a key frame does not end skip mode there
    for (int i = 0; i < 31; ++i)
        m_stream.PushFrame(MakeFrame(uint8_t(i), 1, 100, 0, 64, 48, codec::MJPEG), 0);
    ASSERT_EQ(m_stream.GetSkipMode(), 1);
    int taken = 0;
    // A refused frame leaves the answer at 31 + taken, so the comparison is false; a taken one
    // answers one more and is counted. Twenty frames at one in ten give 2.
    for (int i = 0; i < 20; ++i)
        taken += m_stream.PushFrame(MakeFrame(uint8_t(40 + i), 1, 101, 0, 64, 48, codec::MJPEG_A),
                                    0) > 31 + taken;
    EXPECT_EQ(taken, 2);
    for (int i = 0; i < 3; ++i) {
        auto forced = MakeFrame(uint8_t(70 + i), 1, 102, 0, 64, 48, codec::MJPEG);
        forced->SetForced(1);
        // From 33 queued frames the answers are 34, 35 and 36, so no forced frame has to wait for
        // a tenth place.
        EXPECT_EQ(m_stream.PushFrame(std::move(forced), 0), 31 + taken + i + 1) << i;
    }
}

TEST_F(MediaStreamTest, AFullQueueRefusesDroppableFramesButTakesForcedOnes)
{
    for (int i = 0; i < 31; ++i)
        m_stream.PushFrame(MakeFrame(uint8_t(i), 1, 100, 0), 0);
    // The answer stays at 31, so this frame was refused although it is a key frame; being forced
    // is what takes the next one to 32.
    EXPECT_EQ(m_stream.PushFrame(MakeFrame(40, 1, 100, 0), 1), 31);
    EXPECT_TRUE(Logged("All Frame Skip!!"));
    auto forced = MakeFrame(41, 1, 100, 0);
    forced->SetForced(1);
    EXPECT_EQ(m_stream.PushFrame(std::move(forced), 1), 32);
}

TEST_F(MediaStreamTest, AtFastSpeedsOnlyTheNewestFrameSurvivesUpToAForcedOne)
{
    m_viewer.speed = 4;
    for (uint8_t i = 1; i < 6; ++i)
        m_stream.PushFrame(MakeFrame(i, 1, 100, 0), 0);
    EXPECT_EQ(m_stream.GetQueueCount(), 1);
    auto forced = MakeFrame(6, 1, 100, 0);
    forced->SetForced(1);
    m_stream.PushFrame(std::move(forced), 0);
    m_stream.PushFrame(MakeFrame(7, 1, 100, 0), 0);
    m_stream.PushFrame(MakeFrame(8, 1, 100, 0), 0);
    // Trimming stops at the forced frame, which keeps what follows it too.
    std::vector<uint8_t> left;
    while (auto f = m_stream.PopFrame())
        left.push_back(f->GetPayload()[0]);
    EXPECT_EQ(left, (std::vector<uint8_t>{6, 7, 8}));
    // Speed is still 4, yet with slow set nothing is trimmed: the loop above emptied the queue,
    // and all five new frames stay.
    m_viewer.slow = 1;
    for (uint8_t i = 2; i < 7; ++i)
        m_stream.PushFrame(MakeFrame(i, 1, 100, 0), 0);
    EXPECT_EQ(m_stream.GetQueueCount(), 5);
}

TEST_F(MediaStreamTest, TheRenderWorkerHandsPlanarPicturesToItsTile)
{
    m_stream.SetTile(3);
    m_viewer.selectedTile = 3;
    m_stream.PushFrame(Picture(9, 1, 1234), 0);
    CChannelRenderer& worker = *m_stream.GetRenderer();
    EXPECT_TRUE(worker.IsThreadRunning());
    worker.RunTurn();
    ASSERT_EQ(m_display.rendered.size(), 1u);
    const RenderedPicture& r = m_display.rendered[0];
    EXPECT_EQ(r.tile, 3);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 48);
    EXPECT_EQ(r.format, kPictureFormatPlanar);
    EXPECT_EQ(r.frameTime1, 1234);
    EXPECT_EQ(r.firstByte, 9);
    EXPECT_EQ(m_viewer.zoomPushes, 1);
    // The last picture stays for snapshots, as a deep copy.
    VideoPictureCopy copy = worker.GetPicture();
    ASSERT_NE(copy, nullptr);
    // Index 3071 is the last luma byte and 767 the last of the chroma plane, so a copy cut short
    // would show here.
    EXPECT_EQ(copy->planes[0][64 * 48 - 1], 9);
    EXPECT_EQ(copy->planes[2][32 * 24 - 1], 128);
    m_stream.ClearQueueAndTile();
    EXPECT_EQ(worker.GetPicture(), nullptr);
    EXPECT_EQ(m_display.calls, (std::vector<std::string>{"text:3", "clear:3", "aspect0:3"}));
}

TEST_F(MediaStreamTest, FramesForNoTileOrWithoutSizeAreFreedUndrawn)
{
    // No tile has been set for this frame; the second one has a tile but a width of 0. Both must
    // still leave the queue.
    m_stream.PushFrame(Picture(1, 1, 100), 0);
    m_stream.GetRenderer()->RunTurn();
    m_stream.SetTile(0);
    m_stream.PushFrame(Picture(2, 1, 100, 0, 48), 0);
    m_stream.GetRenderer()->RunTurn();
    EXPECT_EQ(m_stream.GetQueueCount(), 0);
    EXPECT_TRUE(m_display.rendered.empty());
}

TEST_F(MediaStreamTest, WithFramesWaitingAtMostOneDrawPerThirtyMilliseconds)
{
    m_stream.SetTile(0);
    for (uint8_t i = 0; i < 4; ++i)
        m_stream.PushFrame(Picture(i, 1, 100 + i), 0);
    CChannelRenderer& worker = *m_stream.GetRenderer();
    // Each turn takes a frame even when it draws none: 0 goes with three waiting, 1 with two, and
    // 2 is drawn with one left.
    for (int i = 0; i < 3; ++i)
        worker.RunTurn();  // drawn only once fewer than two wait: frame 2
    for (uint8_t i = 4; i < 7; ++i)
        m_stream.PushFrame(Picture(i, 1, 100 + i), 0);
    worker.RunTurn();  // frame 3: three wait, 1 ms after the last draw
    m_clock.Advance(30);
    worker.RunTurn();  // frame 4: two wait, but 30 ms passed
    worker.RunTurn();  // frame 5: one waits
    std::vector<uint8_t> drawn;
    for (const RenderedPicture& r : m_display.rendered)
        drawn.push_back(r.firstByte);
    EXPECT_EQ(drawn, (std::vector<uint8_t>{2, 4, 5}));
}

TEST_F(MediaStreamTest, ARefusedPlanarUploadSwitchesEveryWorkerToBgra)
{
    m_display.planarAnswer = kRenderPlanarRefused;
    m_stream.SetTile(0);
    m_stream.PushFrame(Picture(7, 1, 100), 0);
    m_stream.GetRenderer()->RunTurn();
    EXPECT_TRUE(CChannelRenderer::GetConvertToBgra());
    // The refused planar attempt is not recorded, so the single entry is the second try with the
    // converted picture.
    ASSERT_EQ(m_display.rendered.size(), 1u);
    EXPECT_EQ(m_display.rendered[0].format, kPictureFormatBgra);
    // For the packed picture this field carries the size of the whole image, 12288 bytes, not the
    // 256 bytes of one row.
    EXPECT_EQ(m_display.rendered[0].firstStride, 64 * 48 * 4);
    EXPECT_EQ(m_display.rendered[0].firstByte, 7);
    // Taken only after the turn: the fake converter locks this same non-recursive mutex, so
    // holding it earlier would block the conversion.
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    ASSERT_EQ(FakeEngine().converts.size(), 1u);
    EXPECT_EQ(FakeEngine().converts[0].destFormat, 28);
    EXPECT_FALSE(FakeEngine().converts[0].crop);
}

TEST_F(MediaStreamTest, DeinterlacingWorksOnTheLumaBeforeDrawing)
{
    m_stream.SetTile(0);
    m_stream.SetDeinterlace(1);
    auto f = Picture(0, 1, 100, 16, 8);
    int32_t stride = 0;
    // Detaching gives the test ownership of the plane, so it can write the rows and move the
    // buffer back with the same 16-byte stride.
    ByteBuffer y = f->DetachPlane(0, &stride);
    for (int r = 0; r < 8; ++r)
        std::memset(y.get() + r * 16, (r % 2) ? 201 : 0, 16);
    f->AttachPlane(0, std::move(y), 16);
    m_stream.PushFrame(std::move(f), 0);
    m_stream.GetRenderer()->RunTurn();
    VideoPictureCopy copy = m_stream.GetRenderer()->GetPicture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->planes[0][0], 0);
    // Row 2 started at 0 like the other even rows and comes out close to its neighbours' 201,
    // while row 0 and odd row 3 keep their values.
    EXPECT_EQ(copy->planes[0][2 * 16], 200);
    EXPECT_EQ(copy->planes[0][3 * 16], 201);
}

}  // namespace

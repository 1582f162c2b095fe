// Decode sessions on the fake driver: pictures out of pushed packets, the
// "no picture yet" answers, size changes, and the callbacks' failure paths.
#include <string>
#include <thread>

#include "GpuvidTestSupport.h"

using namespace gpuvidtest;

namespace {

// 600 x 360 maps with a wider pitch (640), so pitch handling shows.
constexpr int kWidth = 600;
constexpr int kHeight = 360;

// Each test starts with one H.264 session that has been given no packets. TearDown releases
// whatever m_session holds, so a test that replaces the session must release the old one first.
class DecodeSessionTest : public FakeDriverTest {
protected:
    void SetUp() override
    {
        FakeDriverTest::SetUp();
        m_session = Create(kH264, kWidth, kHeight);
        ASSERT_NE(m_session, nullptr);
    }
    void TearDown() override
    {
        NVIDIA_DEC_Release(m_session);
        ExpectNoDriverObjects();
        EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    }
    // The packet is a key frame whatever the flag says; the flag is only what the caller tells the
    // session. Passing 0 pushes a key frame that is not marked as one.
    int PushKey(uint8_t fill, int flag = 1)
    {
        return Push(m_session, true, fill, kWidth, kHeight, flag);
    }
    // Inter frames are pushed with no size and are never marked as key frames.
    int PushInter(uint8_t fill) { return Push(m_session, false, fill, 0, 0, 0); }

    void* m_session = nullptr;
};

TEST_F(DecodeSessionTest, TheFirstKeyFrameGivesItsPictureAtOnce)
{
    // 600 is the answer for "no picture yet" and only happens to equal kWidth; fetches at 320 x
    // 240 and 1280 x 720 give it too.
    EXPECT_EQ(FetchAndCheck(m_session, 0, kWidth, kHeight), 600);
    EXPECT_EQ(PushInter(5), 0);  // nothing to decode before a key frame
    EXPECT_EQ(FetchAndCheck(m_session, 0, kWidth, kHeight), 600);
    EXPECT_EQ(PushKey(10), 0);
    EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 10, kWidth, kHeight), 0);
}

TEST_F(DecodeSessionTest, LaterPicturesComeOutTwoFramesBehind)
{
    // The marked key frame shows picture 10 at once. After frame 11 the answer is still 10, frame
    // 12 brings out 10 again in normal order, and from then on each frame n shows n - 2: frame 13
    // gives 11, frame 16 gives 14.
    ASSERT_EQ(PushKey(10), 0);
    ASSERT_EQ(PushInter(11), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 10, kWidth, kHeight), 0);
    // Frames 11 to 16 cycle through all four decode surfaces.
    for (int fill = 12; fill <= 16; ++fill) {
        ASSERT_EQ(PushInter(uint8_t(fill)), 0);
        EXPECT_EQ(FetchAndCheck(m_session, fill == 12 ? 10 : fill - 2, kWidth, kHeight), 0)
            << "after frame " << fill;
    }
    EXPECT_EQ(FakeNv_CallCount("cuMemAllocHost_v2"), 1);  // the buffer is kept
}

TEST_F(DecodeSessionTest, NoPictureUntilAPushMarkedAsKeyFrame)
{
    // Five frames are enough to get past the two-frame delay, so it is the missing mark, not the
    // delay, that holds the pictures back.
    ASSERT_EQ(PushKey(10, 0), 0);
    for (uint8_t fill = 11; fill < 15; ++fill) ASSERT_EQ(PushInter(fill), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 0, kWidth, kHeight), 600);
    ASSERT_EQ(PushKey(20), 0);  // its end-of-stream flush shows every picture
    EXPECT_EQ(FetchAndCheck(m_session, 20, kWidth, kHeight), 0);
}

TEST_F(DecodeSessionTest, ANewSizeWaitsForAPictureOfThatSize)
{
    ASSERT_EQ(PushKey(10), 0);
    ASSERT_EQ(FetchAndCheck(m_session, 10, kWidth, kHeight), 0);
    // The fetch itself asks for the new size. The session remembers it and answers 600, and asking
    // again does not help: only pushed packets lead to a picture of that size.
    EXPECT_EQ(FetchAndCheck(m_session, 0, 320, 240), 600);
    EXPECT_EQ(FetchAndCheck(m_session, 0, 320, 240), 600);
    ASSERT_EQ(PushInter(11), 0);  // the decoder is made again at 320 x 240
    EXPECT_EQ(FetchAndCheck(m_session, 0, 320, 240), 600);
    ASSERT_EQ(PushKey(30), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 30, 320, 240), 0);

    CUVIDDECODECREATEINFO info{};
    FakeNv_LastDecoderInfo(&info);
    // A target smaller than the 600 x 360 stream is cut out, not scaled: the display area is 320 x
    // 240 like the target. A larger target keeps the whole stream as its display area.
    EXPECT_EQ(info.ulTargetWidth, 320u);
    EXPECT_EQ(info.ulTargetHeight, 240u);
    EXPECT_EQ(info.display_area.right, 320);
    EXPECT_EQ(info.display_area.bottom, 240);
}

TEST_F(DecodeSessionTest, ATargetLargerThanTheStreamScalesTheWholePicture)
{
    ASSERT_EQ(PushKey(10), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 0, 1280, 720), 600);
    ASSERT_EQ(PushKey(40), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 40, 1280, 720), 0);

    CUVIDDECODECREATEINFO info{};
    FakeNv_LastDecoderInfo(&info);
    // The decoder keeps the stream's own size and reads all of it, so 600 x 360 is stretched to
    // 1280 x 720.
    EXPECT_EQ(info.ulWidth, unsigned(kWidth));
    EXPECT_EQ(info.display_area.right, kWidth);
    EXPECT_EQ(info.display_area.bottom, kHeight);
}

TEST_F(DecodeSessionTest, ADecoderThatFailedToBeMadeIsMadeAtTheNextPicture)
{
    FakeNv_FailCall("cuvidCreateDecoder", 2, 0, 1);
    testing::internal::CaptureStdout();
    // The driver's code 2 is seen only in the printed lines. The failure happens in a callback,
    // which makes the parse call fail with 999, and that is what the push returns.
    EXPECT_EQ(PushKey(10), CUDA_ERROR_UNKNOWN);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: cuvidCreateDecoder failed (2)\n"
              "ERROR: CreateDecoder failed (2)\n"
              "ERROR: cuvidParseVideoData failed (999)\n");
    EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 0, kWidth, kHeight), 600);
    // The failure was set for one call only, so this push succeeds if the session tries to make
    // the decoder again and does not hold on to the failed attempt.
    EXPECT_EQ(PushKey(11), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 11, kWidth, kHeight), 0);
}

TEST_F(DecodeSessionTest, AParseErrorIsReturnedWithTheContextStackRestored)
{
    FakeNv_FailCall("cuvidParseVideoData", 7, 0, 1);
    testing::internal::CaptureStdout();
    // Here the parse call itself fails, so its own code 7 comes back unchanged, unlike the 999
    // that follows a failed callback.
    EXPECT_EQ(PushKey(10), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: cuvidParseVideoData failed (7)\n");
    EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    EXPECT_EQ(PushKey(10), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 10, kWidth, kHeight), 0);
}

// A picture whose buffer could not be made or filled is not offered.
TEST_F(DecodeSessionTest, AFailedCopyLeavesNoPicture)
{
    for (const char* call : {"cuMemAllocHost_v2", "cuMemcpyDtoHAsync_v2"}) {
        SCOPED_TRACE(call);
        FakeNv_FailCall(call, 2, 0, 1);
        testing::internal::CaptureStdout();
        // The picture of a marked key frame is copied during the flush that follows the packet, so
        // the push has already succeeded when the copy fails. Both calls end in the same printed
        // 999.
        EXPECT_EQ(PushKey(10), 0);  // the flush failure is only printed
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: cuvidParseVideoData failed (dummy) (999)\n");
        EXPECT_EQ(FetchAndCheck(m_session, 0, kWidth, kHeight), 600);
        ASSERT_EQ(PushInter(11), 0);
        // Frame 12 brings out picture 10 a second time, two frames behind, and this time the copy
        // works. The failed attempt must therefore leave the session able to make or fill its
        // buffer.
        ASSERT_EQ(PushInter(12), 0);
        EXPECT_EQ(FetchAndCheck(m_session, 10, kWidth, kHeight), 0);
        // Start again from a fresh session for the next call.
        NVIDIA_DEC_Release(m_session);
        // The old session now offers picture 10, so the next case could not see the 600 it
        // expects. TearDown releases the last session made here.
        m_session = Create(kH264, kWidth, kHeight);
        ASSERT_NE(m_session, nullptr);
    }
}

TEST_F(DecodeSessionTest, APictureIsNotCopiedWhileAnotherThreadHoldsTheSessionLock)
{
    ASSERT_EQ(PushKey(10), 0);
    ASSERT_EQ(PushInter(11), 0);
    ASSERT_EQ(NVIDIA_DEC_Lock(m_session), 0);
    // A second thread is needed because the session lock is recursive and would let its owner
    // through. The copy must skip and not wait for the lock: this thread holds it while joining
    // the pusher, so waiting would never end.
    std::thread pusher([this] {
        EXPECT_EQ(PushInter(12), 0);  // shows picture 10: skipped
        EXPECT_EQ(PushInter(13), 0);  // shows picture 11: skipped
    });
    pusher.join();
    // The held picture is still 10, from the flush of the first push. Picture 11 was skipped and
    // does not come back later: the next one fetched is 12.
    EXPECT_EQ(FetchAndCheck(m_session, 10, kWidth, kHeight), 0);
    ASSERT_EQ(NVIDIA_DEC_UnLock(m_session), 0);
    // The pushing thread's own lock does not keep its copies out.
    ASSERT_EQ(NVIDIA_DEC_Lock(m_session), 0);
    // Frame 14 shows picture 12, and the copy goes through because the pushing thread is the owner
    // of the lock.
    ASSERT_EQ(PushInter(14), 0);
    EXPECT_EQ(FetchAndCheck(m_session, 12, kWidth, kHeight), 0);
    ASSERT_EQ(NVIDIA_DEC_UnLock(m_session), 0);
}

TEST_F(DecodeSessionTest, CallsWithoutASessionOrWithBadArguments)
{
    unsigned char* planes[2] = {};
    int pitches[2] = {};
    const std::vector<unsigned char> packet = fakenv::MakePacket(true, 1, kWidth, kHeight);
    EXPECT_EQ(NVIDIA_DEC_PushVideo(nullptr, packet.data(), int(packet.size()), 1), -1);
    EXPECT_EQ(NVIDIA_DEC_GetVideo(nullptr, planes, pitches, nullptr, kWidth, kHeight), -1);
    EXPECT_EQ(NVIDIA_DEC_Lock(nullptr), -1);
    EXPECT_EQ(NVIDIA_DEC_UnLock(nullptr), -1);
    EXPECT_EQ(NVIDIA_DEC_GetVideoD3D(nullptr), -1);
    EXPECT_EQ(NVIDIA_DEC_GetVideoD3D(m_session), 0);
    // The two texture calls take no session and answer 0, while the calls above that need one
    // answer -1 for null.
    EXPECT_EQ(NVIDIA_DEC_GetVideoTexture(), 0);
    EXPECT_EQ(NVIDIA_DEC_ReleaseVideoTexture(), 0);
    NVIDIA_DEC_Release(nullptr);

    EXPECT_EQ(NVIDIA_DEC_PushVideo(m_session, nullptr, 8, 1), -1);
    EXPECT_EQ(NVIDIA_DEC_PushVideo(m_session, packet.data(), -1, 1), -1);
    EXPECT_EQ(NVIDIA_DEC_Lock(m_session), 0);
    EXPECT_EQ(NVIDIA_DEC_Lock(m_session), 0);  // recursive
    EXPECT_EQ(NVIDIA_DEC_UnLock(m_session), 0);
    EXPECT_EQ(NVIDIA_DEC_UnLock(m_session), 0);
    // With a picture ready, the two -1 answers that follow can only come from the null planes and
    // the zero width. The last call shows that the fourth argument may be null.
    ASSERT_EQ(PushKey(10), 0);
    EXPECT_EQ(NVIDIA_DEC_GetVideo(m_session, nullptr, pitches, nullptr, kWidth, kHeight), -1);
    EXPECT_EQ(NVIDIA_DEC_GetVideo(m_session, planes, pitches, nullptr, 0, kHeight), -1);
    EXPECT_EQ(NVIDIA_DEC_GetVideo(m_session, planes, pitches, nullptr, kWidth, kHeight), 0);
}

TEST(DecodeSessionCreate, CreateD3DClearsTheFlagAndUnknownFourccsDecodeAsCodecZero)
{
    FakeNv_Reset();
    // A start value other than 0 shows that the call really clears the flag.
    unsigned char flag = 0xAB;
    int device = 0;
    void* session = NVIDIA_DEC_CreateD3D(MakeFourcc('X', 'V', 'I', 'D'), 640, 480, 0, nullptr, 0,
                                         &device, &flag);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(AsSession(session)->Codec(), 0);
    NVIDIA_DEC_Release(session);
    EXPECT_EQ(Create(kH264, 0, 480), nullptr);
    EXPECT_EQ(Create(kH264, 640, -480), nullptr);
    ExpectNoDriverObjects();
}

// A session that no GPU took has no context: its release must not reach for
// one (no decoder lock, no context push).
TEST(DecodeSessionCreate, ASessionWithoutAContextIsReleasedWithoutContextWork)
{
    FakeNv_Reset();
    // HEVC is refused at capability 5.2, so the session is turned away by the only GPU and never
    // gets a context.
    const int major = 5, minor = 2;
    FakeNv_SetDevices(1, &major, &minor);
    EXPECT_EQ(Create(kHevc, 1920, 1080), nullptr);
    EXPECT_EQ(FakeNv_CallCount("cuvidCtxLock"), 0);
    EXPECT_EQ(FakeNv_CallCount("cuCtxPushCurrent_v2"), 0);
    EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    ExpectNoDriverObjects();
}

TEST(DecodeSessionCreate, AParserThatCannotBeMadeFailsTheSession)
{
    FakeNv_Reset();
    FakeNv_FailCall("cuvidCreateVideoParser", 3, 0, 1);
    testing::internal::CaptureStdout();
    // The failed session must give back whatever it had taken by then, including its place on the
    // GPU, or a driver object would be left over.
    EXPECT_EQ(Create(kH264, 640, 480), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: cuvidCreateVideoParser failed (3)\n");
    EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    ExpectNoDriverObjects();
}

}  // namespace

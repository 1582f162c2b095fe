// The GPU context pool: which GPU a session goes to, the limits by compute
// capability, the creatable count, and the life of a GPU's shared context.
#include <string>

#include "GpuvidTestSupport.h"
#include "gpudecode/CCudaContextPool.h"

using namespace gpuvidtest;

namespace {

// Sessions made through Keep are released in TearDown, which then checks that no driver object is
// left, so each test also checks its cleanup. A test that releases a kept session itself must take
// it out of m_sessions too, or it would be released twice.
class ContextPoolTest : public FakeDriverTest {
protected:
    void TearDown() override
    {
        for (void* session : m_sessions) NVIDIA_DEC_Release(session);
        m_sessions.clear();
        ExpectNoDriverObjects();
        EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
    }
    // Creates and keeps a session for release at the end; null when refused.
    void* Keep(uint32_t fourcc, int width, int height)
    {
        void* session = Create(fourcc, width, height);
        if (session)
            m_sessions.push_back(session);
        return session;
    }
    std::vector<void*> m_sessions;
};

struct CodecCase {
    int major, minor;
    uint32_t fourcc;
    int width, height;
    bool accepted;
};

TEST_F(ContextPoolTest, CodecAndSizeLimitsFollowComputeCapability)
{
    // Each refusal has a near neighbour that passes: HEVC fails on 5.2 but works on 6.1 up to 8192
    // a side, and H.264 on 3.0 stops at 4096 for width and height separately, hence both 4097 x
    // 2160 and 2160 x 4097.
    const CodecCase cases[] = {
        {5, 2, kHevc, 1920, 1080, false},
        {6, 1, kHevc, 8192, 8192, true},
        {6, 1, kHevc, 8193, 4320, false},
        {3, 0, kH264, 4096, 4096, true},
        {3, 0, kH264, 4097, 2160, false},
        {3, 0, kH264, 2160, 4097, false},
        {1, 3, kH264, 640, 480, false},
        {1, 3, MakeFourcc('M', 'P', 'G', '4'), 640, 480, false},
        {2, 0, MakeFourcc('J', 'P', 'E', 'G'), 640, 480, true},
        {1, 0, MakeFourcc('X', 'V', 'I', 'D'), 640, 480, true},  // codec 0: any GPU
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        SetDevices({c.major}, {c.minor});
        void* session = Create(c.fourcc, c.width, c.height);
        EXPECT_EQ(session != nullptr, c.accepted);
        NVIDIA_DEC_Release(session);
        ExpectNoDriverObjects();
    }
}

TEST_F(ContextPoolTest, EqualBudgetsGoToTheLowerOrdinalAndLoadSpreadsSessions)
{
    // With equal GPUs the first session goes to 0 by the tie rule, the second to 1 because 0 now
    // has less left, and the third finds a tie again and returns to 0.
    SetDevices({6, 6}, {1, 1});
    EXPECT_EQ(DeviceOf(Keep(kH264, 1920, 1080)), 0);
    EXPECT_EQ(DeviceOf(Keep(kH264, 1920, 1080)), 1);
    EXPECT_EQ(DeviceOf(Keep(kH264, 1920, 1080)), 0);
    EXPECT_EQ(Counts().contexts, 2);
}

TEST_F(ContextPoolTest, TheGpuWithMoreBudgetLeftIsChosen)
{
    // A full-HD session costs 1920 * 1080 = 2,073,600, and six of them cost 12,441,600. They use
    // up the lead of GPU 1 exactly, so the seventh meets a tie, which the lower ordinal wins.
    SetDevices({5, 6}, {2, 1});
    // The capability-6 GPU starts 12,441,600 ahead: six full-HD sessions.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(DeviceOf(Keep(kH264, 1920, 1080)), 1) << "session " << i;
    EXPECT_EQ(DeviceOf(Keep(kH264, 1920, 1080)), 0);  // a tie now
    // HEVC only goes where it can be decoded, though GPU 0 has more left.
    EXPECT_EQ(DeviceOf(Keep(kHevc, 640, 480)), 1);
}

TEST_F(ContextPoolTest, SessionLoadWeighsSmallPicturesMore)
{
    struct {
        int width, height;
        float factor;
        int load;
    } const cases[] = {
        {1920, 1080, 1.0f, 2073600}, {1280, 720, 1.7f, 1566720}, {640, 480, 1.7f, 522240}};
    // The load is width * height * factor: 1280 * 720 = 921,600, times 1.7 gives 1,566,720. The
    // sessions are kept through the loop, so their loads add up to 4,162,560 on GPU 0.
    for (const auto& c : cases) {
        DecodeSession* session = AsSession(Keep(kH264, c.width, c.height));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->LoadFactor(), c.factor);
        EXPECT_EQ(session->Load(), c.load);
    }
    EXPECT_EQ(CCudaContextPool::Instance().GetDeviceLoad(0), 2073600 + 1566720 + 522240);
    EXPECT_EQ(CCudaContextPool::Instance().GetDeviceLoad(1), 0);
}

TEST_F(ContextPoolTest, EighteenFullHdSessionsFillACapability5Gpu)
{
    SetDevices({5}, {2});
    // 18 * 2,073,600 = 37,324,800 uses the whole budget, so even a 640 x 480 session is refused
    // afterwards.
    for (int i = 0; i < 18; ++i) ASSERT_NE(Keep(kH264, 1920, 1080), nullptr) << "session " << i;
    EXPECT_EQ(CCudaContextPool::Instance().GetDeviceLoad(0), 37324800);
    EXPECT_EQ(Keep(kH264, 640, 480), nullptr);
    // Starting at -1, a value no real count can have, shows whether the call wrote its answer.
    int attached = -1;
    EXPECT_EQ(NVIDIA_DEC_GetCreatableDecoderCount(kH264, &attached), 0);
    EXPECT_EQ(attached, 18);

    // Giving back one session's load must make room for another of the same size. The pop keeps
    // TearDown from releasing the same session again.
    NVIDIA_DEC_Release(m_sessions.back());
    m_sessions.pop_back();
    EXPECT_NE(Keep(kH264, 1920, 1080), nullptr);
}

TEST_F(ContextPoolTest, CreatableCountCountsDownToTheSessionLimit)
{
    int attached = -1;
    EXPECT_EQ(NVIDIA_DEC_GetCreatableDecoderCount(kH264, &attached), 121);
    EXPECT_EQ(attached, 0);
    // Small pictures make the session limit the one that is met, not the load: even at a factor of
    // 1.7, 121 sessions of 320 x 240 weigh 15,797,760, under half of what fills a capability-5
    // GPU.
    for (int i = 0; i < 120; ++i) ASSERT_NE(Keep(kH264, 320, 240), nullptr) << "session " << i;
    EXPECT_EQ(NVIDIA_DEC_GetCreatableDecoderCount(kH264, &attached), 1);
    EXPECT_EQ(attached, 120);
    // The count of 1 is put to the test: session 121 is made, and the one after it is refused once
    // the count is 0.
    EXPECT_NE(Keep(kH264, 320, 240), nullptr);
    EXPECT_EQ(NVIDIA_DEC_GetCreatableDecoderCount(kH264, &attached), 0);
    EXPECT_EQ(Keep(kH264, 320, 240), nullptr);
    EXPECT_EQ(NVIDIA_DEC_GetCreatableDecoderCount(kH264, nullptr), 0);
}

TEST_F(ContextPoolTest, TheLastSessionOutDestroysTheGpuContext)
{
    // Made with Create and not Keep, because the test itself decides when each session goes.
    void* first = Create(kH264, 640, 480);
    void* second = Create(kH264, 640, 480);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(AsSession(first)->Context(), AsSession(second)->Context());
    EXPECT_EQ(Counts().contexts, 1);
    NVIDIA_DEC_Release(first);
    EXPECT_EQ(Counts().contexts, 1);
    NVIDIA_DEC_Release(second);
    ExpectNoDriverObjects();

    EXPECT_NE(Keep(kH264, 640, 480), nullptr);
    EXPECT_EQ(Counts().contexts, 1);
    // The first two sessions shared one creation; the second creation belongs to the session made
    // after the context was destroyed.
    EXPECT_EQ(FakeNv_CallCount("cuCtxCreate_v2"), 2);
}

// A failure while a GPU's record is made destroys what was made and leaves
// the thread's context stack as it was.
TEST_F(ContextPoolTest, AFailedRecordLeavesNothingBehind)
{
    // The calls stand for successive steps of making a record. An empty line means that the
    // failure prints nothing, as for cuCtxCreate_v2; the skip of 1 lets the first cuDeviceGet
    // through and fails the next.
    struct {
        const char* call;
        int skip;
        const char* line;
    } const cases[] = {
        {"cuDeviceGet", 1, "ERROR: cuDeviceGet failed (101)\n"},
        {"cuCtxCreate_v2", 0, ""},
        {"cuvidCtxLockCreate", 0, "ERROR: cuvidCtxLockCreate failed (101)\n"},
        {"cuStreamCreate", 0, "ERROR: cuStreamCreate failed (101)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        FakeNv_Reset();
        FakeNv_FailCall(c.call, 101, c.skip, 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Create(kH264, 640, 480), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
        ExpectNoDriverObjects();
        // The next try makes the record.
        EXPECT_NE(Keep(kH264, 640, 480), nullptr);
        // Releasing the session inside the loop destroys the record, so the next case has to make
        // one anew and reaches the call that is to fail.
        NVIDIA_DEC_Release(m_sessions.back());
        m_sessions.pop_back();
    }
}

TEST_F(ContextPoolTest, ReleasingASessionOfAnUnknownRecordTouchesNothing)
{
    void* session = Keep(kH264, 640, 480);
    ASSERT_NE(session, nullptr);
    CudaContextRecord* real = AsSession(session)->Context();
    CudaContextRecord stranger;
    stranger.device = 7;
    // The pool looks up the session's record among its own. This one is not there, so the release
    // prints an error with code 0 and must leave the session's pointer, the real record's session
    // list and the driver context alone.
    AsSession(session)->SetContext(&stranger);
    testing::internal::CaptureStdout();
    CCudaContextPool::Instance().ReleaseCudaContext(AsSession(session));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: ReleaseCudaContext failed (0)\n");
    EXPECT_EQ(AsSession(session)->Context(), &stranger);
    EXPECT_EQ(real->sessions.size(), 1u);
    EXPECT_EQ(Counts().contexts, 1);
    // The real record has to be back before TearDown: stranger is a local that is gone by then,
    // and a release through it would leave the real context alive.
    AsSession(session)->SetContext(real);
}

}  // namespace

// Which decoder CYMediaDecoder puts in place, when it re-makes it, and the
// hardware path through a fake Gpuvid table.
#include <vector>

#include "EngineTestSupport.h"
#include "FakeGpuvid.h"
#include "media/engine/CFFmpegDecoder.h"
#include "media/engine/CNvidiaCudaDec.h"
#include "media/engine/CYMediaDecoder.h"

namespace {

class DecoderChoice : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_decoder = Vidrune_create_decoder(nullptr);
        // A real key frame, so that software decoders have something to chew on.
        m_h264 = EncodeStream({"libx264", AV_PIX_FMT_YUV420P, 64, 48, 1}).front().data;
    }
    void TearDown() override
    {
        Vidrune_destroy_decoder(m_decoder);
        EngineTest::TearDown();
    }
    int Decode(DecodeCall call)
    {
        if (!call.width) {
            call.width = 64;
            call.height = 48;
        }
        m_last = DecodeThroughFacade(m_decoder, m_h264.data(), int(m_h264.size()), call);
        return m_last.result;
    }
    CVideoDecoder* Current() const { return m_decoder->Current(); }
    bool IsHardware() const { return dynamic_cast<CNvidiaCudaDec*>(Current()) != nullptr; }
    bool IsSoftware() const { return dynamic_cast<CFFmpegDecoder*>(Current()) != nullptr; }

    CFakeGpuvid m_gpu;
    CYMediaDecoder* m_decoder = nullptr;
    std::vector<uint8_t> m_h264;
    DecodeOutcome m_last;
};

TEST_F(DecoderChoice, UnknownCodecFlagHasNoDecoder)
{
    EXPECT_EQ(Decode({.codecFlag = 3}), 8192);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Decode({.codecFlag = 4096}), 8192);
}

TEST_F(DecoderChoice, ArgumentsAreCheckedPayloadFirst)
{
    uint8_t* p = nullptr;
    int i = 0;
    EXPECT_EQ(Vidrune_decode_video(m_decoder, nullptr, 10, 0, 0, 0, 1, 64, 0, 0, 0, nullptr, &p,
                                   &i, &p, &i, &p, &i, &i, &i, &i, 0, 0, 0, 0),
              8198);
    EXPECT_EQ(Vidrune_decode_video(m_decoder, m_h264.data(), 0, 64, 48, 0, 1, 64, 0, 0, 0, nullptr,
                                   &p, &i, &p, &i, &p, &i, &i, &i, &i, 0, 0, 0, 0),
              8198);
    EXPECT_EQ(Vidrune_decode_video(m_decoder, m_h264.data(), 10, 0, 48, 0, 1, 64, 0, 0, 0, nullptr,
                                   &p, &i, &p, &i, &p, &i, &i, &i, &i, 0, 0, 0, 0),
              4);
    EXPECT_EQ(Vidrune_decode_video(m_decoder, m_h264.data(), 10, 64, 48, 0, 1, 64, 0, 0, 0, nullptr,
                                   nullptr, &i, &p, &i, &p, &i, &i, &i, &i, 0, 0, 0, 0),
              2);
    EXPECT_EQ(Vidrune_decode_video(nullptr, m_h264.data(), 10, 64, 48, 0, 1, 64, 0, 0, 0, nullptr,
                                   &p, &i, &p, &i, &p, &i, &i, &i, &i, 0, 0, 0, 0),
              3);
    EXPECT_EQ(Current(), nullptr);
}

// The re-make table: each row is one call after the previous ones; `remade`
// says whether the decoder in place must be a new one.
struct Step {
    DecodeCall call;
    int creatable;
    bool remade;
    bool hardware;
};

TEST_F(DecoderChoice, RemakesOnCodecSizeWishAndForcedSoftware)
{
    const std::vector<Step> steps = {
        {{.codecFlag = 64}, 1, true, false},                          // first frame
        {{.codecFlag = 64}, 1, false, false},                         // nothing changed
        {{.codecFlag = 64, .hardwareWanted = 1}, 0, true, false},     // wish changed, probe 0
        {{.codecFlag = 64, .hardwareWanted = 0}, 1, true, false},     // wish changed back
        {{.codecFlag = 64, .forceSoftware = 1}, 1, false, false},     // software already
        {{.codecFlag = 64, .hardwareWanted = 1}, 1, true, true},      // wish, probe 1
        {{.codecFlag = 64, .hardwareWanted = 1}, 1, false, true},     // stays
        {{.codecFlag = 64, .hardwareWanted = 1, .forceSoftware = 1}, 1, true, false},
        {{.codecFlag = 64, .hardwareWanted = 1, .forceSoftware = 1}, 1, false, false},
        {{.codecFlag = 64, .width = 96, .height = 80, .hardwareWanted = 1, .forceSoftware = 1},
         1, true, false},                                             // size
        {{.codecFlag = 1024, .hardwareWanted = 1}, 1, true, true},    // codec
        {{.codecFlag = 2, .hardwareWanted = 1}, 1, true, false},      // MJPEG: software only
        {{.codecFlag = 1, .hardwareWanted = 1}, 1, true, false},      // MJPEG of header code 1
        {{.codecFlag = 16}, 1, true, false},
        {{.codecFlag = 32}, 1, true, false},                          // 16 -> 32 re-makes
        {{.codecFlag = 2048, .hardwareWanted = 1}, 5, true, false},   // VP8: software only
    };
    int marker = 0;  // a decoder still carrying it was not re-made
    for (size_t i = 0; i < steps.size(); ++i) {
        if (Current())
            Current()->SetUserData(&marker);
        m_gpu.State().creatable = steps[i].creatable;
        Decode(steps[i].call);
        ASSERT_NE(Current(), nullptr) << "step " << i;
        EXPECT_EQ(Current()->UserData() != &marker, steps[i].remade) << "step " << i;
        EXPECT_EQ(IsHardware(), steps[i].hardware) << "step " << i;
        EXPECT_EQ(IsSoftware(), !steps[i].hardware) << "step " << i;
    }
}

TEST_F(DecoderChoice, HardwarePathConvertsNv12AndWaitsForItsFirstPicture)
{
    m_gpu.State().picturesAfter = 2;
    m_gpu.State().pitch = 128;
    const DecodeCall call{.codecFlag = 64, .width = 66, .height = 49, .frameKind = 1,
                          .seconds = 77, .milliseconds = 5, .hardwareWanted = 1};
    EXPECT_EQ(Decode(call), 8209);
    ASSERT_TRUE(IsHardware());
    EXPECT_EQ(m_gpu.State().lastCreateFourcc, MakeFourcc('H', '2', '6', '4'));
    EXPECT_EQ(m_gpu.State().lastPushFlag, 1);
    ASSERT_EQ(Decode(call), 0);
    EXPECT_EQ(m_gpu.State().creates, 1);

    const PlanarPicture& pic = m_last.picture;
    ASSERT_EQ(pic.width, 66);
    ASSERT_EQ(pic.height, 49);
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 66; ++x)
            ASSERT_EQ(pic.y[y * 66 + x], CFakeGpuvid::Luma(x, y)) << x << "," << y;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 33; ++x) {
            ASSERT_EQ(pic.u[y * 33 + x], CFakeGpuvid::Cb(x, y)) << x << "," << y;
            ASSERT_EQ(pic.v[y * 33 + x], CFakeGpuvid::Cr(x, y)) << x << "," << y;
        }
    // Its pictures come late: no times (the call's own would name another frame).
    uint32_t seconds = 7, ms = 7;
    Vidrune_get_timestamps(m_decoder, &seconds, &ms);
    EXPECT_EQ(seconds, 0u);
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(m_gpu.State().locks, m_gpu.State().unlocks);

    // Gpuvid has no end of stream: a drain gives no picture and leaves the
    // session as it was, ready for the next frame.
    const int pushes = m_gpu.State().pushes, fetches = m_gpu.State().fetches;
    EXPECT_EQ(DrainThroughFacade(m_decoder).result, 8209);
    EXPECT_EQ(m_gpu.State().pushes, pushes);
    EXPECT_EQ(m_gpu.State().fetches, fetches);
    EXPECT_EQ(Decode(call), 0);
    EXPECT_EQ(m_gpu.State().creates, 1);
    EXPECT_EQ(m_gpu.State().releases, 0);
}

TEST_F(DecoderChoice, EveryHardwareExitReleasesTheSessionLock)
{
    const DecodeCall call{.codecFlag = 1024, .hardwareWanted = 1};
    m_gpu.State().createFails = true;
    EXPECT_EQ(Decode(call), -1);  // no session: retried on each call
    EXPECT_EQ(Decode(call), -1);
    EXPECT_EQ(m_gpu.State().creates, 2);
    m_gpu.State().createFails = false;
    m_gpu.State().pushResult = 17;
    EXPECT_EQ(Decode(call), 17);  // the parser's result passes through
    m_gpu.State().pushResult = 0;
    m_gpu.State().picturesAfter = 100;
    EXPECT_EQ(Decode(call), 8209);
    m_gpu.Table().NVIDIA_DEC_GetVideo = nullptr;
    EXPECT_EQ(Decode(call), 8209);
    m_gpu.Table().NVIDIA_DEC_PushVideo = nullptr;
    EXPECT_EQ(Decode(call), 8197);
    EXPECT_GT(m_gpu.State().locks, 0);
    EXPECT_EQ(m_gpu.State().locks, m_gpu.State().unlocks);
}

TEST_F(DecoderChoice, PictureTooLargeForTheHardwareIsNoDecoder)
{
    EXPECT_EQ(Decode({.codecFlag = 64, .width = 4097, .height = 2160, .hardwareWanted = 1}), 8192);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(m_gpu.State().creates, 0);
    EXPECT_EQ(Decode({.codecFlag = 1024, .width = 64, .height = 8193, .hardwareWanted = 1}), 8192);
    EXPECT_EQ(Decode({.codecFlag = 1024, .width = 8192, .height = 64, .hardwareWanted = 1}), 0);
    EXPECT_TRUE(IsHardware());
}

TEST_F(DecoderChoice, ReplacingTheHardwareDecoderReleasesItsSession)
{
    EXPECT_EQ(Decode({.codecFlag = 64, .hardwareWanted = 1}), 0);
    EXPECT_EQ(m_gpu.State().releases, 0);
    EXPECT_EQ(Decode({.codecFlag = 64, .hardwareWanted = 0}), 0);
    EXPECT_TRUE(IsSoftware());
    EXPECT_EQ(m_gpu.State().releases, 1);
}

// A decoder that outlives Vidrune_term gives its FFmpeg objects back before
// the libraries go (software and hardware alike), and makes a new decoder on
// the next library instead of calling it with the old one's objects.
TEST_F(DecoderChoice, EngineRestartReleasesTheDecoderInPlace)
{
    for (const int hardware : {0, 1}) {
        SCOPED_TRACE(hardware);
        const int first = Decode({.hardwareWanted = hardware});
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(IsHardware(), hardware == 1);

        Vidrune_term();
        EXPECT_EQ(Current(), nullptr) << "the decoder kept objects of an unbound library";
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        EXPECT_EQ(Decode({.hardwareWanted = hardware}), first);
        EXPECT_NE(Current(), nullptr);
    }
}

TEST_F(DecoderChoice, ProbeWithoutGpuvidAnswersZero)
{
    EXPECT_EQ(CYMediaDecoder::CreatableCount(64), 1);
    m_gpu.Table().NVIDIA_DEC_GetCreatableDecoderCount = nullptr;
    EXPECT_EQ(CYMediaDecoder::CreatableCount(64), 0);
    EXPECT_EQ(Decode({.codecFlag = 64, .hardwareWanted = 1}), 0);
    EXPECT_TRUE(IsSoftware());
}

}  // namespace

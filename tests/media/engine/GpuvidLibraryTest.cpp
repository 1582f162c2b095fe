// The hardware path end to end: the engine binds the built libGpuvid.so from
// its folder, and Gpuvid runs on the fake NVIDIA driver libraries of its own
// tests (put first on LD_LIBRARY_PATH), whose decoder draws a known NV12
// pattern for each packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "EngineTestSupport.h"
#include "gpudecode/fake/FakePacket.h"
#include "media/engine/CNvidiaCudaDec.h"
#include "media/engine/CFFmpegDecoder.h"
#include "media/engine/CYMediaDecoder.h"
#include "media/engine/GpuvidBinding.h"

namespace {

// The fake driver's cuInit answers this when the variable is set: the driver
// is present but cannot start.
bool DriverFails() { return std::getenv("FAKE_CUDA_INIT_RESULT") != nullptr; }

TEST(GpuvidLibrary, HardwareDecodeThroughTheBuiltLibrary)
{
    if (DriverFails())
        GTEST_SKIP() << "the driver is made to fail in this run";
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, GPUVID_LIBRARY_DIR);
    Vidrune_init_decoder();
    ASSERT_NE(VidruneGpuvid().hGpuvid, nullptr);
    EXPECT_GE(CYMediaDecoder::CreatableCount(64), 1);

    constexpr int kWidth = 96, kHeight = 66;
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    int pictures = 0;
    for (int i = 0; i < 6; ++i) {
        const bool key = i % 3 == 0;
        const std::vector<unsigned char> packet = fakenv::MakePacket(key, uint8_t(10 * i), kWidth, kHeight);
        const DecodeOutcome out = DecodeThroughFacade(
            decoder, packet.data(), int(packet.size()),
            {.codecFlag = 64, .width = kWidth, .height = kHeight, .frameKind = key ? 1 : 0,
             .seconds = 100u + i, .hardwareWanted = 1});
        ASSERT_TRUE(dynamic_cast<CNvidiaCudaDec*>(decoder->Current())) << i;
        if (out.result == 8209)
            continue;
        ASSERT_EQ(out.result, 0) << i;
        ++pictures;
        // Gpuvid's parser shows pictures two packets late (the first key frame
        // comes out at once), and the latest shown picture is handed out again.
        const uint8_t fill = uint8_t(10 * std::max(0, i - 2));
        const PlanarPicture& pic = out.picture;
        ASSERT_EQ(pic.width, kWidth);
        ASSERT_EQ(pic.height, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                wrong += pic.y[y * kWidth + x] != fakenv::Luma(fill, x, y);
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x) {
                wrong += pic.u[y * (kWidth / 2) + x] != fakenv::ChromaU(fill, x, y);
                wrong += pic.v[y * (kWidth / 2) + x] != fakenv::ChromaV(fill, x, y);
            }
        EXPECT_EQ(wrong, 0) << "picture of packet " << i;
        // The hardware decoder's pictures come late and carry no times: it
        // reports none rather than the current call's, which name another frame.
        uint32_t seconds = 7, ms = 7;
        Vidrune_get_timestamps(decoder, &seconds, &ms);
        EXPECT_EQ(seconds, 0u);
        EXPECT_EQ(ms, 0u);
    }
    EXPECT_GE(pictures, 4);
    Vidrune_destroy_decoder(decoder);
    Vidrune_term_decoder();
    Vidrune_term();
}

TEST(GpuvidLibrary, SoftwareDecodeWhenTheDriverCannotStart)
{
    if (!DriverFails())
        GTEST_SKIP() << "runs only with the driver made to fail";
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, GPUVID_LIBRARY_DIR);
    Vidrune_init_decoder();
    EXPECT_EQ(CYMediaDecoder::CreatableCount(64), 0);

    const auto packets = EncodeStream({"libx264", AV_PIX_FMT_YUV420P, 64, 48, 3});
    ASSERT_FALSE(packets.empty());
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    int pictures = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const DecodeOutcome out = DecodeThroughFacade(
            decoder, packets[i].data.data(), int(packets[i].data.size()),
            {.codecFlag = 64, .width = 64, .height = 48, .frameKind = packets[i].key ? 1 : 0,
             .seconds = 100u + uint32_t(i), .hardwareWanted = 1});
        EXPECT_TRUE(dynamic_cast<CFFmpegDecoder*>(decoder->Current())) << "packet " << i;
        if (out.result == 0)
            ++pictures;
    }
    EXPECT_GE(pictures, 1) << "the hardware wish falls back to software decoding";
    Vidrune_destroy_decoder(decoder);
    Vidrune_term_decoder();
    Vidrune_term();
}

}  // namespace

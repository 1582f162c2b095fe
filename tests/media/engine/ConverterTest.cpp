// The three picture converters against the scaler called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "EngineTestSupport.h"
#include "platform/core/DebugSink.h"

namespace {

struct TestPicture {
    int width, height;
    std::vector<uint8_t> y, u, v;
    TestPicture(int w, int h)
        : width(w), height(h), y(size_t(w) * h), u(size_t((w + 1) / 2) * ((h + 1) / 2)),
          v(u.size())
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[size_t(r) * w + c] = uint8_t(c * 7 + r);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 3);
            v[i] = uint8_t(255 - i);
        }
    }
    YuvPlanes Planes() { return {y.data(), v.data(), u.data(), width, (width + 1) / 2, (width + 1) / 2}; }
};

std::vector<uint8_t> DirectScale(const uint8_t* const src[4], const int srcStride[4], int w, int h,
                                 AVPixelFormat from, int dw, int dh, AVPixelFormat to, int flags)
{
    std::vector<uint8_t> out(size_t(av_image_get_buffer_size(to, dw, dh, 1)));
    uint8_t* dst[4];
    int dstStride[4];
    av_image_fill_arrays(dst, dstStride, out.data(), to, dw, dh, 1);
    SwsContext* ctx = sws_getContext(w, h, from, dw, dh, to, flags, nullptr, nullptr, nullptr);
    sws_scale(ctx, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(ctx);
    return out;
}

TEST_F(EngineTest, ConvertYuvImageMatchesTheScaler)
{
    TestPicture pic(64, 48);
    YuvPlanes planes = pic.Planes();
    for (auto [format, bytes] : {std::pair{AV_PIX_FMT_BGRA, 4}, std::pair{AV_PIX_FMT_BGR24, 3}}) {
        std::vector<uint8_t> out(size_t(40) * 30 * bytes);
        uint8_t* dest = out.data();
        ASSERT_EQ(Vidrune_convert_yuv_image(64, 48, &planes, 0, 40, 30, &dest, format), 0);
        const uint8_t* src[4] = {pic.y.data(), pic.u.data(), pic.v.data(), nullptr};
        const int strides[4] = {64, 32, 32, 0};
        EXPECT_EQ(out, DirectScale(src, strides, 64, 48, AV_PIX_FMT_YUV420P, 40, 30, format, SWS_POINT));
    }
    uint8_t* dest = nullptr;
    EXPECT_EQ(Vidrune_convert_yuv_image(64, 48, &planes, 0, 40, 30, &dest, 28), -1);
    EXPECT_EQ(Vidrune_convert_yuv_image(64, 48, nullptr, 0, 40, 30, &dest, 28), -1);
}

// The picture converted at its own size into a buffer of exactly
// width x height x 4 bytes, filled with 0xCD beforehand.
std::vector<uint8_t> ConvertSameSizeToBgra(TestPicture& pic)
{
    YuvPlanes planes = pic.Planes();
    std::vector<uint8_t> out(size_t(pic.width) * size_t(pic.height) * 4, 0xCD);
    uint8_t* dest = out.data();
    EXPECT_EQ(Vidrune_convert_yuv_image(pic.width, pic.height, &planes, 0, pic.width, pic.height,
                                        &dest, AV_PIX_FMT_BGRA),
              0);
    return out;
}

// BT.601 studio range to 8-bit BGRA, worked out in doubles: a reference that
// shares no code with the scaler.
void ReferenceBgra(uint8_t y, uint8_t u, uint8_t v, uint8_t out[4])
{
    const double l = 1.164 * (y - 16), cb = u - 128.0, cr = v - 128.0;
    const double rgb[3] = {l + 1.596 * cr, l - 0.391 * cb - 0.813 * cr, l + 2.018 * cb};
    for (int i = 0; i < 3; ++i)
        out[2 - i] = uint8_t(std::clamp(rgb[i] + 0.5, 0.0, 255.0));
    out[3] = 255;
}

// Same size in and out, every width over two periods of 16 at a few heights
// (the scaler's SIMD rows work in blocks of 8 and 16): every pixel of the
// caller's buffer, which holds exactly width x height x 4 bytes, matches the
// reference, and nothing is written past it (ASan watches the end). Odd
// heights only show that every pixel is written: the scaler places the
// chroma of their rows its own way.
TEST_F(EngineTest, ConvertToBgraWritesEveryPixelAndNothingMore)
{
    for (int height : {2, 7, 16, 33, 34}) {
        for (int width = 96; width < 128; ++width) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            TestPicture pic(width, height);
            const std::vector<uint8_t> out = ConvertSameSizeToBgra(pic);
            int worst = 0;
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c) {
                    const size_t chroma = size_t(r / 2) * size_t((width + 1) / 2) + size_t(c / 2);
                    uint8_t want[4];
                    ReferenceBgra(pic.y[size_t(r) * width + c], pic.u[chroma], pic.v[chroma], want);
                    const uint8_t* got = &out[(size_t(r) * width + c) * 4];
                    if (height % 2) {
                        ASSERT_EQ(got[3], 255) << "pixel " << c << "," << r;
                        continue;
                    }
                    for (int i = 0; i < 4; ++i)
                        worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
                    ASSERT_LE(worst, 3) << "pixel " << c << "," << r;
                }
            }
        }
    }
}

// The sizes of portrait pictures whose conversion ran past the buffer.
TEST_F(EngineTest, ConvertToBgraOfPortraitPicturesStaysInsideTheBuffer)
{
    for (auto [width, height] : {std::pair{1080, 1920}, std::pair{360, 640}}) {
        TestPicture pic(width, height);
        const std::vector<uint8_t> out = ConvertSameSizeToBgra(pic);
        // The last column of the last row is written.
        EXPECT_EQ(out.back(), 255);
    }
}

TEST_F(EngineTest, CropConvertsTheSquareFromAnEighthOfTheWidth)
{
    TestPicture pic(2560, 1920);
    YuvPlanes planes = pic.Planes();
    // Same format and size out: the result is the square itself.
    std::vector<uint8_t> out(size_t(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, 1920, 1920, 1)));
    uint8_t* dest = out.data();
    ASSERT_EQ(Vidrune_convert_yuv_image_crop(2560, 1920, &planes, 0, 1920, 1920, &dest, 0), 0);
    for (int r = 0; r < 1920; r += 97)
        for (int c = 0; c < 1920; c += 13)
            ASSERT_EQ(out[size_t(r) * 1920 + c], pic.y[size_t(r) * 2560 + 320 + c]) << r << "," << c;
    const uint8_t* uOut = out.data() + size_t(1920) * 1920;
    for (int r = 0; r < 960; r += 31)
        for (int c = 0; c < 960; c += 7)
            ASSERT_EQ(uOut[size_t(r) * 960 + c], pic.u[size_t(r) * 1280 + 160 + c]);
}

TEST_F(EngineTest, CropThatWouldLeaveThePictureIsRefused)
{
    TestPicture pic(100, 100);  // 12 + 100 > 100
    YuvPlanes planes = pic.Planes();
    std::vector<uint8_t> out(100 * 100 * 4);
    uint8_t* dest = out.data();
    EXPECT_EQ(Vidrune_convert_yuv_image_crop(100, 100, &planes, 0, 100, 100, &dest, 28), -1);
    TestPicture wide(16, 14);  // 2 + 14 = 16: fits exactly
    YuvPlanes widePlanes = wide.Planes();
    EXPECT_EQ(Vidrune_convert_yuv_image_crop(16, 14, &widePlanes, 0, 100, 100, &dest, 28), 0);
}

TEST_F(EngineTest, ScaleRgb24MatchesTheScalerAndLogsItsSteps)
{
    std::vector<uint8_t> src(size_t(50) * 40 * 3);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 13);
    std::vector<uint8_t> dst(size_t(30) * 20 * 3);
    platform::CDebugSink::StartCapture();
    ASSERT_EQ(Vidrune_scale_image_RGB24(src.data(), 50, 40, dst.data(), 30, 20), 0);
    const auto lines = platform::CDebugSink::TakeCaptured();
    EXPECT_EQ(Vidrune_scale_image_RGB24(nullptr, 50, 40, dst.data(), 30, 20), -1);
    const auto nullLines = platform::CDebugSink::TakeCaptured();
    platform::CDebugSink::StopCapture();

    const uint8_t* planes[4] = {src.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {150, 0, 0, 0};
    EXPECT_EQ(dst, DirectScale(planes, strides, 50, 40, AV_PIX_FMT_RGB24, 30, 20, AV_PIX_FMT_RGB24,
                               SWS_SINC));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Vidrune_scale_image_RGB24 start\r\n",
                         "Vidrune_scale_image_RGB24 srcW=50, srcH=40, dstW=30, dstH=20\r\n",
                         "Vidrune_scale_image_RGB24 SWS_SCALE RETURN=20, destH=20\r\n",
                         "Vidrune_scale_image_RGB24 end\r\n"}));
    EXPECT_EQ(nullLines, (std::vector<std::string>{"Vidrune_scale_image_RGB24 start\r\n",
                                                   "Src or dst is NULL.\r\n"}));
}

}  // namespace

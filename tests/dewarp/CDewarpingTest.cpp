// The exported class's own members: texts, the point-to-pan/tilt helper,
// the pan/tilt record handling and the picture resize against OpenCV.
#include "dewarp/CDewarping.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(CDewarping, Texts) {
    CDewarping d;
    EXPECT_STREQ(d.GetVersion(), "Tellurin Quorwell Dewarping Version 100");
    EXPECT_STREQ(d.GetViewModeList(LENS_TYPE_DEFAULT),
                 "View Mode List: 360, Single Panorama, Double Panorama, Quad View, Signle "
                 "Rectangle, 360 and 3Rectangle, Single Panorama and 2 Rectangle");
    EXPECT_STREQ(d.GetViewModeList(static_cast<eLensType>(1)), "NOT SUPPORT LENS TYPE");
    const std::pair<unsigned long, const char*> texts[] = {
        {1, "SUCCESS"},       {100, "NULL POINTER"},           {1001, "INVALID Input"},
        {1002, "INVALID Color Format"}, {1004, "INVALID Image Range"},
        {1005, "INVALID Camera Position"}, {1006, "INVALID View Type"},
        {1007, "INVALID Display Index"}, {10001, "File Read Fail"}, {10002, "File Write Fail"},
        {10003, "NOT Support Error Code"}, {0, "NOT Support Error Code"}};
    for (const auto& [code, text] : texts) EXPECT_STREQ(d.GetErrorString(code), text) << code;
}

TEST(CDewarping, PanTiltOfAnInputPoint) {
    CDewarping d;
    double pan = -1, tilt = -1;
    // The point is the exact centre of the picture. The ceiling answers tilt 0 there, the ground
    // tilt 1, and the wall the middle of both ranges.
    d.GetPanTiltByInputXY(1280, 960, 640, 480, POSITION_CEILING, 1, pan, tilt);
    EXPECT_DOUBLE_EQ(pan, 0.25);
    EXPECT_DOUBLE_EQ(tilt, 0);
    d.GetPanTiltByInputXY(1280, 960, 640, 480, POSITION_GROUND, 1, pan, tilt);
    EXPECT_DOUBLE_EQ(pan, 0.25);
    EXPECT_DOUBLE_EQ(tilt, 1);
    d.GetPanTiltByInputXY(1280, 960, 640, 480, POSITION_WALL, 1, pan, tilt);
    EXPECT_DOUBLE_EQ(pan, 0.5);
    EXPECT_DOUBLE_EQ(tilt, 0.5);
    // The divisor stops at 0.5 for large zooms: zoom 20 and 40 agree.
    double pan2, tilt2;
    d.GetPanTiltByInputXY(1280, 960, 900, 300, POSITION_WALL, 20, pan, tilt);
    d.GetPanTiltByInputXY(1280, 960, 900, 300, POSITION_WALL, 40, pan2, tilt2);
    EXPECT_DOUBLE_EQ(pan, pan2);
    EXPECT_DOUBLE_EQ(tilt, tilt2);
    // Here dx = 260 and r = 345.6, so atan(0.752) is about 0.645; divided by 0.5 and multiplied by
    // 0.25 that is 0.322, and pan comes to about 0.822.
    const double dx = 900 - 640, r = 0.27 * 1280;
    EXPECT_NEAR(pan, std::atan(dx / r) / 0.5 * 0.25 + 0.5, 1e-12);
}

TEST(CDewarping, SetPtzClearsTheCallersTwoValuesEvenWhenRefused) {
    CDewarping d;
    tagPTZ_VALUE v{0.1, 0.2, 2, 11, 12};
    // The refusal and the clearing are checked together: -1 comes back, yet value1 and value2 have
    // gone from 11 and 12 to 0.
    EXPECT_EQ(d.SetPtzPosition(VIEW_QUAD, 0, &v), -1);  // no view yet
    EXPECT_EQ(v.value1, 0);
    EXPECT_EQ(v.value2, 0);
    EXPECT_EQ(d.SetPtzPosition(VIEW_QUAD, 0, nullptr), 100);
}

// One resize: both picture sizes, the bytes per pixel shared by the two, and bilinear as the flag
// handed to ResizeImage, where 0 means nearest.
struct ResizeCase {
    int inW, inH, outW, outH, bytes, bilinear;
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

// Resizing worked out here in doubles, with the pixel-centre rules the
// library's resize follows: nearest takes floor(x * in / out); bilinear maps
// centres ((x + 0.5) * in / out - 0.5), clamping at the edges.
std::vector<unsigned char> ReferenceResize(const std::vector<unsigned char>& in, const ResizeCase& c) {
    std::vector<unsigned char> out(size_t(c.outW) * c.outH * c.bytes);
    // The scale is the reciprocal of out / in and not in / out directly. The two can differ in the
    // last bit, and with the nearest rule that is enough for floor to pick the neighbouring pixel.
    const double sx = 1.0 / (double(c.outW) / c.inW), sy = 1.0 / (double(c.outH) / c.inH);
    auto at = [&](int x, int y, int ch) { return double(in[(size_t(y) * c.inW + x) * c.bytes + ch]); };
    // Source index and weight of the second tap along one axis.
    auto tap = [](int d, double scale, int size, bool bilinear, int& i, double& w) {
        if (!bilinear) {
            // The product can round up to the size itself, so the index is held at the last pixel.
            i = std::min(int(std::floor(d * scale)), size - 1);
            w = 0;
            return;
        }
        // Halving 640 to 320 gives f = 0.5 * 2 - 0.5 = 0.5 for pixel 0, the even mix of source
        // pixels 0 and 1. Doubling gives 0.5 * 0.5 - 0.5 = -0.25, which lies before the first
        // centre and is clamped below.
        const double f = (d + 0.5) * scale - 0.5;
        i = int(std::floor(f));
        w = f - i;
        if (i < 0) i = 0, w = 0;
        // At the last pixel there is no second tap, so its weight is dropped along with the clamp.
        if (i >= size - 1) i = size - 1, w = 0;
    };
    for (int y = 0; y < c.outH; ++y) {
        int iy;
        double wy;
        tap(y, sy, c.inH, c.bilinear, iy, wy);
        // The second row is read even when its weight is 0, so its index must stay inside the
        // picture.
        const int iy1 = std::min(iy + 1, c.inH - 1);
        for (int x = 0; x < c.outW; ++x) {
            int ix;
            double wx;
            tap(x, sx, c.inW, c.bilinear, ix, wx);
            const int ix1 = std::min(ix + 1, c.inW - 1);
            for (int ch = 0; ch < c.bytes; ++ch) {
                // With nearest both weights are 0 and the sum reduces to the single source byte,
                // which is why that mode can be compared exactly.
                const double v = (1 - wy) * ((1 - wx) * at(ix, iy, ch) + wx * at(ix1, iy, ch)) +
                                 wy * ((1 - wx) * at(ix, iy1, ch) + wx * at(ix1, iy1, ch));
                out[(size_t(y) * c.outW + x) * c.bytes + ch] = static_cast<unsigned char>(std::lround(v));
            }
        }
    }
    return out;
}

TEST_P(ResizeTest, MatchesAResizeWorkedOutInDoubles) {
    const ResizeCase c = GetParam();
    std::vector<unsigned char> in(c.inW * c.inH * c.bytes);
    // The shifted index breaks the regular step of 37, so that neighbouring rows differ and a
    // wrong row or column shows up in the bytes.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>((i * 37) ^ (i >> 7));
    // The filler is not a result of the resize, so output bytes left unwritten are likely to miss
    // the reference.
    std::vector<unsigned char> out(c.outW * c.outH * c.bytes, 0xAB);
    // The buffers only point at the vectors, which must outlive the call and keep their size.
    tagBuffer src{in.data(), c.inW, c.inH, c.bytes, 0};
    tagBuffer dst{out.data(), c.outW, c.outH, c.bytes, 0};
    CDewarping d;
    ASSERT_EQ(d.ResizeImage(&src, &dst, c.bilinear), 1);
    const std::vector<unsigned char> ref = ReferenceResize(in, c);
    // Bilinear weights in fixed point round differently by at most one step.
    const int tolerance = c.bilinear ? 1 : 0;
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LE(std::abs(int(out[i]) - int(ref[i])), tolerance) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{640, 480, 320, 240, 1, 1},
                                           ResizeCase{640, 480, 1280, 720, 2, 0},
                                           ResizeCase{333, 211, 640, 480, 3, 1},
                                           ResizeCase{1920, 1080, 800, 600, 4, 1},
                                           ResizeCase{1920, 1080, 800, 600, 4, 0}));

TEST(CDewarping, ResizeChecks) {
    CDewarping d;
    // 64 * 4 bytes hold the 8 x 8 input at up to 4 bytes per pixel. The calls below change one
    // thing at a time, so each code can be traced to one cause.
    unsigned char a[64 * 4] = {}, b[64 * 4] = {};
    tagBuffer in{a, 8, 8, 3, 0}, out{b, 4, 4, 4, 0};
    EXPECT_EQ(d.ResizeImage(&in, &out, 1), 1002);
    out.bytesPerPixel = 3;
    out.data = nullptr;
    EXPECT_EQ(d.ResizeImage(&in, &out, 1), 100);
    out.data = b;
    // Both sides are set to 5 so that they agree; otherwise the mismatch code 1002 could answer in
    // place of the range code 1004.
    in.bytesPerPixel = out.bytesPerPixel = 5;
    EXPECT_EQ(d.ResizeImage(&in, &out, 1), 1004);
    in.bytesPerPixel = out.bytesPerPixel = 3;
    out.width = 0;  // nothing to resize into is no success
    EXPECT_EQ(d.ResizeImage(&in, &out, 1), 1004);
    out.width = 4;
    in.height = 0;
    EXPECT_EQ(d.ResizeImage(&in, &out, 0), 1004);
    EXPECT_EQ(d.ResizeImage(nullptr, &out, 0), 100);
}

}  // namespace

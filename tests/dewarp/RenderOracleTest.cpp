// The map renderers against an independent reference: the engine's own maps,
// converted for OpenCV's cv::remap, must give the same colour bytes. Entries
// the renderer must draw black (outside the input, or the "outside the lens"
// entry (0, 0)) are sent far outside the picture, where remap's constant
// border is black too.
#include "DewarpFixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

using dewarptest::EngineRig;
using dewarptest::RenderSetup;

namespace {

// Checks the engine's map renderers by drawing each picture twice, once through EngineRig and once
// through cv::remap over the same maps. The helper here turns an updated rig's maps into remap's
// two map arrays, and the parameterised test compares the colour bytes of both pictures pixel by
// pixel. It has to run after Update, since it reads the maps and the input as the engine left
// them. Two separate tests cover the input's first pixel and view 0, whose output is compared
// directly with the input.
cv::Mat RemapReference(const EngineRig& rig, const RenderSetup& s, bool bilinear,
                       bool blackAtOrigin) {
    const auto& maps = rig.engine.Maps();
    cv::Mat map1(s.outH, s.outW, CV_16SC2), map2(s.outH, s.outW, CV_16UC1, cv::Scalar(0));
    for (int y = 0; y < s.outH; ++y) {
        for (int x = 0; x < s.outW; ++x) {
            const int mx = maps.mapX[maps.Index(x, y)], my = maps.mapY[maps.Index(x, y)];
            // Bilinear map entries count in 1/32 pixel: the upper bits are the pixel and the lower
            // five the fraction. An entry of 100 gives pixel 3 and fraction 4. Nearest maps hold
            // whole pixels.
            int px = bilinear ? mx >> 5 : mx, py = bilinear ? my >> 5 : my;
            // Bilinear sampling also reads the pixel to the right and the one below, so the last
            // usable start is one earlier: 1278 instead of 1279 for a width of 1280.
            const int limitX = bilinear ? s.inW - 2 : s.inW - 1;
            const int limitY = bilinear ? s.inH - 2 : s.inH - 1;
            // The origin test looks at the raw entry, before the shift. A bilinear entry of (5, 3)
            // also falls in pixel (0, 0) but is still sampled.
            const bool black = (blackAtOrigin && mx == 0 && my == 0) || px < 0 || py < 0 ||
                               px > limitX || py > limitY;
            if (black) px = py = -100;
            map1.at<cv::Vec2s>(y, x) = cv::Vec2s(static_cast<short>(px), static_cast<short>(py));
            // remap's second map is an index into its 32 x 32 weight table, row first: fractions x
            // 4 and y 2 give 2 * 32 + 4 = 68.
            if (bilinear && !black) map2.at<uint16_t>(y, x) = static_cast<uint16_t>((my & 31) * 32 + (mx & 31));
        }
    }
    const cv::Mat src(s.inH, s.inW, CV_8UC(s.inBytes), const_cast<unsigned char*>(rig.in.data()));
    cv::Mat ref;
    cv::remap(src, ref, map1, bilinear ? map2 : cv::Mat(), bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST,
              cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return ref;
}

struct OracleCase {
    const char* name;
    RenderSetup setup;
    // Kept apart from the setup's quality value, because RectAlwaysBilinear asks for quality 0 and
    // still expects bilinear maps.
    bool bilinear;
    // False in the single panorama cases, where entry (0, 0) is sampled like any other pixel.
    bool blackAtOrigin;
};

class RenderOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(RenderOracle, ColourBytesEqualRemap) {
    const OracleCase& c = GetParam();
    EngineRig rig;
    ASSERT_EQ(rig.Prepare(c.setup), 1);
    ASSERT_EQ(rig.Update(), 1);
    ASSERT_TRUE(rig.engine.Maps().valid);
    const RenderSetup& s = c.setup;
    // Built after Update because the engine blackens the input's first pixel; remap has to read
    // the same changed input.
    const cv::Mat ref = RemapReference(rig, s, c.bilinear, c.blackAtOrigin);
    int differ = 0, firstX = -1, firstY = -1, black = 0;
    // View 2 is two strips of outH / 2 rows each, so an odd last row belongs to neither and is not
    // compared.
    const int rows = c.setup.view == 2 ? (s.outH / 2) * 2 : s.outH;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < s.outW; ++x) {
            const unsigned char* o = &rig.out[(static_cast<size_t>(y) * s.outW + x) * s.outBytes];
            // The reference keeps the input's pixel size, so the two pointers step differently
            // when a 4-byte input is drawn to a 3-byte output.
            const unsigned char* r = ref.ptr<unsigned char>(y) + x * s.inBytes;
            bool same = true;
            for (int ch = 0; ch < 3; ++ch) same = same && o[ch] == r[ch];
            if (s.outBytes == 4) same = same && o[3] == 255;
            // The increment runs only for a differing pixel, so the first one records its place
            // and the later ones are just counted.
            if (!same && differ++ == 0) {
                firstX = x;
                firstY = y;
            }
            black += (o[0] | o[1] | o[2]) == 0;
        }
    }
    EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
    // The pictures show something, and the corners outside the lens are black.
    EXPECT_LT(black, s.outW * rows / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Views, RenderOracle,
    ::testing::Values(
        OracleCase{"QuadCeilingBilinear", {0, 3, 1280, 960, 4, 1280, 960, 4, 1}, true, true},
        OracleCase{"QuadGroundNearest", {1, 3, 1280, 960, 4, 1280, 960, 4, 0}, false, true},
        OracleCase{"RectAlwaysBilinear", {0, 4, 1920, 1080, 3, 1280, 960, 4, 0}, true, true},
        OracleCase{"OverviewAnd3", {0, 5, 800, 600, 4, 800, 600, 3, 1}, true, true},
        OracleCase{"OverviewAnd8", {1, 7, 2048, 1536, 4, 1600, 1200, 4, 1}, true, true},
        OracleCase{"WallRect", {2, 4, 1280, 720, 4, 960, 720, 4, 1}, true, true},
        OracleCase{"WallPanoramaAnd2", {2, 6, 1600, 1200, 4, 1280, 960, 4, 1}, true, true},
        OracleCase{"WallPanoramaAnd3Nearest", {2, 8, 1600, 1200, 3, 960, 720, 3, 0}, false, true},
        OracleCase{"WallSinglePanorama", {2, 1, 1600, 1200, 4, 1280, 480, 4, 1}, true, false},
        OracleCase{"WallSinglePanoramaNearest", {2, 1, 640, 480, 4, 480, 240, 4, 0}, false, false},
        OracleCase{"DoublePanoramaCeiling", {0, 2, 1280, 960, 4, 1280, 960, 4, 1}, true, true},
        OracleCase{"DoublePanoramaGroundNearest", {1, 2, 1024, 768, 3, 1024, 768, 4, 0}, false, true},
        OracleCase{"ScaledQuad", {0, 3, 1920, 1080, 4, 1280, 960, 4, 1, true}, true, true},
        OracleCase{"ScaledDoublePanorama", {0, 2, 1920, 1080, 4, 1920, 1080, 4, 1, true}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderOracle, RenderersBlackenTheInputsFirstPixel) {
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 3, 640, 480, 4, 640, 480, 4, 1}), 1);
    rig.in[0] = rig.in[1] = rig.in[2] = 200;
    ASSERT_EQ(rig.Update(), 1);
    EXPECT_EQ(rig.in[0] | rig.in[1] | rig.in[2], 0);
}

TEST(RenderOracle, OverviewCopiesOrScales) {
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 0, 640, 480, 3, 640, 480, 4, 0}), 1);
    ASSERT_EQ(rig.Update(), 1);
    // At width 640 a stride of 997 moves the column by 357 each step, so the samples spread over
    // the columns instead of staying in one.
    for (int i = 0; i < 640 * 480; i += 997) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rig.out[i * 4 + c], rig.in[i * 3 + c]);
        ASSERT_EQ(rig.out[i * 4 + 3], 255);
    }
    // Scaling by nearest pixel: output (j, i) shows input (j * 2, i * 2) for a half size.
    ASSERT_EQ(rig.Prepare({0, 0, 640, 480, 4, 320, 240, 4, 0}), 1);
    ASSERT_EQ(rig.Update(), 1);
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 5)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(rig.out[(y * 320 + x) * 4 + c], rig.in[((2 * y) * 640 + 2 * x) * 4 + c]);
    EXPECT_EQ(rig.out[3], 0);  // the alpha byte stays as the caller cleared it
}

}  // namespace

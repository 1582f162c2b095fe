// Every camera type served by a kit gives a working handle through the built
// library; its picture is the plain scale of the input, and handles made and
// ended in a loop leave nothing behind.
#include <gtest/gtest.h>
#include <malloc.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "WarplensLibrary.h"
#include "kits/imv1/Imv1TestControl.h"
#include "kits/orbwarp/OrbwarpTestControl.h"

namespace {

// A picture no scale can turn black: every pixel has some colour.
cv::Mat Pattern(int w, int h)
{
    // Colour values run from 40 to 239, so they fit a byte, and bilinear scaling, being a weighted
    // mean, cannot bring them below 40.
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec4b>(y, x) = {uint8_t(40 + x % 200), uint8_t(40 + y % 200),
                                     uint8_t(40 + (x * y) % 200), 255};
    return m;
}

// Follows a caller's full path for each type: ask for the sizes, scale a picture to the input
// size, draw, then compare with OpenCV's own scaling. Types 99 and -5 must give a working handle
// too.
TEST(KitPictures, EveryKitCameraTypeDrawsThePlainScaleOfItsInput)
{
    WarplensLibrary lib;
    ASSERT_TRUE(lib.Complete()) << dlerror();
    struct Case {
        int cameraType, view;
    };
    const Case cases[] = {{0, VIEWMODE_OVERVIEW},         {3, VIEWMODE_QUAD},
                          {99, VIEWMODE_SINGLE_PANORAMA}, {-5, VIEWMODE_DOUBLE_PANORAMA},
                          {4, VIEWMODE_OVERVIEW},         {8, VIEWMODE_QUAD},
                          {6, VIEWMODE_SINGLE_RECT}};
    for (const Case& c : cases) {
        FISHEYE_HANDLE h = lib.init(c.cameraType);
        ASSERT_NE(h, nullptr) << c.cameraType;
        lib.setViewMode(h, MOUNT_CEILING, c.view);
        int inW = 0, inH = 0, outW = 0, outH = 0;
        // An odd tile size makes any rounding of the output show, so everything below uses the
        // returned sizes.
        lib.outputResolution(h, 317, 239, 1280, 720, &inW, &inH, &outW, &outH);
        ASSERT_GT(outW * outH, 0) << c.cameraType;
        cv::Mat in;
        // The destination starts empty, so its rows lie without gaps, as draw needs when it is
        // given no row stride.
        cv::resize(Pattern(1280, 720), in, cv::Size(inW, inH), 0, 0, cv::INTER_LINEAR);
        std::vector<uint8_t> out(size_t(outW) * outH * 4, 0);
        ASSERT_TRUE(lib.draw(h, 317, 239, inW, inH, in.data, &outW, &outH, out.data(), -1))
            << c.cameraType;
        cv::Mat want;
        cv::resize(in, want, cv::Size(outW, outH), 0, 0, cv::INTER_LINEAR);
        // Wraps the output buffer without copying it.
        const cv::Mat got(outH, outW, CV_8UC4, out.data());
        // The largest difference over all channels must be 0, so the scaling has to match bilinear
        // to the byte.
        EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << c.cameraType;
        std::vector<cv::Mat> planes;
        cv::split(got, planes);
        // The fourth channel is left out, since its 255 would hide a black pixel.
        EXPECT_EQ(cv::countNonZero(planes[0] | planes[1] | planes[2]), outW * outH)
            << "black pixels, camera type " << c.cameraType;
        lib.term(h);
    }
}

TEST(KitPictures, MakingAndEndingHandlesKeepsMemoryFlat)
{
    WarplensLibrary lib;
    ASSERT_TRUE(lib.Complete()) << dlerror();
    std::vector<uint8_t> in(64 * 64 * 4, 50), out(32 * 32 * 4);
    auto cycle = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            // Odd rounds use type 0 and even ones run through 4, 6, 8, 5, 7, so the two kits are
            // mixed.
            FISHEYE_HANDLE h = lib.init(i % 2 ? 0 : 4 + i % 5);
            lib.setViewMode(h, MOUNT_CEILING, VIEWMODE_QUAD);
            PTZ_LIST list{};
            list.count = 3;
            list.entries[0] = list.entries[1] = list.entries[2] = {1, 2, 50};
            lib.setPosition(h, &list);
            int outW = 32, outH = 32;
            lib.draw(h, 32, 32, 64, 64, in.data(), &outW, &outH, out.data(), -1);
            lib.term(h);
        }
    };
    // Warm-up rounds let one-time allocations happen before the baseline is read.
    cycle(50);
    const size_t before = mallinfo2().uordblks;
    // The 64 KiB allowance spread over 2000 rounds is under 33 bytes each, so even a small leak
    // per handle fails.
    cycle(2000);
    const size_t after = mallinfo2().uordblks;
    // These counts still catch a handle left open where the heap figures read zero.
    EXPECT_EQ(imv1_test::LiveCameras(), 0);
    EXPECT_EQ(orbwarp_test::LiveHandles(), 0);
    // Under the sanitizers the heap is not malloc's and both read zero.
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
}

}  // namespace

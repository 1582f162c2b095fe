// The engine's settings, their checks and result codes.
#include "dewarp/CDewarpEngine.h"
#include "dewarp/CDewarping.h"

#include <gtest/gtest.h>

#include <vector>

using warplens::CDewarpEngine;

namespace {

// The two buffers hold the largest picture drawn here, 2560 x 2048 at 4 bytes. Larger sizes appear
// only in calls that are expected to be refused. shell comes first because e refers to the engine
// inside it.
class EngineTest : public ::testing::Test {
protected:
    CDewarping shell;
    CDewarpEngine& e = *shell.Engine();
    std::vector<unsigned char> in = std::vector<unsigned char>(2560 * 2048 * 4);
    std::vector<unsigned char> out = std::vector<unsigned char>(2560 * 2048 * 4);

    int Input(int w, int h, int bytes = 4) { return e.SetInputParams(w, h, bytes, in.data()); }
    int Output(int w, int h, int bytes = 4) { return e.SetOutputParams(w, h, out.data(), bytes); }
};

TEST_F(EngineTest, OutputNeedsAValidInputAndAnAllowedSize) {
    // Without an accepted input there is nothing to judge the output size by, hence 1001 and not
    // the size code 1004.
    EXPECT_EQ(Output(640, 480), 1001);
    ASSERT_EQ(Input(1280, 720), 1);
    // The allowed outputs depend on the current input: 1280 x 720 refuses 1024 x 768 but takes 960
    // x 480. Each new input below changes what is accepted.
    EXPECT_EQ(Output(1024, 768), 1004);
    EXPECT_EQ(Output(960, 480), 1);
    ASSERT_EQ(Input(800, 600), 1);
    EXPECT_EQ(Output(800, 600), 1);
    EXPECT_EQ(Output(800, 300), 1004);
    ASSERT_EQ(Input(1920, 1080), 1);
    EXPECT_EQ(Output(1920, 1080), 1);
    EXPECT_EQ(Output(1920, 960), 1004);
    ASSERT_EQ(Input(2560, 2048), 1);
    EXPECT_EQ(Output(2560, 2048), 1);
    EXPECT_EQ(Output(2048, 768), 1);
}

TEST_F(EngineTest, SquarePicturesAreServedLikeTheListedInputOfTheirHeight) {
    // Recorders write the fisheye circle inside a square picture.
    e.SetCameraMaxResolution(2560, 2048);
    ASSERT_EQ(e.SetViewType(3), 1);
    struct Case {
        int side, allowedW, allowedH, refusedW, refusedH;
    };
    // Each row is a square side, an output it must allow and one it must refuse. The allowed size
    // may be wider than the square: side 1080 allows 1280 x 960 but not 1920 x 1080.
    const Case cases[] = {{1024, 1024, 768, 1280, 1024}, {2048, 2048, 1536, 2048, 2048},
                          {1080, 1280, 960, 1920, 1080}, {480, 480, 360, 640, 480}};
    for (const Case& c : cases) {
        ASSERT_EQ(Input(c.side, c.side), 1) << c.side;
        // The circle spans the square: its centre is the picture's, not scaled.
        EXPECT_EQ(e.CircleWidth(), c.side);
        EXPECT_FALSE(e.ScaledMode());
        EXPECT_EQ(Output(c.allowedW, c.allowedH), 1) << c.side;
        EXPECT_EQ(Output(c.refusedW, c.refusedH), 1004) << c.side << ": the listed input's own size";
        EXPECT_EQ(Output(c.side, c.side), 1004) << c.side;
    }
    // Squares of no listed height stay refused.
    for (int side : {1000, 1280, 2560, 4000}) EXPECT_EQ(Input(side, side), 1004) << side;
}

TEST_F(EngineTest, PixelAndPointerChecks) {
    // 1- and 2-byte pixels cannot be drawn, so they are refused up front.
    for (int bytes : {0, 1, 2, 5}) EXPECT_EQ(Input(640, 480, bytes), 1004) << bytes;
    EXPECT_EQ(e.SetInputParams(640, 480, 4, nullptr), 100);
    // One pixel off a listed width is enough for a refusal; sizes are not rounded to the nearest
    // entry.
    EXPECT_EQ(Input(641, 480), 1004);
    ASSERT_EQ(Input(640, 480, 3), 1);
    for (int bytes : {1, 2}) EXPECT_EQ(Output(640, 480, bytes), 1004) << bytes;
    EXPECT_EQ(e.SetOutputParams(640, 480, nullptr, 4), 100);
    EXPECT_EQ(Output(640, 480, 3), 1);
    // Input and output are both accepted by now, so the missing view is the only thing left for
    // Update to report.
    EXPECT_EQ(e.Update(), 1006);  // no view yet
}

TEST_F(EngineTest, ViewRulesByPosition) {
    EXPECT_EQ(e.SetViewType(7), 1006);
    EXPECT_EQ(e.SetViewType(-1), 1006);
    ASSERT_EQ(e.SetViewType(3), 1);
    EXPECT_EQ(e.SetViewType(7), 1006);  // leaves the valid view alone
    ASSERT_EQ(Input(640, 480), 1);
    ASSERT_EQ(Output(640, 480), 1);
    EXPECT_EQ(e.Update(), 1);
    // This refusal differs from the one for view 7 above. A view number that is known but not
    // allowed at this position leaves the engine without a usable view, so the next Update fails
    // until a valid one is set.
    EXPECT_EQ(e.SetViewType(1), 1006);  // single panorama is the wall's
    EXPECT_EQ(e.Update(), 1006);
    EXPECT_EQ(e.SetCameraPosition(3), 1005);
    ASSERT_EQ(e.SetCameraPosition(2), 1);
    // At position 2 the accepted views are 0, 1, 4 and 6. View 1, refused before the move, is now
    // among them, while view 3 is no longer allowed.
    for (int v : {2, 3, 5}) EXPECT_EQ(e.SetViewType(v), 1006) << v;
    for (int v : {0, 1, 4, 6}) EXPECT_EQ(e.SetViewType(v), 1) << v;
}

TEST_F(EngineTest, LargeSensorCircleWidthAndScaledMode) {
    e.SetCameraMaxResolution(2560, 2048);
    ASSERT_EQ(e.SetViewType(3), 1);
    ASSERT_EQ(Input(1920, 1080), 1);
    // The width follows the sensor's proportions: 1080 * 2560 / 2048 = 1350. The picture is wider
    // than that, so scaled mode is on with the factor 1920 / 1350, about 1.42.
    EXPECT_EQ(e.CircleWidth(), 1350);
    EXPECT_TRUE(e.ScaledMode());
    EXPECT_FLOAT_EQ(e.ScaleFactor(), 1920.0f / 1350.0f);
    ASSERT_EQ(e.SetViewType(0), 1);
    ASSERT_EQ(Input(1920, 1080), 1);
    // With view 0 the same input counts as 1920 wide and no scaling applies, so the result depends
    // on the view as well as on the sizes.
    EXPECT_EQ(e.CircleWidth(), 1920);
    EXPECT_FALSE(e.ScaledMode());
}

TEST_F(EngineTest, PtzClampsAndChecksItsSubView) {
    ASSERT_EQ(e.SetViewType(5), 1);
    // The view named in the call must be the current one; view 5 is current here, so -1 comes back
    // before the sub-view is judged.
    EXPECT_EQ(e.SetPtzPosition(3, 0, 0.1, 0.2, 2), -1);
    ASSERT_EQ(e.SetViewType(3), 1);
    EXPECT_EQ(e.SetPtzPosition(3, 4, 0.1, 0.2, 2), 1007);
    // Values out of range are clamped without an error: tilt 1.7 is stored as 1.0 and zoom 0.2 as
    // 1.0, and the call still answers 1.
    EXPECT_EQ(e.SetPtzPosition(3, 1, 0.1, 1.7, 0.2), 1);
    tagPTZ_VALUE v{};
    ASSERT_EQ(e.GetPtzPosition(3, 1, &v), 1);
    EXPECT_DOUBLE_EQ(v.pan, 0.1);
    EXPECT_DOUBLE_EQ(v.tilt, 1.0);
    EXPECT_DOUBLE_EQ(v.zoom, 1.0);
    ASSERT_EQ(e.SetZoomLimits(2, 4), 1);
    // The limits just set apply to later calls, so zoom 9 is stored as 4.
    e.SetPtzPosition(3, 1, 0.1, 0.5, 9);
    e.GetPtzPosition(3, 1, &v);
    EXPECT_DOUBLE_EQ(v.zoom, 4.0);
    // Wall: only the single rectangle has a sub-view of its own.
    e.SetCameraPosition(2);
    e.SetViewType(4);
    EXPECT_EQ(e.SetPtzPosition(4, 1, 0.5, 0.5, 2), 1007);
    EXPECT_EQ(e.SetPtzPosition(4, 0, 0.5, 0.5, 2), 1);
}

TEST_F(EngineTest, ZoomLimitChecks) {
    // The accepted range runs from above 0 to below 21, and equal limits are allowed, which pins
    // the zoom to one value.
    EXPECT_EQ(e.SetZoomLimits(0, 10), 1001);
    EXPECT_EQ(e.SetZoomLimits(1, 21), 1001);
    EXPECT_EQ(e.SetZoomLimits(5, 2), 1001);  // min above max
    EXPECT_EQ(e.SetZoomLimits(2, 2), 1);
    float lo = 0, hi = 0;
    EXPECT_EQ(e.GetZoomLimits(lo, hi), 1);
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 2.0f);
}

TEST_F(EngineTest, DefaultPresetsFollowThePosition) {
    tagPTZ_VALUE rec[8] = {};
    int view = 0;
    e.SetViewType(3);
    ASSERT_EQ(e.GetPreset(view, rec), 1);
    EXPECT_EQ(view, 3);
    for (int i = 0; i < 4; ++i) {
        // The four sub-views start a quarter turn apart, at pan 0, 0.25, 0.5 and 0.75. Their tilt
        // lies just below one half here and just above it at position 1.
        EXPECT_DOUBLE_EQ(rec[i].pan, 0.25 * i);
        EXPECT_DOUBLE_EQ(rec[i].tilt, 0.498);
        EXPECT_DOUBLE_EQ(rec[i].zoom, 1.66);
    }
    e.SetCameraPosition(1);
    e.SetViewType(3);
    e.GetPreset(view, rec);
    EXPECT_DOUBLE_EQ(rec[2].tilt, 0.502);
    e.SetCameraPosition(2);
    e.SetViewType(6);
    ASSERT_EQ(e.GetPreset(view, rec), 1);
    EXPECT_DOUBLE_EQ(rec[0].pan, 0.2);
    EXPECT_DOUBLE_EQ(rec[1].pan, 0.8);
    EXPECT_DOUBLE_EQ(rec[1].tilt, 0.35);
    e.SetViewType(4);
    e.GetPreset(view, rec);
    EXPECT_DOUBLE_EQ(rec[0].pan, 0.5);
    EXPECT_DOUBLE_EQ(rec[0].tilt, 0.5);
}

TEST_F(EngineTest, SetPresetMakesItsViewCurrent) {
    tagPTZ_VALUE rec[8] = {};
    for (int i = 0; i < 8; ++i) rec[i] = {0.1 * i, 0.3, 2.0, 7, 8};
    // The call answers 1001, but view 2 still becomes the current one, as the next lines read
    // back. A caller must not take the error to mean that nothing changed.
    EXPECT_EQ(e.SetPreset(2, rec), 1001);
    int view = -5;
    e.GetViewType(view);
    EXPECT_EQ(view, 2);
    // View 7 cannot be chosen through SetViewType; giving its preset is what makes it current.
    EXPECT_EQ(e.SetPreset(7, rec), 1);
    tagPTZ_VALUE back[8] = {};
    ASSERT_EQ(e.GetPreset(view, back), 1);
    EXPECT_EQ(view, 7);
    EXPECT_DOUBLE_EQ(back[7].pan, 0.7);
    EXPECT_EQ(back[7].value1, 7);
    EXPECT_EQ(e.SetPreset(3, nullptr), 100);
    // A null record array is accepted when reading, in contrast to SetPreset, which answers 100
    // for it.
    EXPECT_EQ(e.GetPreset(view, nullptr), 1);
}

TEST_F(EngineTest, SubViewUnderAPoint) {
    ASSERT_EQ(Input(640, 480), 1);
    ASSERT_EQ(Output(640, 480), 1);
    e.SetViewType(3);
    // The quad splits 640 x 480 into cells of 320 x 240, numbered by row and then column. Point
    // (320, 10) is in column 1 of row 0, so 1; (320, 240) opens the last cell, 3; (319, 239) is
    // still in cell 0.
    EXPECT_EQ(e.GetSubViewIndex(320, 10), 1);
    EXPECT_EQ(e.GetSubViewIndex(320, 240), 3);
    EXPECT_EQ(e.GetSubViewIndex(319, 239), 0);
    // The right edge is exclusive: 639 is the last valid column.
    EXPECT_EQ(e.GetSubViewIndex(640, 0), 1001);
    EXPECT_EQ(e.GetSubViewIndex(-1, 0), 1001);
    e.SetViewType(5);
    // In view 5 the top-left quarter has no sub-view of its own and answers -1, which is not an
    // error code; the bottom-right one is sub-view 2.
    EXPECT_EQ(e.GetSubViewIndex(0, 0), -1);
    EXPECT_EQ(e.GetSubViewIndex(639, 479), 2);
    e.SetViewType(2);
    EXPECT_EQ(e.GetSubViewIndex(5, 5), -1);
}

TEST_F(EngineTest, BorderPointsChecks) {
    float xs[100], ys[100];
    int count = 0;
    // The checks are met in order: 1001 while the pictures are missing, 1006 without a view, and
    // 1007 until an Update has built the maps.
    EXPECT_EQ(e.GetBorderPoints(0, 100, xs, ys, count), 1001);
    ASSERT_EQ(Input(1280, 960), 1);
    ASSERT_EQ(Output(1280, 960), 1);
    EXPECT_EQ(e.GetBorderPoints(0, 100, xs, ys, count), 1006);
    e.SetViewType(3);
    EXPECT_EQ(e.GetBorderPoints(0, 100, xs, ys, count), 1007);  // nothing built yet
    ASSERT_EQ(e.Update(), 1);
    EXPECT_EQ(e.GetBorderPoints(-1, 100, xs, ys, count), 1007);
    EXPECT_EQ(e.GetBorderPoints(4, 100, xs, ys, count), 1007);
    EXPECT_EQ(e.GetBorderPoints(0, 0, xs, ys, count), 1007);
    EXPECT_EQ(e.GetBorderPoints(0, -3, xs, ys, count), 1007);
    // The array size given also limits the result, so 10 places are filled with 10 points and no
    // more.
    ASSERT_EQ(e.GetBorderPoints(0, 10, xs, ys, count), 1);
    EXPECT_EQ(count, 10);
    e.SetViewType(0);
    EXPECT_EQ(e.GetBorderPoints(0, 100, xs, ys, count), 1006);
}

TEST_F(EngineTest, QualityChangeInvalidatesTheMaps) {
    ASSERT_EQ(Input(640, 480), 1);
    ASSERT_EQ(Output(640, 480), 1);
    e.SetViewType(3);
    ASSERT_EQ(e.Update(), 1);
    ASSERT_TRUE(e.Maps().valid);
    // Whole-pixel entries are small; the same pixel in 1/32 pixel is 32 times larger.
    const int i = e.Maps().Index(160, 120);
    const int whole = e.Maps().mapX[i];
    e.SetViewQuality(1);
    EXPECT_FALSE(e.Maps().valid);
    ASSERT_EQ(e.Update(), 1);
    // One whole pixel of tolerance covers the fraction that the coarser entries cannot hold.
    EXPECT_NEAR(e.Maps().mapX[i] / 32.0, whole, 1.0);
    // Guards against maps that stayed in whole pixels, which the tolerance above could let through
    // for small entries.
    EXPECT_GT(e.Maps().mapX[i], 8 * whole);
}

TEST_F(EngineTest, UnchangedPtzRebuildsNothingAndChangedPtzKeepsMapsValid) {
    ASSERT_EQ(Input(640, 480), 1);
    ASSERT_EQ(Output(640, 480), 1);
    e.SetViewType(3);
    ASSERT_EQ(e.Update(), 1);
    const int i = e.Maps().Index(100, 100);
    const int before = e.Maps().mapX[i];
    // Pan 0, tilt 0.498 and zoom 1.66 are the values sub-view 0 starts with, so this call changes
    // nothing.
    ASSERT_EQ(e.SetPtzPosition(3, 0, 0, 0.498, 1.66), 1);
    EXPECT_EQ(e.Maps().mapX[i], before);
    ASSERT_EQ(e.SetPtzPosition(3, 0, 0.1, 0.498, 1.66), 1);
    // No Update lies between the call and these checks: the new position is built into the maps by
    // SetPtzPosition itself, and they stay valid.
    EXPECT_TRUE(e.Maps().valid);
    EXPECT_NE(e.Maps().mapX[i], before);
}

TEST_F(EngineTest, OutputsBeyondTheMapsServeOnlyTheOverview) {
    ASSERT_EQ(Input(2560, 2048), 1);
    ASSERT_EQ(Output(2560, 2048), 1);
    // The overview is drawn at this size, while views 3, 4 and 5 are refused at Update, not when
    // the view or the output is set.
    e.SetViewType(0);
    EXPECT_EQ(e.Update(), 1);
    for (int v : {3, 4, 5}) {
        e.SetViewType(v);
        EXPECT_EQ(e.Update(), 1004) << v;
    }
    // A change of pan/tilt/zoom must not build into the too small maps either.
    EXPECT_EQ(e.SetPtzPosition(5, 0, 0.3, 0.3, 2), 1);
}

TEST(EngineNotReady, EveryOperationAnswers1001) {
    CDewarpEngine e;  // no maps attached, as when their allocation failed
    e.AttachMaps(nullptr, nullptr);
    // Size, format and pointer would all be accepted by a ready engine, so 1001 can only come from
    // the missing maps.
    unsigned char px[640 * 480 * 4] = {};
    float f1, f2;
    int n = 0;
    EXPECT_FALSE(e.Ready());
    EXPECT_EQ(e.SetInputParams(640, 480, 4, px), 1001);
    EXPECT_EQ(e.SetOutputParams(640, 480, px, 4), 1001);
    EXPECT_EQ(e.SetViewType(3), 1001);
    EXPECT_EQ(e.SetCameraPosition(1), 1001);
    EXPECT_EQ(e.SetZoomLimits(1, 2), 1001);
    EXPECT_EQ(e.GetZoomLimits(f1, f2), 1001);
    EXPECT_EQ(e.SetPtzPosition(3, 0, 0, 0, 1), 1001);
    EXPECT_EQ(e.GetSubViewIndex(0, 0), 1001);
    EXPECT_EQ(e.GetBorderPoints(0, 4, &f1, &f2, n), 1001);
    EXPECT_EQ(e.Update(), 1001);
}

}  // namespace

// The own-engine back end: mount and view translation, picture sizes, pending
// positions, the wheel, and joystick steering driven by a fake clock.
#include "dewarp/CDewarpEngine.h"
#include "dewarp/ToveFisheye.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives ToveFisheye through its view, mouse, wheel and position calls and reads back the pan,
// tilt and zoom it reports. The fixture owns the clock: a test advances now, calls Draw and then
// looks at Positions, because a held drag moves the view with each drawn frame and not with the
// mouse event. Positions handed in are likewise read back after a Draw. Mouse coordinates are
// relative to this one tile, whose centre lines at 320 and 240 part the quadrants.
constexpr TileRect kTile{0, 0, 640, 480};

class ToveTest : public ::testing::Test {
protected:
    // Declared before tove, so it already has its value when the clock function is handed over.
    // Tests assign it freely, even backwards.
    uint32_t now = 5000;
    ToveFisheye tove{2, [this] { return now; }};
    std::vector<unsigned char> in = std::vector<unsigned char>(1280 * 960 * 4, 90);
    std::vector<unsigned char> out = std::vector<unsigned char>(1024 * 768 * 4);

    // Asks for the sizes first and fits out to them, so the buffer matches whatever view is set.
    // The input size comes back as 1280 x 960, which is what the in buffer holds.
    bool Draw() {
        int outW = 0, outH = 0, inW = 0, inH = 0;
        tove.GetOutputResolution(640, 480, 1280, 960, &inW, &inH, &outW, &outH);
        out.assign(static_cast<size_t>(outW) * outH * 4, 0);
        return tove.Draw(640, 480, inW, inH, in.data(), &outW, &outH, out.data(), -1);
    }
    PTZ_LIST Positions() {
        PTZ_LIST list{};
        tove.GetPosition(&list);
        return list;
    }
    // Sends no release, so steering goes on in later frames until the test sends MOUSE_LEFT_UP.
    void Drag(short fromX, short fromY, short toX, short toY) {
        tove.MouseEvent(MOUSE_LEFT_DOWN, fromX, fromY, kTile);
        tove.MouseEvent(MOUSE_MOVE, toX, toY, kTile);
    }
};

TEST_F(ToveTest, MountAndViewTranslation) {
    // Pairs of the mount passed in and the position expected. Values outside 1 to 3 fall back to
    // position 0.
    const int mounts[][2] = {{1, 2}, {2, 0}, {3, 1}, {0, 0}, {7, 0}};
    for (const auto& m : mounts) {
        tove.SetViewMode(m[0], 3);
        EXPECT_EQ(tove.Position(), m[1]) << m[0];
    }
    // Views above 6 and below 0 become view 0.
    const int views[][2] = {{0, 0}, {1, 1}, {6, 6}, {7, 0}, {8, 0}, {-1, 0}};
    for (const auto& v : views) {
        tove.SetViewMode(2, v[0]);
        EXPECT_EQ(tove.View(), v[1]) << v[0];
    }
}

TEST_F(ToveTest, OutputSizeByVideoSize) {
    struct Case {
        int mount, view, videoW, videoH, outW, outH;
    };
    // View 4 gets a smaller picture than view 3 (320 x 240 becomes 160 x 120), and view 1 half its
    // height (320 x 120). A size that matches no listed input, such as 1234 x 567, gets the
    // smallest set.
    const Case cases[] = {{1, 1, 1920, 1080, 1280, 480}, {2, 4, 1920, 1080, 640, 480},
                          {2, 3, 2560, 2048, 2048, 1536}, {2, 4, 800, 600, 320, 240},
                          {2, 3, 1234, 567, 320, 240},     {2, 4, 1234, 567, 160, 120},
                          {1, 1, 1234, 567, 320, 120},
                          // Squares get the sizes of the listed input of their height.
                          {2, 3, 1024, 1024, 1024, 768},    {2, 4, 1024, 1024, 640, 480},
                          {1, 1, 1024, 1024, 1024, 384},    {2, 2, 2048, 2048, 2048, 1536},
                          {2, 4, 2048, 2048, 1024, 768},    {2, 3, 1000, 1000, 320, 240}};
    for (const Case& c : cases) {
        tove.SetViewMode(c.mount, c.view);
        int inW = 0, inH = 0, outW = 0, outH = 0;
        tove.GetOutputResolution(1, 1, c.videoW, c.videoH, &inW, &inH, &outW, &outH);
        EXPECT_EQ(inW, c.videoW);
        EXPECT_EQ(inH, c.videoH);
        EXPECT_EQ(outW, c.outW) << c.videoW << " view " << c.view;
        EXPECT_EQ(outH, c.outH) << c.videoW << " view " << c.view;
    }
}

TEST_F(ToveTest, QuadSteeringScalesWithFrameTimeAndWraps) {
    tove.SetViewMode(2, 3);
    ASSERT_TRUE(Draw());
    EXPECT_DOUBLE_EQ(Positions().entries[1].pan, 0.25);
    Drag(500, 100, 600, 100);  // top-right quadrant: sub-view 1, 100 pixels right
    now += 40;
    // The first frame after the press still has the last Draw 40 ms back.
    ASSERT_TRUE(Draw());
    double pan = Positions().entries[1].pan;
    // A drag of 100 pixels has speed 0.006, and a 40 ms frame moves by twelve times that, 0.072.
    EXPECT_NEAR(pan, 0.25 + 0.072, 1e-12);
    EXPECT_NEAR(Positions().entries[1].tilt, 0.498, 1e-12);
    // Twenty frames are enough to pass the end once: from 0.322 the pan reaches 0.97 after nine,
    // and the tenth gives 1.042, carried over as 0.042.
    for (int frame = 0; frame < 20; ++frame) {
        now += 40;
        Draw();
        double next = Positions().entries[1].pan;
        double expected = pan + 0.072;
        if (expected > 1) expected -= 1;  // carried past the end of the turn
        ASSERT_NEAR(next, expected, 1e-9) << frame;
        pan = next;
    }
    tove.MouseEvent(MOUSE_LEFT_UP, 600, 100, kTile);
    now += 40;
    Draw();
    // Compared exactly: after the release a further frame must not move the view at all.
    EXPECT_DOUBLE_EQ(Positions().entries[1].pan, pan);
}

TEST_F(ToveTest, FirstFrameAndLongPausesMoveByTheBareSpeed) {
    tove.SetViewMode(2, 3);
    Drag(100, 100, 200, 100);  // sub-view 0, speed 0.006
    ASSERT_TRUE(Draw());       // the very first frame
    EXPECT_NEAR(Positions().entries[0].pan, 0.006, 1e-12);
    // After nine seconds the step is again the bare 0.006; scaling it by the elapsed time would
    // throw the view far round.
    now += 9000;
    Draw();
    EXPECT_NEAR(Positions().entries[0].pan, 0.012, 1e-12);
    // The clock wraps at 2^32: only the difference counts.
    now = 0xFFFFFFF0u;
    Draw();
    const double before = Positions().entries[0].pan;
    // In unsigned 32-bit arithmetic 0x18 - 0xFFFFFFF0 is 0x28, which is 40, so this frame moves by
    // the usual 0.072.
    now = 0x18u;  // 40 ms later
    Draw();
    EXPECT_NEAR(Positions().entries[0].pan, before + 0.072, 1e-12);
}

TEST_F(ToveTest, TiltSteeringAndPanoramaSteering) {
    tove.SetViewMode(2, 4);
    Drag(300, 300, 300, 200);  // 100 pixels up: tilt speed 0.014
    now += 10;
    // This is the fixture's first frame, so the tilt moves by the bare speed and the 10 ms do not
    // count.
    Draw();
    EXPECT_NEAR(Positions().entries[0].tilt, 0.498 + 0.014, 1e-9);
    // Double panorama: the strip turns and jumps from one end to the other.
    tove.MouseEvent(MOUSE_LEFT_UP, 0, 0, kTile);
    tove.SetViewMode(2, 2);
    Draw();
    EXPECT_DOUBLE_EQ(Positions().entries[0].pan, 0.5);
    Drag(100, 100, 200, 100);
    double pan = 0.5;
    bool jumped = false;
    for (int frame = 0; frame < 10; ++frame) {
        now += 40;
        Draw();
        const double next = Positions().entries[0].pan;
        // Unlike the quad view, the strip drops the overshoot. Six frames bring 0.5 to 0.932, and
        // the seventh would give 1.004 and lands on 0.
        if (pan + 0.072 > 1) {
            EXPECT_NEAR(next, 0, 1e-9);
            jumped = true;
        } else {
            EXPECT_NEAR(next, pan + 0.072, 1e-9);
        }
        pan = next;
    }
    EXPECT_TRUE(jumped);
}

TEST_F(ToveTest, PressesOutsideARectangleSteerNothing) {
    tove.SetViewMode(2, 5);
    Draw();
    const PTZ_LIST before = Positions();
    Drag(100, 100, 300, 300);  // the overview quadrant
    now += 40;
    Draw();
    const PTZ_LIST after = Positions();
    // Exact comparison, since an undisturbed pan keeps the very same value.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after.entries[i].pan, before.entries[i].pan);
    // The single panorama keeps no position at all.
    tove.MouseEvent(MOUSE_LEFT_UP, 0, 0, kTile);
    tove.SetViewMode(1, 1);
    Drag(100, 100, 300, 100);
    now += 40;
    Draw();
    EXPECT_EQ(Positions().entries[0].pan, 0);
}

TEST_F(ToveTest, WheelZoomsTheSubViewUnderThePointer) {
    tove.SetViewMode(2, 3);
    Draw();
    // A point on both centre lines counts as right and lower. One wheel step adds 0.1 to the zoom,
    // from 1.66 to 1.76, and leaves the other sub-views alone.
    EXPECT_TRUE(tove.MouseWheel(1, 320, 240, kTile));  // centre lines: sub-view 3
    EXPECT_NEAR(Positions().entries[3].zoom, 1.76, 1e-12);
    EXPECT_NEAR(Positions().entries[0].zoom, 1.66, 1e-12);
    PTZ_LIST list{};
    list.count = 4;
    for (int i = 0; i < 4; ++i) list.entries[i] = {0.1, 0.5, 10};
    tove.SetPosition(&list);
    Draw();
    // Zoom 10 is the upper end: a step further in reports false, while a step out is accepted.
    EXPECT_FALSE(tove.MouseWheel(1, 10, 10, kTile));
    EXPECT_TRUE(tove.MouseWheel(-1, 10, 10, kTile));
    tove.SetViewMode(2, 2);
    EXPECT_FALSE(tove.MouseWheel(1, 10, 10, kTile));
}

TEST_F(ToveTest, PendingPositionsAreBoundedToTheRecord) {
    tove.SetViewMode(2, 3);
    PTZ_LIST list{};
    list.count = 1000;  // beyond the nine entries: only nine are read
    for (auto& e : list.entries) e = {0.4, 0.2, 2};
    tove.SetPosition(&list);
    ASSERT_TRUE(Draw());
    PTZ_LIST got = Positions();
    // The count read back is the number of sub-views of the quad view, not the count passed in.
    EXPECT_EQ(got.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(got.entries[i].pan, 0.4);
    list.count = -7;  // none
    list.entries[0].pan = 0.9;
    tove.SetPosition(&list);
    Draw();
    // With a negative count the new 0.9 is not taken over, and the pan from the earlier call
    // stays.
    EXPECT_DOUBLE_EQ(Positions().entries[0].pan, 0.4);
}

TEST(ToveLargeSensor, CameraType1SetsTheLargeSensor) {
    ToveFisheye tove(1, [] { return 1u; });
    tove.SetViewMode(2, 3);
    std::vector<unsigned char> in(1920 * 1080 * 4), out(1280 * 960 * 4);
    int outW = 1280, outH = 960;
    ASSERT_TRUE(tove.Draw(0, 0, 1920, 1080, in.data(), &outW, &outH, out.data(), -1));
    // The same 1920 x 1080 input gives a circle of 1350 for camera type 1 and of 1920 for type 2.
    EXPECT_EQ(tove.Engine().Engine()->CircleWidth(), 1350);
    ToveFisheye plain(2, [] { return 1u; });
    plain.SetViewMode(2, 3);
    ASSERT_TRUE(plain.Draw(0, 0, 1920, 1080, in.data(), &outW, &outH, out.data(), -1));
    EXPECT_EQ(plain.Engine().Engine()->CircleWidth(), 1920);
}

}  // namespace

// The IMV1 back end through the built library, read from the kit's own call
// record: set-up order, refusals, stored positions, quadrants, wheel and drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WarplensLibrary.h"
#include "kits/imv1/Imv1TestControl.h"

namespace {

using Calls = std::vector<std::string>;

// Drives the built library through its exported calls and compares what the kit records, as text
// and in exact order. SetUp makes one handle of camera type 5 and empties the record, so a test
// sees only its own calls; taking the record empties it again, which is why several tests take and
// drop it just before the step they measure. TearDown ends the handle, clears the refusals that
// tests inject and expects no camera left alive.
class ImmervisionBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure returns from SetUp, and gtest then skips the test body.
        ASSERT_TRUE(m_lib.Complete()) << dlerror();
        imv1_test::SetRecording(true);
        m_handle = m_lib.init(5);
        ASSERT_NE(m_handle, nullptr);
        // Recording is already on during init, so whatever it recorded is dropped here.
        imv1_test::TakeCalls();
    }
    void TearDown() override
    {
        m_lib.term(m_handle);
        // Refusal counts live outside the handle; left over from a test that stopped early, they
        // would spoil the next one.
        imv1_test::RefuseVideoParams(0);
        imv1_test::RefuseUpdate(0);
        imv1_test::SetRecording(false);
        // Counts every camera, so a test that makes a further handle must end it itself.
        EXPECT_EQ(imv1_test::LiveCameras(), 0);
    }
    // Uses the same two buffers at each call, so a second Draw gives the kit no new output
    // picture. The sizes go in by address, hence the local copies of the constants.
    bool Draw()
    {
        int outW = kOutW, outH = kOutH;
        return m_lib.draw(m_handle, 640, 480, kInW, kInH, m_in.data(), &outW, &outH, m_out.data(),
                          -1);
    }
    void Press(int x, int y)
    {
        m_lib.mouseEvent(m_handle, MOUSE_LEFT_DOWN, short(x), short(y), 0, 0, 640, 480);
    }
    void Move(int x, int y)
    {
        m_lib.mouseEvent(m_handle, MOUSE_MOVE, short(x), short(y), 0, 0, 640, 480);
    }
    // Lets go at 0,0 wherever the drag was; the tests expect the view to stay where the drag left
    // it.
    void Release() { m_lib.mouseEvent(m_handle, MOUSE_LEFT_UP, 0, 0, 0, 0, 640, 480); }
    // Fills every entry whatever the count says, so a wrong count never meets unset data. Entry 1
    // is 11, 21, 51, which makes each entry recognisable in the record.
    static PTZ_LIST List(int count)
    {
        PTZ_LIST list{};
        list.count = count;
        for (int i = 0; i < PTZ_LIST_MAX; ++i) list.entries[i] = {10.0 + i, 20.0 + i, 50.0 + i};
        return list;
    }

    static constexpr int kInW = 64, kInH = 48, kOutW = 32, kOutH = 24;
    // Holds for these buffer sizes outside the quad view; there the last number but one is 1, so
    // that test spells the call out.
    static inline const std::string kSetUpVideo = "SetVideoParams 64x48 32x24 5 0 1";
    WarplensLibrary m_lib;
    FISHEYE_HANDLE m_handle = nullptr;
    std::vector<uint8_t> m_in = std::vector<uint8_t>(kInW * kInH * 4, 90);
    std::vector<uint8_t> m_out = std::vector<uint8_t>(kOutW * kOutH * 4, 0);
};

TEST_F(ImmervisionBackend, TheFirstDrawSetsTheKitUpThenOnlyUpdates)
{
    ASSERT_TRUE(Draw());
    // The order counts as well as the content: the view's own start position precedes the video
    // parameters, and Update comes last.
    const Calls first = {"SetLens D9SSV",
                         "SetCameraPosition 1",
                         "SetViewType 0",
                         "SetZoomLimits 180 180",
                         "SetPosition 1 abs 0,0,180",
                         kSetUpVideo,
                         "Update"};
    EXPECT_EQ(imv1_test::TakeCalls(), first);
    ASSERT_TRUE(Draw());
    EXPECT_EQ(imv1_test::TakeCalls(), Calls{"Update"});
    // Another output picture sets the kit up again.
    std::vector<uint8_t> other(m_out.size());
    int outW = kOutW, outH = kOutH;
    // The picture sizes are those of the first draw, so the very same calls are expected.
    ASSERT_TRUE(m_lib.draw(m_handle, 0, 0, kInW, kInH, m_in.data(), &outW, &outH, other.data(), 0));
    EXPECT_EQ(imv1_test::TakeCalls(), first);
}

TEST_F(ImmervisionBackend, ViewModesReachTheKitAtOnceAndARefusedOneChangesNothing)
{
    EXPECT_EQ(m_lib.setViewMode(m_handle, MOUNT_CEILING, VIEWMODE_QUAD), 0);
    // Views 1 to 4 are top left, top right, bottom left and bottom right, so the pans 0, 90, 270,
    // 180 rise by 90 clockwise round the tile.
    const Calls quad = {"SetCameraPosition 1",         "SetViewType 1",
                        "SetZoomLimits 40 180",        "SetPosition 1 abs 0,45,100",
                        "SetPosition 2 abs 90,45,100", "SetPosition 3 abs 270,45,100",
                        "SetPosition 4 abs 180,45,100"};
    EXPECT_EQ(imv1_test::TakeCalls(), quad);
    // The refused calls ask for the wall mount, which would give camera position 0; the set-up
    // below still shows 1, so neither mount nor view was kept.
    for (int view : {5, 8, -1}) {
        EXPECT_EQ(m_lib.setViewMode(m_handle, MOUNT_WALL, view), -1) << view;
        EXPECT_EQ(imv1_test::TakeCalls(), Calls{}) << view;
    }
    // The next set-up still has the quad view and the ceiling position.
    ASSERT_TRUE(Draw());
    const Calls setUp = {"SetLens D9SSV",
                         "SetCameraPosition 1",
                         "SetViewType 1",
                         "SetZoomLimits 40 180",
                         "SetPosition 1 abs 0,45,100",
                         "SetPosition 2 abs 90,45,100",
                         "SetPosition 3 abs 270,45,100",
                         "SetPosition 4 abs 180,45,100",
                         "SetVideoParams 64x48 32x24 5 1 1",
                         "Update"};
    EXPECT_EQ(imv1_test::TakeCalls(), setUp);

    struct Case {
        int mount, view;
        Calls calls;
    };
    // Mounts 0 and 99 end at camera position 1, as the ceiling does. Views 1 and 2 get no start
    // position, and view 4 has narrower zoom limits with a start zoom of 110.
    const Case cases[] = {
        {MOUNT_WALL,
         0,
         {"SetCameraPosition 0", "SetViewType 0", "SetZoomLimits 180 180",
          "SetPosition 1 abs 0,0,180"}},
        {MOUNT_GROUND, 1, {"SetCameraPosition 2", "SetViewType 2", "SetZoomLimits 40 180"}},
        {0, 2, {"SetCameraPosition 1", "SetViewType 2", "SetZoomLimits 40 180"}},
        {99,
         4,
         {"SetCameraPosition 1", "SetViewType 0", "SetZoomLimits 40 140",
          "SetPosition 1 abs 0,0,110"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_lib.setViewMode(m_handle, c.mount, c.view), 0);
        EXPECT_EQ(imv1_test::TakeCalls(), c.calls) << c.mount << " " << c.view;
    }
}

TEST_F(ImmervisionBackend, ARefusedSetUpIsTriedThirtyTimesThenRepeatedAtTheNextDraw)
{
    struct Case {
        int refusals;
        bool firstDrawn;
        int firstTries;
    };
    // 29 refusals: the 30th try is taken; 30: the draw fails and the next one
    // sets the kit up again with a single try.
    for (const Case c : {Case{29, true, 30}, Case{30, false, 30}}) {
        // Each case needs a fresh handle, because only a handle not yet set up sends the video
        // parameters. Type 4 also shows another lens name than the fixture's type 5.
        FISHEYE_HANDLE h = m_lib.init(4);
        imv1_test::TakeCalls();
        // With 30 refusals the first draw uses up all of them, so the second draw's first try
        // succeeds.
        imv1_test::RefuseVideoParams(c.refusals);
        int outW = kOutW, outH = kOutH;
        EXPECT_EQ(m_lib.draw(h, 0, 0, kInW, kInH, m_in.data(), &outW, &outH, m_out.data(), -1),
                  c.firstDrawn);
        int tries = 0;
        bool updated = false;
        for (const std::string& call : imv1_test::TakeCalls()) {
            // Counts exact matches only, so other set-up lines or refusal notes in the record do
            // not disturb the number of tries.
            tries += call == kSetUpVideo;
            updated |= call == "Update";
        }
        EXPECT_EQ(tries, c.firstTries) << c.refusals;
        // Update must not run after a set-up that failed.
        EXPECT_EQ(updated, c.firstDrawn) << c.refusals;
        EXPECT_TRUE(m_lib.draw(h, 0, 0, kInW, kInH, m_in.data(), &outW, &outH, m_out.data(), -1));
        // After a failure the whole sequence is repeated from the lens onwards, not just the
        // refused call.
        const Calls again = c.firstDrawn ? Calls{"Update"}
                                         : Calls{"SetLens D4SST",
                                                 "SetCameraPosition 1",
                                                 "SetViewType 0",
                                                 "SetZoomLimits 180 180",
                                                 "SetPosition 1 abs 0,0,180",
                                                 kSetUpVideo,
                                                 "Update"};
        EXPECT_EQ(imv1_test::TakeCalls(), again) << c.refusals;
        m_lib.term(h);
    }
}

TEST_F(ImmervisionBackend, StoredPositionsAreAppliedAgainAfterAFailedUpdate)
{
    PTZ_LIST list = List(2);
    m_lib.setPosition(m_handle, &list);
    // Positions go out at once, even before the first draw has set the kit up.
    const Calls stored = {"SetPosition 1 abs 10,20,50", "SetPosition 2 abs 11,21,51"};
    EXPECT_EQ(imv1_test::TakeCalls(), stored);
    ASSERT_TRUE(Draw());
    imv1_test::TakeCalls();
    imv1_test::RefuseUpdate(1);
    EXPECT_FALSE(Draw());
    // One refusal fails the draw: unlike the video parameters, Update is not tried again within
    // the same draw.
    EXPECT_EQ(imv1_test::TakeCalls(), (Calls{"Update", "Update refused 6"}));
    ASSERT_TRUE(Draw());
    // A failed Update makes the next draw set everything up anew. The stored positions must follow
    // the view's own start position 0,0,180, as the list order checks.
    const Calls again = {"SetLens D9SSV",
                         "SetCameraPosition 1",
                         "SetViewType 0",
                         "SetZoomLimits 180 180",
                         "SetPosition 1 abs 0,0,180",
                         kSetUpVideo,
                         "SetPosition 1 abs 10,20,50",
                         "SetPosition 2 abs 11,21,51",
                         "Update"};
    EXPECT_EQ(imv1_test::TakeCalls(), again);
}

TEST_F(ImmervisionBackend, AtMostFourEntriesReachTheKit)
{
    // A count past the record's nine, one past the kit's four, and none.
    for (int count : {10, 5, 1000, 0, -1, -7}) {
        // Only nine entries exist, so a count of 1000 used unchecked would read far past the end
        // of the array.
        PTZ_LIST list = List(count);
        m_lib.setPosition(m_handle, &list);
        int sent = 0;
        // A search that may match only at index 0 serves as a prefix test.
        for (const std::string& call : imv1_test::TakeCalls())
            sent += call.rfind("SetPosition", 0) == 0;
        // Zero and negative counts send nothing.
        EXPECT_EQ(sent, count > 0 ? 4 : 0) << count;
    }
}

TEST_F(ImmervisionBackend, APressChoosesTheKitViewByQuadrantOnlyInTheFourViews)
{
    struct Case {
        int view, x, y, kitView;
        const char* drag;  // per frame, with the pointer held 100 pixels right
    };
    // The tile splits at 320 and 240, with the split line itself in the right or lower half:
    // 319,239 is view 1 and 320,240 is view 4. A drag of 100 pixels turns 2 per frame in the quad
    // view and 1 in the others. From 639 the pointer ends at 739, outside the tile, and the drag
    // still counts.
    const Case cases[] = {
        {VIEWMODE_QUAD, 320, 240, 4, "2,0,0"},
        {VIEWMODE_QUAD, 319, 239, 1, "2,0,0"},
        {VIEWMODE_QUAD, 320, 0, 2, "2,0,0"},
        {VIEWMODE_QUAD, 0, 240, 3, "2,0,0"},
        {VIEWMODE_QUAD, 639, 479, 4, "2,0,0"},
        {VIEWMODE_OVERVIEW, 320, 240, 1, "1,0,0"},
        {VIEWMODE_OVERVIEW, 639, 479, 1, "1,0,0"},
        {VIEWMODE_SINGLE_PANORAMA, 600, 400, 1, "1,0,0"},
        {VIEWMODE_DOUBLE_PANORAMA, 600, 400, 1, "1,0,0"},
        {VIEWMODE_SINGLE_RECT, 600, 10, 1, "1,0,0"},
    };
    for (const Case& c : cases) {
        m_lib.setViewMode(m_handle, MOUNT_CEILING, c.view);
        // Lets any set-up happen now, so that the record read below holds only the drag.
        ASSERT_TRUE(Draw());
        imv1_test::TakeCalls();
        Press(c.x, c.y);
        Move(c.x + 100, c.y);
        // The mouse calls send nothing themselves; the draw turns the held drag into a relative
        // position just before Update.
        ASSERT_TRUE(Draw());
        const std::string want = "SetPosition " + std::to_string(c.kitView) + " rel " + c.drag;
        EXPECT_EQ(imv1_test::TakeCalls(), (Calls{want, "Update"}))
            << c.view << " " << c.x << "," << c.y;
        Release();
        ASSERT_TRUE(Draw());
        EXPECT_EQ(imv1_test::TakeCalls(), Calls{"Update"});
    }
}

TEST_F(ImmervisionBackend, ADragHeldStillKeepsTurningTheViewAtEveryFrame)
{
    m_lib.setViewMode(m_handle, MOUNT_CEILING, VIEWMODE_QUAD);
    ASSERT_TRUE(Draw());
    Press(100, 100);
    Move(200, 150);  // 100 right, 50 down
    // Each draw adds the same step again without a new mouse event: pan goes 2, 4, 6 and tilt 44,
    // 43, 42, as dragging down lowers the tilt.
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(Draw());
        PTZ_LIST list{};
        m_lib.getPosition(m_handle, &list);
        ASSERT_EQ(list.count, 4);
        EXPECT_DOUBLE_EQ(list.entries[0].pan, 2.0 * frame);
        EXPECT_NEAR(list.entries[0].tilt, 45 - 1.0 * frame, 1e-5);
        EXPECT_DOUBLE_EQ(list.entries[1].pan, 90);  // the other views stay
    }
    Release();
    ASSERT_TRUE(Draw());
    PTZ_LIST list{};
    m_lib.getPosition(m_handle, &list);
    // The draw after the release adds nothing, so the pan stays at three frames times 2.
    EXPECT_DOUBLE_EQ(list.entries[0].pan, 6);
}

TEST_F(ImmervisionBackend, TheWheelIsTakenOnlyInsideTheTile)
{
    m_lib.setViewMode(m_handle, MOUNT_CEILING, VIEWMODE_QUAD);
    imv1_test::TakeCalls();
    struct Case {
        int x, y;
        bool taken;
        int kitView;
    };
    // Tile rectangle (100, 50)-(740, 530): 640 x 480; points are tile-relative.
    const Case cases[] = {{0, 100, false, 0},   {640, 100, false, 0}, {100, 0, false, 0},
                          {100, 480, false, 0}, {-5, 100, false, 0},  {1, 1, true, 1},
                          {639, 479, true, 4},  {320, 100, true, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_lib.mouseWheel(m_handle, 2, short(c.x), short(c.y), 100, 50, 740, 530), c.taken)
            << c.x << "," << c.y;
        // Unlike a drag, the wheel reaches the kit without waiting for a draw, and its sign is
        // turned: 2 steps become a zoom change of -2.
        const Calls want =
            c.taken ? Calls{"SetPosition " + std::to_string(c.kitView) + " rel 0,0,-2"} : Calls{};
        EXPECT_EQ(imv1_test::TakeCalls(), want) << c.x << "," << c.y;
    }
}

TEST_F(ImmervisionBackend, SizesAreRoundedUpToMultiplesOfFour)
{
    struct Case {
        int viewW, viewH, videoW, videoH, inW, inH, outW, outH;
    };
    // The view size decides the output and the video size the input. 641 becomes 644, while 0
    // stays 0. Rounding 2147483647 up would overflow an int, so the largest multiple of four that
    // fits, 2147483644, is expected.
    const Case cases[] = {{641, 481, 1920, 1080, 1920, 1080, 644, 484},
                          {640, 480, 1921, 1078, 1924, 1080, 640, 480},
                          {1, 2, 3, 4, 4, 4, 4, 4},
                          {0, 0, 0, 0, 0, 0, 0, 0},
                          {2147483647, 5, 5, 5, 8, 8, 2147483644, 8}};
    for (const Case& c : cases) {
        // Starting at -1 shows up a size that was never written, even in the case that expects
        // zeros.
        int inW = -1, inH = -1, outW = -1, outH = -1;
        m_lib.outputResolution(m_handle, c.viewW, c.viewH, c.videoW, c.videoH, &inW, &inH, &outW,
                               &outH);
        EXPECT_EQ(inW, c.inW);
        EXPECT_EQ(inH, c.inH);
        EXPECT_EQ(outW, c.outW);
        EXPECT_EQ(outH, c.outH) << c.viewW << "x" << c.viewH;
    }
    // Null result pointers must be accepted; getting past this call is the whole check.
    m_lib.outputResolution(m_handle, 641, 481, 3, 3, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

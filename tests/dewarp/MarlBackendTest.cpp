// The Orbwarp back end through the built library, read from the stand-in's
// call record: view-mode table, deferred positions, sizes, mouse and a
// missing Orbwarp handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WarplensLibrary.h"
#include "kits/orbwarp/OrbwarpTestControl.h"

namespace {

using Calls = std::vector<std::string>;

// Checks how the library's calls become Orbwarp calls, by comparing the recorded text in order.
// SetUp makes a handle of camera type 3 and empties the record; TearDown ends it, lifts any
// injected init failure and expects no Orbwarp handle left. View modes and positions are only
// stored until a draw, so tests set them, expect an empty record and then read what DrawCalls
// returns, whereas mouse calls are read straight away.
class MarlBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Complete()) << dlerror();
        orbwarp_test::SetRecording(true);
        m_handle = m_lib.init(3);
        ASSERT_NE(m_handle, nullptr);
        orbwarp_test::TakeCalls();
    }
    void TearDown() override
    {
        m_lib.term(m_handle);
        orbwarp_test::FailInit(0);
        orbwarp_test::SetRecording(false);
        EXPECT_EQ(orbwarp_test::LiveHandles(), 0);
    }
    bool Draw()
    {
        int outW = 8, outH = 6;
        return m_lib.draw(m_handle, 640, 480, 16, 16, m_in.data(), &outW, &outH, m_out.data(), -1);
    }
    // Orbwarp's calls of one Draw, without the picture itself.
    Calls DrawCalls()
    {
        Draw();
        Calls calls = orbwarp_test::TakeCalls();
        // Only the exact expected picture call is removed; one with other sizes stays in the list
        // and makes the comparison fail.
        if (!calls.empty() && calls.back() == "DrawMemory 640x480 16x16 8x6 -1")
            calls.pop_back();
        return calls;
    }

    WarplensLibrary m_lib;
    FISHEYE_HANDLE m_handle = nullptr;
    std::vector<uint8_t> m_in = std::vector<uint8_t>(16 * 16 * 4, 60);
    std::vector<uint8_t> m_out = std::vector<uint8_t>(8 * 6 * 4, 0);
};

TEST_F(MarlBackend, TheViewModeTableIsSentAtEveryDraw)
{
    // Orbwarp's view mode for views -1 to 9; mounts other than wall, ceiling
    // and ground have no modes.
    const int wall[] = {0, 0, 7, 0, 9, 0, 8, 0, 10, 11, 0};
    // Ground uses this row as well as ceiling. View 2 has a mode here but none on the wall.
    const int ceiling[] = {0, 0, 1, 2, 4, 0, 3, 0, 5, 6, 0};
    const int none[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int mount : {1, 2, 3, 0, 4, -1, 99}) {
        for (int view = -1; view <= 9; ++view) {
            // Pairs without a mode are accepted too and simply send mode 0 later.
            EXPECT_EQ(m_lib.setViewMode(m_handle, mount, view), 0);
            EXPECT_EQ(orbwarp_test::TakeCalls(), Calls{});  // not before the Draw
            const int* modes = mount == MOUNT_WALL                                ? wall
                               : mount == MOUNT_CEILING || mount == MOUNT_GROUND ? ceiling
                                                                                 : none;
            // Index 0 stands for view -1, hence the shift by one: view 3 on the ceiling reads
            // ceiling[4], which is 4.
            const int mode = modes[view + 1];
            const Calls want = {"ChangeViewMode " + std::to_string(mode)};
            EXPECT_EQ(DrawCalls(), want) << "mount " << mount << " view " << view;
            // The mode goes out again although nothing changed in between.
            EXPECT_EQ(DrawCalls(), want) << "again, mount " << mount << " view " << view;
        }
    }
}

TEST_F(MarlBackend, StoredEntriesWaitForTheNextDrawAndZerosAreSkipped)
{
    PTZ_LIST list{};
    list.count = 3;
    list.entries[0] = {10, 20, 1.5};
    // A zoom of 0 marks the entry to skip. The others keep their own index, so the third entry is
    // sent as position 2, not 1.
    list.entries[1] = {11, 21, 0};
    list.entries[2] = {12, 22, 2.5};
    m_lib.setPosition(m_handle, &list);
    EXPECT_EQ(orbwarp_test::TakeCalls(), Calls{});
    EXPECT_EQ(DrawCalls(), (Calls{"ChangeViewMode 0", "SetPtzPosition 0 10,20,1.5",
                                  "SetPtzPosition 2 12,22,2.5"}));
    EXPECT_EQ(DrawCalls(), Calls{"ChangeViewMode 0"});  // sent once
    PTZ_LIST got{};
    m_lib.getPosition(m_handle, &got);
    // The count read back is nine although three entries were given, because every position is
    // asked for.
    ASSERT_EQ(got.count, 9);
    EXPECT_DOUBLE_EQ(got.entries[2].pan, 12);
    EXPECT_DOUBLE_EQ(got.entries[2].zoom, 2.5);
    EXPECT_DOUBLE_EQ(got.entries[1].zoom, 0);
    // One recorded call for each of the nine entries.
    EXPECT_EQ(orbwarp_test::TakeCalls().size(), 9u);
}

TEST_F(MarlBackend, CountsAreClampedToTheNineEntries)
{
    struct Case {
        int count, sent;
    };
    for (const Case c :
         {Case{10, 9}, Case{5, 5}, Case{1000, 9}, Case{0, 0}, Case{-1, 0}, Case{-9, 0}}) {
        PTZ_LIST list{};
        list.count = c.count;
        // The zoom is 3 throughout, so no entry is skipped and the number sent depends on the
        // count alone.
        for (int i = 0; i < PTZ_LIST_MAX; ++i) list.entries[i] = {1.0 + i, 2, 3};
        m_lib.setPosition(m_handle, &list);
        // Takes off the view-mode call that opens each draw: a count of 10 gives ten calls, nine
        // of them positions.
        EXPECT_EQ(int(DrawCalls().size()) - 1, c.sent) << c.count;
    }
}

TEST_F(MarlBackend, InputAndOutputSizes)
{
    struct Case {
        int view, viewW, viewH, videoW, videoH, inW, inH, outW, outH;
    };
    // The input is square and the comparison goes by area. 800x768 is 614400, exactly twice
    // 640x480, so the side stays at the tile width 640; 1920x1080 is more and doubles it to 1280.
    // View 1 is a quarter as high as wide and view 2 half, each made even: 642 / 4 gives 160.
    // 65536x65536 is 2^32, which would wrap to 0 in 32 bits.
    const Case cases[] = {
        {0, 640, 480, 1920, 1080, 1280, 1280, 640, 480},  // more than twice the tile
        {0, 640, 480, 320, 240, 320, 320, 640, 480},      // smaller than the tile
        {0, 640, 480, 640, 480, 640, 640, 640, 480},      // as large as the tile
        {0, 640, 480, 800, 768, 640, 640, 640, 480},      // up to twice the tile
        {0, 641, 481, 640, 480, 640, 640, 641, 481},
        {0, 641, 481, 2000, 2000, 1282, 1282, 641, 481},
        {0, 640, 480, 321, 241, 322, 322, 640, 480},  // an odd side grows by one
        {1, 642, 400, 1920, 1080, 1284, 1284, 642, 160},
        {1, 648, 400, 1920, 1080, 1296, 1296, 648, 162},
        {1, 644, 400, 1920, 1080, 1288, 1288, 644, 160},  // 161 is odd
        {2, 641, 400, 1920, 1080, 1282, 1282, 640, 320},
        {2, 642, 400, 1920, 1080, 1284, 1284, 642, 320},  // 321 is odd
        {3, 642, 400, 1920, 1080, 1284, 1284, 642, 400},
        {0, 40000, 40000, 65536, 65536, 80000, 80000, 40000, 40000},  // no overflow
    };
    for (const Case& c : cases) {
        // The stored view already shapes the sizes, without a draw in between.
        m_lib.setViewMode(m_handle, MOUNT_CEILING, c.view);
        int inW = -1, inH = -1, outW = -1, outH = -1;
        m_lib.outputResolution(m_handle, c.viewW, c.viewH, c.videoW, c.videoH, &inW, &inH, &outW,
                               &outH);
        EXPECT_EQ(inW, c.inW) << c.view << " " << c.viewW << "x" << c.viewH << " " << c.videoW;
        EXPECT_EQ(inH, c.inH) << c.view << " " << c.viewW << "x" << c.viewH << " " << c.videoW;
        EXPECT_EQ(outW, c.outW) << c.view << " " << c.viewW << "x" << c.viewH;
        EXPECT_EQ(outH, c.outH) << c.view << " " << c.viewW << "x" << c.viewH;
    }
    m_lib.outputResolution(m_handle, 640, 480, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MarlBackend, MouseEventsAreTranslatedAndTheWheelAnswerPassedOn)
{
    struct Case {
        int event, sent;
    };
    // The numbers are translated, not passed through, and the unknown events 4 and -1 arrive as 0.
    // The negative y shows that positions are not clamped.
    for (const Case c :
         {Case{MOUSE_LEFT_DOWN, 0}, Case{MOUSE_LEFT_UP, 1}, Case{MOUSE_LEFT_DOUBLE, 2},
          Case{MOUSE_MOVE, 3}, Case{4, 0}, Case{-1, 0}}) {
        m_lib.mouseEvent(m_handle, c.event, 12, -3, 0, 0, 640, 480);
        EXPECT_EQ(orbwarp_test::TakeCalls(),
                  Calls{"MouseEvent " + std::to_string(c.sent) + " 12,-3"})
            << c.event;
    }
    EXPECT_FALSE(m_lib.mouseWheel(m_handle, -2, 5, 6, 0, 0, 640, 480));
    // The call was recorded, so the false above is Orbwarp's answer and not a refusal on the way.
    EXPECT_EQ(orbwarp_test::TakeCalls(), Calls{"MouseWheel -2 5,6"});
}

TEST_F(MarlBackend, WithoutAnOrbwarpHandleNothingReachesOrbwarp)
{
    orbwarp_test::FailInit(1);
    FISHEYE_HANDLE h = m_lib.init(0);
    // A failed Orbwarp init still yields a library handle, so callers can go on using it and must
    // end it as usual.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(orbwarp_test::TakeCalls(), Calls{"InitFisheye failed"});
    m_lib.setViewMode(h, MOUNT_CEILING, 3);
    PTZ_LIST list{};
    list.count = 2;
    list.entries[0] = list.entries[1] = {1, 2, 3};
    m_lib.setPosition(h, &list);
    PTZ_LIST got{};
    // A value no call would produce, to show that the list is left untouched rather than emptied.
    got.count = 77;
    m_lib.getPosition(h, &got);
    EXPECT_EQ(got.count, 77);
    m_lib.mouseEvent(h, MOUSE_MOVE, 1, 1, 0, 0, 640, 480);
    EXPECT_FALSE(m_lib.mouseWheel(h, 1, 1, 1, 0, 0, 640, 480));
    int outW = 8, outH = 6;
    EXPECT_FALSE(m_lib.draw(h, 640, 480, 16, 16, m_in.data(), &outW, &outH, m_out.data(), -1));
    m_lib.term(h);
    // Read after term, so ending the handle is covered as well as the calls before it.
    EXPECT_EQ(orbwarp_test::TakeCalls(), Calls{});
}

}  // namespace

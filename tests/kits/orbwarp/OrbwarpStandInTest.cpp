// The Orbwarp stand-in keeps nine entries and a view mode per handle, never
// steers, and draws a plain scale of the input through Orbcore.
#include <gtest/gtest.h>

#include <vector>

#include "kits/orbwarp/Orbwarp.h"
#include "kits/orbwarp/OrbwarpTestControl.h"

namespace {

class OrbwarpStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbwarp_test::SetRecording(true);
        ASSERT_TRUE(Fisheye::InitFisheye(m_handle, nullptr));
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override
    {
        Fisheye::DestroyFisheye(m_handle);
        EXPECT_EQ(m_handle, nullptr);
        EXPECT_EQ(orbwarp_test::LiveHandles(), 0);
        orbwarp_test::SetRecording(false);
    }
    void* m_handle = nullptr;
};

TEST_F(OrbwarpStandIn, NineEntriesAndTheViewModesItKnows)
{
    // The pan equals the index, so reading entry 8 back as 8 shows that the entries are stored
    // apart.
    for (int i = 0; i < Fisheye::kPtzEntries; ++i)
        EXPECT_TRUE(Fisheye::SetPtzPosition(m_handle, i, float(i), 2.5f, 3)) << i;
    for (int i : {-1, 9, 1000}) EXPECT_FALSE(Fisheye::SetPtzPosition(m_handle, i, 1, 1, 1)) << i;
    float pan = -1, tilt = -1, zoom = -1;
    EXPECT_FALSE(Fisheye::GetPtzPosition(m_handle, 9, pan, tilt, zoom));
    // A refused read must leave the caller's values as they were.
    EXPECT_FLOAT_EQ(pan, -1);
    ASSERT_TRUE(Fisheye::GetPtzPosition(m_handle, 8, pan, tilt, zoom));
    EXPECT_FLOAT_EQ(pan, 8);
    EXPECT_FLOAT_EQ(tilt, 2.5f);
    EXPECT_FLOAT_EQ(zoom, 3);
    EXPECT_TRUE(Fisheye::ChangeViewMode(m_handle, Fisheye::VIEWMODE_WALL_LAYOUT_B));
    EXPECT_FALSE(Fisheye::ChangeViewMode(m_handle, Fisheye::VIEWMODE(12)));
    EXPECT_FALSE(Fisheye::ChangeViewMode(m_handle, Fisheye::VIEWMODE(-1)));
    // The wheel call is answered with false even on a good handle, while a mouse move is accepted.
    EXPECT_FALSE(Fisheye::MouseWheel(m_handle, 1, 5, 5));
    EXPECT_TRUE(Fisheye::MouseEvent(m_handle, Fisheye::MOUSEEVENT_MOVE, 5, 6));
    void* none = nullptr;
    EXPECT_FALSE(Fisheye::SetPtzPosition(none, 0, 1, 1, 1));
    EXPECT_FALSE(Fisheye::ChangeViewMode(none, Fisheye::VIEWMODE_ORIGINAL));
}

TEST_F(OrbwarpStandIn, DrawMemoryScalesAndRefusesWhatItCannotDraw)
{
    std::vector<uint8_t> in(4 * 4 * 4, 77), out(2 * 2 * 4, 0);
    struct Case {
        const char* what;
        int inW, inH, outW, outH;
        bool inData, outData, drawn;
    };
    // Each refused row spoils one thing in the drawn row. That row is what fills the output, so
    // the comparison after the loop needs it in the table.
    const Case cases[] = {
        {"no input", 4, 4, 2, 2, false, true, false},
        {"no output", 4, 4, 2, 2, true, false, false},
        {"input width 0", 0, 4, 2, 2, true, true, false},
        {"output height 0", 4, 4, 2, 0, true, true, false},
        {"negative size", 4, -4, 2, 2, true, true, false},
        {"drawn", 4, 4, 2, 2, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fisheye::DrawMemory(m_handle, 2, 2, c.inW, c.inH, c.inData ? in.data() : nullptr,
                                      c.outW, c.outH, c.outData ? out.data() : nullptr, -1),
                  c.drawn)
            << c.what;
    // All 16 bytes are compared, so the fourth byte of each pixel must be scaled as well.
    EXPECT_EQ(out, std::vector<uint8_t>(2 * 2 * 4, 77));
    EXPECT_FALSE(Fisheye::DrawMemory(nullptr, 2, 2, 4, 4, in.data(), 2, 2, out.data(), -1));
}

TEST_F(OrbwarpStandIn, EveryCallIsRecordedAndInitCanBeMadeToFail)
{
    // Empties the log of what SetUp recorded, so the expected list starts with this test's own
    // calls.
    orbwarp_test::TakeCalls();
    Fisheye::ChangeViewMode(m_handle, Fisheye::VIEWMODE_CEILING_QUAD);
    // Negative zero must appear in the log as 0, not -0.
    Fisheye::SetPtzPosition(m_handle, 1, 10, -0.0f, 2);
    Fisheye::MouseWheel(m_handle, -3, 7, 8);
    orbwarp_test::FailInit(1);
    // A non-null start value shows that a failed InitFisheye clears the handle itself; the address
    // is not valid and must not be read.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_FALSE(Fisheye::InitFisheye(other, nullptr));
    EXPECT_EQ(other, nullptr);
    const std::vector<std::string> want = {"ChangeViewMode 4", "SetPtzPosition 1 10,0,2",
                                           "MouseWheel -3 7,8", "InitFisheye failed"};
    EXPECT_EQ(orbwarp_test::TakeCalls(), want);
    // The one handle alive is the fixture's; the failed init must not count.
    EXPECT_EQ(orbwarp_test::LiveHandles(), 1);
}

}  // namespace

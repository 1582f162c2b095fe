// The render worker's dewarp path, Warplens settings and mouse steering
// against a recording Warplens table.
#include <gtest/gtest.h>

#include <cstring>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "playback/CMediaStream.h"

namespace {

// Drives one stream's render worker by hand and checks what it asks of Warplens and what reaches
// the tile. A picture goes in through PushPicture, which queues it and runs one render turn on the
// test's own thread, so the results are there on return. Warplens is a table of recording fakes,
// whose log Calls() hands out and empties. A test that cares only about later calls therefore
// takes the log once and drops it.
class RendererTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        FakeWarplens::Get().Reset();
        m_table = FakeWarplens::Table();
        CChannelRenderer::SetWarplens(&m_table);
        m_stream.SetTile(1);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(FakeWarplens::Get().mutex);
        std::vector<std::string> out;
        out.swap(FakeWarplens::Get().calls);
        return out;
    }
    void PushPicture(int32_t w, int32_t h, uint8_t n = 9)
    {
        m_stream.PushFrame(MakeDecodedFrame(n, w, h), 0);
        Worker().RunTurn();
    }
    CChannelRenderer& Worker() { return *m_stream.GetRenderer(); }

    // Declared before m_stream and so destroyed after it: a stream that holds a Warplens handle
    // still logs "term" while it is being destroyed.
    WarplensTable m_table;
    CMediaStream m_stream{&m_viewer, true};
};

// What Warplens is handed for the lens, mount and view the toolbar chose: its
// camera type, mount type and view mode.
TEST_F(RendererTest, ToolbarChoicesReachWarplensAsItsOwnValues)
{
    struct Case {
        int32_t lens, mount, view;
        const char* init;
        const char* setView;
    };
    // The lens goes over less one, except that 4, 10 and 11 give 0. Mounts 1 to 3 stay as they are
    // and the others here become 2. Views 2 to 10 go over less two, but with 6 and 7 swapped (6
    // gives 5, 7 gives 4), and views outside that range give 0. So lens 5, mount 4, view 6 becomes
    // init 4 and view 2,5.
    const Case cases[] = {
        {1, 1, 2, "init:0", "view:1,0"},  {2, 2, 3, "init:1", "view:2,1"},
        {3, 3, 4, "init:2", "view:3,2"},  {4, 0, 5, "init:0", "view:2,3"},
        {5, 4, 6, "init:4", "view:2,5"},  {6, -1, 7, "init:5", "view:2,4"},
        {7, 1, 8, "init:6", "view:1,6"},  {8, 2, 9, "init:7", "view:2,7"},
        {9, 3, 10, "init:8", "view:3,8"}, {10, 1, 1, "init:0", "view:1,0"},
        {11, 2, 11, "init:0", "view:2,0"}, {2, 1, -3, "init:1", "view:1,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lens " << c.lens << " mount " << c.mount << " view " << c.view);
        {
            // The inner scope ends the stream before the next check, which expects its handle to
            // be released by the destructor.
            CMediaStream stream{&m_viewer, true};
            stream.SetTile(1);
            stream.GetRenderer()->SetFisheyeMode(c.lens, c.mount, c.view);
            EXPECT_EQ(Calls(), (std::vector<std::string>{c.init, c.setView}));
        }
        EXPECT_EQ(Calls(), std::vector<std::string>{"term"});
    }
    // Lens 0 is no fisheye: Warplens is not asked at all.
    Worker().SetFisheyeMode(0, 1, 5);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(RendererTest, CropOnlyWhereTheCropFitsThePicture)
{
    struct Case {
        int32_t lens, w, h;
        bool crop;
    };
    // The same 1920x1080 is cropped for lens 1 but not for lens 0 or 2, and lens 0 is cropped at
    // the two larger sizes. The cases are sample points and don't fix the exact limits.
    const Case cases[] = {{1, 1920, 1080, true},  {1, 1080, 1080, false}, {1, 1280, 1200, false},
                          {0, 2944, 2208, true},  {0, 4000, 3000, true},  {0, 1920, 1080, false},
                          {2, 1920, 1080, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CChannelRenderer::CropsForDewarp(c.lens, c.w, c.h), c.crop)
            << c.lens << " " << c.w << "x" << c.h;
}

TEST_F(RendererTest, DewarpedPicturesGoToTheTileAsPackedOutput)
{
    // A new worker's recorded view keeps pictures from being dewarped, so it has to be changed
    // before the picture is pushed.
    Worker().SetRecordedView(0);
    Worker().SetFisheyeMode(2, 1, 7);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"init:1", "view:1,4"}));
    EXPECT_EQ(Worker().IsRedrawPending(), 1);
    m_display.rect = {10, 20, 651, 500};  // 641 wide
    PushPicture(64, 48);
    // The tile is 651 - 10 = 641 wide and 500 - 20 = 480 high; the odd width goes up to 642. The
    // size drawn, 200x100, is the fake's, and the picture sent to the tile takes that size, not
    // the one asked for.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"res:642x480 64x48", "draw:200x100 flag -1"}));
    ASSERT_EQ(m_display.rendered.size(), 1u);
    const RenderedPicture& r = m_display.rendered[0];
    EXPECT_EQ(r.format, kPictureFormatBgra);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 100);
    // For packed output the stride field carries the size of the whole picture, 200 * 100 * 4 =
    // 80000 bytes, not of one row.
    EXPECT_EQ(r.firstStride, 200 * 100 * 4);
    EXPECT_EQ(r.firstByte, 0x5A);
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        ASSERT_EQ(FakeEngine().converts.size(), 1u);
        EXPECT_EQ(FakeEngine().converts[0].destWidth, 320);
        EXPECT_EQ(FakeEngine().converts[0].destHeight, 320);
    }
    // The snapshot is the dewarped output, not the 64x48 picture that was pushed.
    VideoPictureCopy copy = Worker().GetPicture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 200);
    EXPECT_EQ(*copy->format, kPictureFormatBgra);
    EXPECT_EQ(copy->planes[0][0], 0x5A);
    int32_t lens = 0;
    EXPECT_EQ(Worker().GetDewarpLens(&lens), 1);
    EXPECT_EQ(lens, 2);
    // Another lens makes a new handle.
    Worker().SetFisheyeMode(5, 3, 6);
    // The old handle is released before the new one is made, which leaves one live.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"term", "init:4", "view:3,5"}));
    EXPECT_EQ(FakeWarplens::Get().live, 1);
}

TEST_F(RendererTest, ASnapshotOfAnOddHeightCopiesEveryChromaRow)
{
    // As the decoder hands it out: 64 x 45 luma, 23 chroma rows of 32.
    const int32_t w = 64, h = 45, chromaRows = 23;
    auto f = MakeFrame(9, 1, 100, 0, w, h);
    for (int i = 0; i < 3; ++i) {
        const int32_t stride = i == 0 ? w : w / 2;
        const int32_t rows = i == 0 ? h : chromaRows;
        ByteBuffer plane(new uint8_t[size_t(stride) * size_t(rows)]);
        std::memset(plane.get(), 128, size_t(stride) * size_t(rows - 1));
        // Only the last row differs from 128. Halving 45 rounds down to 22 rows, so a copy sized
        // that way would miss this row, and the check of chroma byte 32 * 23 - 1 = 735 would fail.
        std::memset(plane.get() + size_t(stride) * size_t(rows - 1), 200 + i, size_t(stride));
        f->AttachPlane(i, std::move(plane), stride);
    }
    m_stream.PushFrame(std::move(f), 0);
    Worker().RunTurn();
    VideoPictureCopy copy = Worker().GetPicture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->planes[0][size_t(w) * size_t(h - 1)], 200);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(copy->planes[i][size_t(w / 2) * size_t(chromaRows) - 1], 200 + i) << i;
}

TEST_F(RendererTest, ARecordedViewOfOneIsNeverDewarped)
{
    Worker().SetFisheyeMode(2, 1, 5);
    // Drops the calls made by choosing the mode, so the empty log below speaks for the picture
    // alone.
    Calls();
    PushPicture(64, 48);
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(m_display.rendered.size(), 1u);
    EXPECT_EQ(m_display.rendered[0].format, kPictureFormatPlanar);
}

TEST_F(RendererTest, WithoutALensADewarpedViewFallsBackToTheOverview)
{
    // A dewarped view chosen while the stream's lens became 0.
    CChannelRenderer& worker = Worker();
    // With the recorded view out of the way, the missing lens is the one thing left that can stop
    // the dewarp.
    worker.SetRecordedView(0);
    worker.SetFisheyeMode(3, 1, 5);
    worker.SetLensId(0);
    PushPicture(64, 48);
    EXPECT_EQ(worker.GetViewMode(), 2);
    ASSERT_EQ(m_viewer.dewarpViews.size(), 1u);
    EXPECT_EQ(m_viewer.dewarpViews[0], 2);
    EXPECT_EQ(m_display.rendered[0].format, kPictureFormatPlanar);
}

TEST_F(RendererTest, PositionsRoundTripAndAreCappedAtNine)
{
    ViewPositionRecord records[12];
    for (int i = 0; i < 12; ++i)
        records[i] = {{0, 0}, float(i), float(i) * 2, 1.5f};
    Worker().SetPositions(12, records);  // no handle yet: nothing
    EXPECT_TRUE(Calls().empty());
    Worker().SetFisheyeMode(2, 1, 3);
    Worker().SetPositions(12, records);
    // Room for exactly the cap: of the twelve records, indices 0 to 8 are kept. Record 8 comes
    // back with pan 8 and tilt 8 * 2 = 16.
    ViewPositionRecord back[9] = {};
    int32_t count = 0;
    Worker().GetPositions(&count, back);
    EXPECT_EQ(count, 9);
    EXPECT_FLOAT_EQ(back[8].pan, 8.0f);
    EXPECT_FLOAT_EQ(back[8].tilt, 16.0f);
    EXPECT_FLOAT_EQ(back[8].zoom, 1.5f);
}

TEST_F(RendererTest, MouseSteeringCallsWarplensWithTheTileRectangle)
{
    Worker().FisheyeMouseDown(1, 2);  // no handle: nothing
    EXPECT_EQ(Worker().IsDragging(), 0);
    Worker().SetFisheyeMode(2, 1, 3);
    Calls();
    m_display.rect = {10, 20, 110, 220};
    Worker().FisheyeMouseDown(5, 6);
    EXPECT_EQ(Worker().IsDragging(), 1);
    Worker().FisheyeMouseMove(7, 8);
    Worker().FisheyeDoubleClick(7, 8);  // skipped for view code 3
    Worker().FisheyeMouseWheel(-2, 0, 7, 8);  // skipped too
    Worker().FisheyeMouseUp(9, 9);
    EXPECT_EQ(Worker().IsDragging(), 0);
    // The first number is the mouse event: 0 down, 3 move, 1 up, and 2 for the double click below.
    // The rectangle is the tile's, handed over unchanged beside the point.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"mouse:0@5,6 10,20,110,220",
                                                 "mouse:3@7,8 10,20,110,220",
                                                 "mouse:1@9,9 10,20,110,220"}));
    // The same lens with view 6 lets the double click and the wheel through, which view 3 held
    // back.
    Worker().SetFisheyeMode(2, 1, 6);
    Calls();
    Worker().FisheyeDoubleClick(1, 1);
    Worker().FisheyeMouseWheel(3, 0, 1, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"mouse:2@1,1 10,20,110,220", "wheel:3"}));
}

TEST_F(RendererTest, APendingRedrawIsServedWhenNoFrameWaits)
{
    Worker().SetRecordedView(0);
    // Shown without a lens, this is the first of the two renders counted at the end. The second
    // comes from the mode change alone, as no other frame is pushed.
    PushPicture(64, 48);
    Worker().SetFisheyeMode(2, 1, 4);
    m_clock.Advance(40);
    Worker().RunTurn();
    EXPECT_EQ(Worker().IsRedrawPending(), 0);
    EXPECT_EQ(m_display.rendered.size(), 2u);
}

}  // namespace

// The OSD layer: redraw limit, grid, selection insets and flashing.
#include "DisplayTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <thread>

using RendererOsd = RendererFixture;

TEST_F(RendererOsd, RedrawsAtMostEvery90Milliseconds)
{
    CD3DRender2& r = StartRenderer(4, 400, 300);
    m_clock.Advance(1000);
    EXPECT_EQ(r.RedrawOsd(), 1);
    EXPECT_EQ(r.RedrawOsd(), 0);
    m_clock.Advance(89);
    EXPECT_EQ(r.RedrawOsd(), 0);
    m_clock.Advance(1);
    EXPECT_EQ(r.RedrawOsd(), 1);
    EXPECT_EQ(m_log.lastOsd.tile, -1);
    EXPECT_EQ(m_log.lastOsd.surface, r.OsdSurface());
    EXPECT_EQ(RectWidth(*m_log.lastOsd.rect), 400);
    EXPECT_EQ(m_log.lastOsd.user, &m_log);
}

TEST_F(RendererOsd, TwoInvalidations40MsApartGiveTwoRedraws90MsApart)
{
    CD3DRender2& r = StartRenderer(4, 400, 300);
    m_clock.Advance(1000);
    r.RenderCycle();  // the layout's own invalidation
    const int before = m_log.osdDraws;
    m_clock.Advance(200);
    std::vector<int> redrawnAt;
    for (int t = 0; t <= 240; t += 10) {
        if (t == 0 || t == 40)
            r.InvalidateOsd(-1);
        if (t % 30 == 0) {
            const int draws = m_log.osdDraws;
            r.RenderCycle();
            if (m_log.osdDraws > draws)
                redrawnAt.push_back(t);
        }
        m_clock.Advance(10);
    }
    EXPECT_EQ(redrawnAt, (std::vector<int>{0, 90}));
    EXPECT_EQ(m_log.osdDraws, before + 2);
    EXPECT_FALSE(r.IsOsdDirty());
}

TEST_F(RendererOsd, GridAndSelectionInsetsAreDrawnOnTheTransparentLayer)
{
    CD3DRender2& r = StartRenderer(16, 400, 300);  // layout 8, tiles 100 x 75
    r.HitTestSelect(150, 100);                     // tile 5: (100, 75) - (200, 150)
    m_clock.Advance(1000);
    ASSERT_EQ(r.RedrawOsd(), 1);
    EXPECT_EQ(Osd(150, 75), 0xFF000000u) << "grid line on the top edge";
    EXPECT_EQ(Osd(100, 110), 0xFF000000u) << "grid line on the left edge";
    EXPECT_EQ(Osd(150, 76), 0xFF0892EDu) << "selection inset 1";
    EXPECT_EQ(Osd(150, 77), 0xFF0892EDu) << "selection inset 2";
    EXPECT_EQ(Osd(150, 78), 0u) << "transparent inside";
    EXPECT_EQ(Osd(198, 110), 0xFF0892EDu) << "right side, inset 2";
    EXPECT_EQ(Osd(50, 40), 0u);
    EXPECT_EQ(Osd(0, 40), 0xFF000000u) << "the client rectangle's left edge";

    // The composite shows through where the layer is transparent.
    r.RenderCycle();
    const QImage frame = m_target.Frame();
    EXPECT_EQ(frame.pixel(50, 40), 0xFF1F1F1Fu);
    EXPECT_EQ(frame.pixel(150, 76), 0xFF0892EDu);
}

TEST_F(RendererOsd, OneTileLayoutOutlinesTheSelectedTileOnly)
{
    CD3DRender2& r = StartRenderer(1, 200, 100);
    m_clock.Advance(1000);
    ASSERT_EQ(r.RedrawOsd(), 1);
    EXPECT_EQ(Osd(100, 0), 0xFF0892EDu);
    EXPECT_EQ(Osd(199, 50), 0xFF0892EDu);
    EXPECT_EQ(Osd(100, 99), 0xFF0892EDu);
    EXPECT_EQ(Osd(100, 1), 0u);
}

TEST_F(RendererOsd, FlashingShowsSixLitPhasesOver56Redraws)
{
    CD3DRender2& r = StartRenderer(16, 400, 300);
    r.FlashTile(5);
    EXPECT_EQ(r.FlashingTile(), 5);
    int lit = 0;
    int phases = 0;
    bool wasLit = false;
    for (int n = 0; n < 56; ++n) {
        m_clock.Advance(90);
        ASSERT_EQ(r.RedrawOsd(), 1);
        const bool on = Osd(150, 76) == 0xFFFF0000u;
        EXPECT_EQ(on, (n / 5) % 2 == 0) << "redraw " << n;
        lit += on;
        phases += on && !wasLit;
        wasLit = on;
        EXPECT_EQ(r.FlashingTile(), n < 55 ? 5 : -1) << n;
    }
    EXPECT_EQ(lit, 30);
    EXPECT_EQ(phases, 6);
    m_clock.Advance(90);
    r.RedrawOsd();
    EXPECT_NE(Osd(150, 76), 0xFFFF0000u);
    r.FlashTile(16);
    EXPECT_EQ(r.FlashingTile(), -1);
}

// Pictures of new seconds every 30 ms (fast play on a few tiles): each is
// presented with the OSD layer drawn for it in the same cycle, its time
// already the tile's; a picture of the same second waits for the usual 90 ms.
TEST_F(RendererOsd, EachPictureOfANewTimeIsPresentedWithItsOsdDrawnInTheSameCycle)
{
    CD3DRender2& r = StartRenderer(4, 400, 300);
    m_clock.Advance(1000);
    r.RenderCycle();  // the layout's own invalidation
    constexpr LocalSeconds kTime = 1'700'000'000;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        m_clock.Advance(30);
        CTestPicture p = CTestPicture::SolidYv12(64, 48, {41, 240, 110}, k % 2);
        p->frameTime1 = kTime + LocalSeconds(4 * k);
        p->frameTime2 = FrameTime(kTime + uint32_t(4 * k));
        ASSERT_EQ(r.UploadFrame(&p.Get()), 0);
        EXPECT_EQ(r.GetTileFrameTime(k % 2), p->frameTime1) << "the time goes with the picture";
        EXPECT_EQ(r.GetTileFrameTime2(k % 2), p->frameTime2);
        const int draws = m_log.osdDraws;
        r.RenderCycle();
        EXPECT_EQ(m_log.osdDraws, draws + 1);
        EXPECT_FALSE(r.IsOsdDirty());
    }
    // The same second again: no redraw sooner than 90 ms after the last.
    m_clock.Advance(30);
    CTestPicture same = CTestPicture::SolidYv12(64, 48, {41, 240, 110}, 1);
    same->frameTime1 = kTime + 20;
    same->frameTime2 = FrameTime(kTime + 20);
    ASSERT_EQ(r.UploadFrame(&same.Get()), 0);
    const int draws = m_log.osdDraws;
    r.RenderCycle();
    EXPECT_EQ(m_log.osdDraws, draws);
}

// A picture arriving from a decoder thread while a cycle draws the OSD layer
// (the composite already sampled): the frame presented shows the old picture,
// so its OSD must still carry the old picture's time, and the next cycle
// presents the new picture with the new time.
namespace {
struct UploadDuringOsd {
    CD3DRender2* renderer = nullptr;
    const VideoPicture* picture = nullptr;
    std::thread uploader;
    std::mutex mutex;
    std::condition_variable changed;
    bool uploaded = false;
    LocalSeconds drawnTime = 0;
};
UploadDuringOsd* g_duringOsd = nullptr;

void UploadWhileDrawing(const OsdDrawContext*)
{
    UploadDuringOsd& s = *g_duringOsd;
    if (s.uploader.joinable())
        return;
    s.uploader = std::thread([&s] {
        s.renderer->UploadFrame(s.picture);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.uploaded = true;
        s.changed.notify_all();
    });
    // A sound renderer holds the upload until the cycle ends, so this wait
    // runs out; a racy one lets the new time in before the layer is drawn.
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait_for(lock, std::chrono::milliseconds(300), [&s] { return s.uploaded; });
    s.drawnTime = s.renderer->GetTileFrameTime(0);
}
}  // namespace

TEST_F(RendererOsd, APictureUploadedWhileTheOsdIsDrawnWaitsForTheNextCycle)
{
    CD3DRender2& r = StartRenderer(4, 400, 300);
    m_clock.Advance(1000);
    constexpr LocalSeconds kOld = 1'700'000'000, kNew = kOld + 7;
    CTestPicture old = CTestPicture::SolidYv12(64, 48, {41, 240, 110}, 0);
    old->frameTime1 = kOld;
    ASSERT_EQ(r.UploadFrame(&old.Get()), 0);
    r.RenderCycle();
    RECT tile{};
    ASSERT_TRUE(r.GetTileRect(0, &tile));
    const QPoint centre = Centre(tile);
    const uint32_t oldColour = m_target.Frame().pixel(centre);

    CTestPicture fresh = CTestPicture::SolidYv12(64, 48, {145, 54, 34}, 0);
    fresh->frameTime1 = kNew;
    UploadDuringOsd state;
    state.renderer = &r;
    state.picture = &fresh.Get();
    g_duringOsd = &state;
    r.SetOsdDrawCallback(&UploadWhileDrawing);
    m_clock.Advance(100);
    r.InvalidateOsd(-1);
    r.RenderCycle();
    ASSERT_TRUE(state.uploader.joinable()) << "the OSD layer was not drawn";
    state.uploader.join();
    g_duringOsd = nullptr;
    r.SetOsdDrawCallback(&CCallbackLog::Osd);
    EXPECT_EQ(m_target.Frame().pixel(centre), oldColour) << "the composite was sampled before the upload";
    EXPECT_EQ(state.drawnTime, kOld) << "the OSD time is that of the picture the frame shows";

    m_clock.Advance(100);
    r.RenderCycle();
    EXPECT_NE(m_target.Frame().pixel(centre), oldColour) << "the new picture is presented next";
    EXPECT_EQ(r.GetTileFrameTime(0), kNew);
}

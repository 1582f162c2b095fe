// A paused tile window is idle: with the OSD tick running and pictures shown,
// nothing is presented or repainted while nothing changes; and each kind of
// change (a step, a seek, a zoom, the OSD switched, a layout, a resize, the
// window uncovered) still reaches the screen.
#include "GrabProbes.h"
#include "TileWindowSupport.h"
#include "support/CPaintCounter.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int32_t kTime = 1'700'000'000;
// Tiles of the 2 x 2 layout on 600 x 400 are 300 x 200; tile 2 is bottom left.
const QRect kTile2Date(160, 200, 140, 20);
const QRect kTile2Title(0, 200, 150, 20);

uint32_t ArgbOf(YuvColour c) { return ReferenceArgb(c.y, c.u, c.v); }

}  // namespace

class IdleTileWindow : public TileWindowFixture {
protected:
    void SetUp() override
    {
        TileWindowFixture::SetUp();
        Make(1, 600, 400);
        Lib().installEventFilter(&m_paints);
        for (int32_t tile = 0; tile < 4; ++tile) {
            m_groups.push_back(MakeChannel(m_dir, tile + 1, ""));
            ASSERT_NE(m_groups.back(), nullptr);
            m_groups.back()->SetKeepAspect(0);
            m_display->SetTileFileGroup(tile, m_groups.back().get());
            Show(tile, kTime, kTime, m_colours[tile]);
        }
        // The OSD timer keeps ticking throughout, as in the program.
        ASSERT_TRUE(m_display->OsdTimerRunning());
        ASSERT_TRUE(Shows([&](const QImage& f) {
            for (int32_t tile = 0; tile < 4; ++tile)
                if (!NearArgb(f.pixel(TileCentre(tile)), ArgbOf(m_colours[tile]), 6))
                    return false;
            return CountPixels(f, kTile2Title, kWhite) > 0;
        })) << "the pictures and their OSD never showed";
        // Each present is painted on the GUI thread.
        ASSERT_TRUE(PumpUntil([&] { return m_paints.paints > 0; })) << "presents never painted";
    }

    void TearDown() override
    {
        if (m_display)
            Lib().removeEventFilter(&m_paints);
        TileWindowFixture::TearDown();
    }

    QPoint TileCentre(int32_t tile)
    {
        RECT r{};
        Lib().GetTileRect(tile, &r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    uint64_t Presents() { return Lib().PresentTarget().PresentCount(); }

    // Waits until the presented frame satisfies ready.
    template <typename Ready>
    bool Shows(Ready ready)
    {
        return PumpUntil([&] {
            const QImage frame = Lib().PresentTarget().Frame();
            return !frame.isNull() && ready(frame);
        });
    }

    // Waits until the window has settled (nothing left to draw, no present
    // for half a second), then lets a second of OSD ticks pass: nothing may
    // be presented or painted meanwhile.
    void ExpectIdle(const std::string& after)
    {
        CD3DRender2* renderer = Lib().Renderer();
        uint64_t seen = Presents();
        QElapsedTimer quiet;
        quiet.start();
        const bool settled = PumpUntil([&] {
            if (Presents() != seen || renderer->IsOsdDirty()) {
                seen = Presents();
                quiet.restart();
            }
            return quiet.elapsed() >= 500;
        });
        ASSERT_TRUE(settled) << "still presenting after " << after;
        const uint64_t presents = Presents();
        const int paints = m_paints.paints;
        QElapsedTimer second;
        second.start();
        while (second.elapsed() < 1000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        EXPECT_EQ(Presents(), presents) << "presented while idle after " << after;
        EXPECT_EQ(m_paints.paints, paints) << "repainted while idle after " << after;
    }

    const YuvColour m_colours[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16}};
    CPaintCounter m_paints;
};

TEST_F(IdleTileWindow, PresentsNothingWhileNothingChangesAndEachChangeStillShows)
{
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("the first pictures"));

    // A step and a seek while paused: a new picture, a new time in the OSD.
    struct Move {
        const char* name;
        YuvColour colour;
        int32_t time;
    };
    const Move moves[] = {{"a step", {112, 200, 60}, kTime + 1}, {"a seek", {60, 100, 200}, kTime + 7200}};
    for (const Move& move : moves) {
        const QImage date = Lib().PresentTarget().Frame().copy(kTile2Date);
        Show(2, move.time, move.time, move.colour);
        EXPECT_TRUE(Shows([&](const QImage& f) {
            return NearArgb(f.pixel(TileCentre(2)), ArgbOf(move.colour), 6) && f.copy(kTile2Date) != date;
        })) << move.name << ": picture or time not shown";
        ASSERT_NO_FATAL_FAILURE(ExpectIdle(move.name));
    }

    // Zoom into the top left quadrant of a four-colour picture.
    const YuvColour quadrants[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16}};
    CTestPicture four = CTestPicture::Yv12(320, 240, quadrants, 3);
    four->frameTime1 = four->frameTime2 = kTime;
    ASSERT_EQ(m_display->RenderFrame(four.Get()), 0);
    RECT r{};
    Lib().GetTileRect(3, &r);
    const QPoint lowerRight(r.left + RectWidth(r) * 3 / 4, r.top + RectHeight(r) * 3 / 4);
    ASSERT_TRUE(Shows([&](const QImage& f) { return NearArgb(f.pixel(lowerRight), ArgbOf(quadrants[3]), 6); }));
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("a four-colour picture"));
    m_display->SetTileZoomRect(3, 0.0, 0.0, 0.5, 0.5, 200);
    EXPECT_TRUE(Shows([&](const QImage& f) { return NearArgb(f.pixel(lowerRight), ArgbOf(quadrants[0]), 6); }))
        << "zoom not shown";
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("a zoom"));

    // The OSD switched off and on again, by the viewer's flag alone.
    m_viewer.osdOn = 0;
    EXPECT_TRUE(Shows([&](const QImage& f) { return CountPixels(f, kTile2Title, kWhite) == 0; }))
        << "OSD still shown";
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("the OSD switched off"));
    m_viewer.osdOn = 1;
    EXPECT_TRUE(Shows([&](const QImage& f) { return CountPixels(f, kTile2Title, kWhite) > 0; }))
        << "OSD not shown again";

    // One tile alone, then the 2 x 2 layout again.
    const QPoint inTile3(450, 300);
    m_display->SetLayout(0);
    EXPECT_TRUE(Shows([&](const QImage& f) { return NearArgb(f.pixel(inTile3), ArgbOf(m_colours[0]), 6); }))
        << "single view not shown";
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("a layout change"));
    m_display->SetLayout(1);
    EXPECT_TRUE(Shows([&](const QImage& f) { return NearArgb(f.pixel(inTile3), ArgbOf(quadrants[0]), 6); }))
        << "2 x 2 not shown again";

    // A resize.
    m_display->resize(500, 300);
    EXPECT_TRUE(Shows([&](const QImage& f) {
        return f.size() == QSize(500, 300) && NearArgb(f.pixel(TileCentre(1)), ArgbOf(m_colours[1]), 6);
    })) << "resize not shown";
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("a resize"));

    // Uncovered: the window system asks for the window again, and it paints
    // the last frame without a new present.
    const int paints = m_paints.paints;
    m_parent.hide();
    m_parent.show();
    EXPECT_TRUE(PumpUntil([&] { return m_paints.paints > paints; })) << "no repaint when shown again";
    const QImage shown = Lib().grab().toImage();
    EXPECT_TRUE(NearArgb(shown.pixel(TileCentre(1)), ArgbOf(m_colours[1]), 6));
    ASSERT_NO_FATAL_FAILURE(ExpectIdle("the window shown again"));
}

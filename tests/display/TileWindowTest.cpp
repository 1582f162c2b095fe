// The main view's tile window on the real display: grabbed tiles (icons,
// OSD texts), the draw log's faces, navigation, layouts, zoom, the OSD tick,
// input reaching the viewer, and device loss.
#include "GrabProbes.h"
#include "TileWindowSupport.h"

#include "backup/TimeZone.h"
#include "platform/d3d9/ID3DXFont.h"
#include "platform/resource/WinResource.h"

#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <utility>

#include <QFontMetrics>
#include <QPainter>

namespace {

// The same second as the video that MakeChannel writes.
constexpr int32_t kTime = 1'700'000'000;  // 2023-11-14 22:13:20

// Keeps the order of the log and drops other entries, such as the "sprite" lines; rfind with
// position 0 matches at the start of a line only.
std::vector<std::string> FontLines(const std::vector<std::string>& log)
{
    std::vector<std::string> fonts;
    for (const std::string& line : log)
        if (line.rfind("font ", 0) == 0)
            fonts.push_back(line);
    return fonts;
}

// Compares whole lines, so for a font line the face, the size and the text must all agree.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

using TileWindow = TileWindowFixture;

// 2x2 on 600 x 400: tile 0 without channel, tile 1 a channel without video,
// tile 2 a playing channel, tile 3 empty again.
class TileWindowGrab : public TileWindowFixture {
protected:
    void Build()
    {
        Make(1, 600, 400);
        m_groups.push_back(MakeChannel(m_dir, 1, ""));
        m_groups.push_back(MakeChannel(m_dir, 2, ""));
        ASSERT_NE(m_groups[0], nullptr);
        ASSERT_NE(m_groups[1], nullptr);
        // The tick of the test, not the timer's, sets the texts here.
        m_display->StopOsdTimer();
        // A channel flagged as having no video gets the icon in its tile instead of a picture.
        m_groups[0]->SetNoVideoNow(1);
        // The 320 x 240 picture has to fill the 300 x 200 tile. With its aspect kept it would be
        // about 266 pixels wide, and the bars beside it would upset the checks that count black
        // pixels.
        m_groups[1]->SetKeepAspect(0);
        m_display->SetTileFileGroup(1, m_groups[0].get());
        m_display->SetTileFileGroup(2, m_groups[1].get());
        Show(2, kTime, kTime);
        // The tick reads both the channel and the picture's times, so it comes after both are in
        // place.
        m_display->OnTimer(CDisplay::kOsdTimer);
        // Set after the tick, because the tick fills the meta lines from the channel, which has no
        // metadata here.
        m_display->Panel(2)->SetMetaLines("2/3", "META LINE");
        Lib().InvalidateOsd(2);
    }

    // Waits until the window shows what ready() wants, then keeps both the
    // present target's and the widget's picture.
    template <typename Ready>
    QImage GrabWhen(const char* name, Ready ready)
    {
        QImage widget;
        // The OSD is asked for again on each round, since the wanted state may take several frames
        // to reach the widget. The conversion to RGB32 gives all grabs one pixel format, so
        // colours compare as plain values.
        const bool ok = PumpUntil([&] {
            Lib().InvalidateOsd(2);
            widget = Lib().grab().toImage().convertToFormat(QImage::Format_RGB32);
            return ready(widget);
        });
        // Both pictures are saved before the check, so a timeout leaves something to look at. The
        // expectation does not stop the test: the caller gets the last grab and its own checks
        // then show which part is absent.
        widget.save(ArtefactPath((std::string(name) + "_widget.png").c_str()));
        Lib().PresentTarget().Frame().copy().save(ArtefactPath((std::string(name) + "_present.png").c_str()));
        EXPECT_TRUE(ok) << "see " << ArtefactPath(name).toStdString();
        return widget;
    }
};

TEST_F(TileWindowGrab, IconsAndOsdTextsSitWhereTheyBelong)
{
    Build();
    const QImage banner = Bitmap(303);
    const QImage icon = Bitmap(228);
    // The positions below are worked out from these sizes, so a changed bitmap should fail here
    // first. In a 300 x 200 tile the banner sits at 150 - 54 = 96 and 100 - 7 = 93. The icon's odd
    // width halves to 42, which puts it at 300 + 150 - 42 = 408 and 100 - 29 = 71.
    ASSERT_EQ(banner.size(), QSize(108, 14));
    ASSERT_EQ(icon.size(), QSize(85, 58));
    // Tiles are 300 x 200.
    const QImage shot = GrabWhen("tile_window_osd_on", [&](const QImage& g) {
        // Banner, icon and texts need not appear in the same frame, so the wait asks for all of
        // them together: title in the left half of tile 2, date in the right half, meta lines at
        // the bottom.
        return HoldsAt(g, banner, 150 - 54, 100 - 7) && HoldsAt(g, icon, 300 + 150 - 42, 100 - 29) &&
               CountPixels(g, QRect(0, 200, 150, 40), kWhite) > 0 &&
               CountPixels(g, QRect(150, 200, 150, 30), kWhite) > 0 &&
               CountPixels(g, QRect(150, 320, 150, 80), kWhite) > 0;
    });
    EXPECT_TRUE(HoldsAt(shot, banner, 96, 93)) << "banner 303 centred in tile 0";
    EXPECT_TRUE(HoldsAt(shot, icon, 408, 71)) << "icon 228 centred in tile 1";
    // Tile 3 starts at (300, 200), so the offsets of tile 0 give 300 + 96 and 200 + 93.
    EXPECT_TRUE(HoldsAt(shot, banner, 396, 293)) << "banner in the empty tile 3";
    EXPECT_EQ(CountPixels(shot, QRect(450, 0, 150, 40), kWhite), 0) << "no date without video";

    // Tile 2 starts at (0, 200). Its title and info line take the left half, the date the right
    // half, and the meta lines the bottom right quarter.
    const QRect title(0, 200, 150, 20);
    const QRect date(160, 200, 140, 20);
    const QRect info(0, 214, 150, 28);
    const QRect meta(150, 320, 150, 80);
    EXPECT_GT(ShadowedWhite(shot, title), 0) << "white title over its black shadow";
    EXPECT_GT(ShadowedWhite(shot, date), 0) << "date and time top right";
    EXPECT_GT(CountPixels(shot, info, kWhite), 0) << "info line under the title";
    EXPECT_GT(CountPixels(shot, meta, kWhite), 0) << "meta lines bottom right";
    // This area is 150 x 80 and centred in tile 2. It overlaps the corner of the meta area, so it
    // also fails if the meta lines grow upwards into the picture.
    const QRect centre(75, 260, 150, 80);
    EXPECT_EQ(CountPixels(shot, centre, kWhite) + CountPixels(shot, centre, kBlack), 0) << "tile centre is picture";
    // Texts stay inside their tile.
    EXPECT_EQ(CountPixels(shot, QRect(300, 200, 4, 200), kWhite), 0);

    // The viewer holds the OSD switch. Turning it off has to remove the texts and shadows, while
    // the banner and icon stay.
    m_viewer.osdOn = 0;
    const QImage off = GrabWhen("tile_window_osd_off", [&](const QImage& g) {
        return CountPixels(g, QRect(0, 200, 300, 200), kWhite) == 0;
    });
    EXPECT_TRUE(HoldsAt(off, banner, 96, 93));
    EXPECT_TRUE(HoldsAt(off, icon, 408, 71));
    // The area is tile 2 drawn in by two pixels on each side, x 2 to 297 and y 202 to 397.
    EXPECT_EQ(CountPixels(off, QRect(2, 202, 296, 196), kBlack), 0) << "no shadows either (grid lines aside)";
    // Counts over the whole window, banner and icon included, so those bitmaps must not contain
    // pure white themselves.
    EXPECT_EQ(CountPixels(off, QRect(0, 0, 600, 400), kWhite), 0) << "no title on the channel without video";
}

TEST_F(TileWindow, DrawLogNamesTheInstalledFaceOfEachSizeClass)
{
    struct Case {
        int32_t layout;
        int width, height;
        int32_t tile;
        const char* title;
        const char* time;
    };
    // The size class follows the tile, not the window: 300-pixel and 150-pixel tiles both use size
    // 10, while the single 720-pixel tile uses 16.
    const Case cases[] = {
        {1, 600, 400, 0, "font [DejaVu Sans 10] D_C", "font [DejaVu Sans 10] 2023-11-14 22:13:20"},
        {0, 720, 480, 0, "font [DejaVu Sans 16] D_C", "font [DejaVu Sans 16] 2023-11-14 22:13:20"},
        // 150-pixel tiles: the date does not fit in half, the time alone shows.
        {8, 600, 400, 0, "font [DejaVu Sans 10] D_C", "font [DejaVu Sans 10] 22:13:20"},
    };
    m_groups.push_back(MakeChannel(m_dir, 1, ""));
    ASSERT_NE(m_groups[0], nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Make(c.layout, c.width, c.height);
        m_display->SetTileFileGroup(c.tile, m_groups[0].get());
        Show(c.tile, kTime, kTime);
        m_display->OnTimer(CDisplay::kOsdTimer);
        // Started after the tick, so the log covers draws made once the panel has its texts.
        CD3D9TestHooks::StartDrawLog();
        std::vector<std::string> fonts;
        // Lines are gathered over all rounds, because one round may take the log before the texts
        // are drawn. The time line ends the wait; title and info line must have been logged by
        // then.
        EXPECT_TRUE(PumpUntil([&] {
            Lib().InvalidateOsd(c.tile);
            for (const std::string& line : FontLines(CD3D9TestHooks::TakeDrawLog()))
                fonts.push_back(line);
            return Contains(fonts, c.time);
        }));
        EXPECT_TRUE(Contains(fonts, c.title));
        // The info line uses the same face as the title, so its expected entry is the title's with
        // "D_C" swapped out: "font [DejaVu Sans 10] H264(1920x1080), PCM".
        EXPECT_TRUE(Contains(fonts, std::string(c.title).replace(std::string(c.title).find("D_C"), 3,
                                                                  "H264(1920x1080), PCM")));
        // The window goes before the next case builds its own; the channel stays in m_groups and
        // is used again.
        m_display.reset();
    }
}

TEST_F(TileWindow, MetaLinesFallBackToTheSmallestFaceAndNeedTheLowerLine)
{
    Make(8, 600, 400);  // 150 x 100 tiles
    // A timer tick would replace the meta lines set below with the channel's own, which are empty.
    m_display->StopOsdTimer();
    m_groups.push_back(MakeChannel(m_dir, 1, ""));
    m_display->SetTileFileGroup(0, m_groups[0].get());
    Show(0, kTime, kTime);
    m_display->OnTimer(CDisplay::kOsdTimer);
    const std::string longLine = "a meta line far too long for a small tile";
    struct Case {
        const char* what;
        std::string label, text;
        std::vector<std::string> wanted, unwanted;
    };
    // The log names the installed face, Liberation Mono, where Courier New was asked for. The
    // label follows the size chosen for the text: the long line takes "2/3" down to size 4 with
    // it. The last case has a label but no text, and then neither is drawn.
    const Case cases[] = {
        {"falls back to Courier New -4", "2/3", longLine,
         {"font [Liberation Mono 4] " + longLine, "font [Liberation Mono 4] 2/3"}, {}},
        {"a short line keeps the largest face", "1/1", "ok", {"font [Liberation Mono 14] ok"}, {}},
        {"empty lower line hides both", "2/3", "", {}, {"font [Liberation Mono 14] 2/3", "font [Liberation Mono 4] 2/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_display->Panel(0)->SetMetaLines(c.label, c.text);
        // Restarted after the lines are set, so entries of the case before do not count for this
        // one.
        CD3D9TestHooks::StartDrawLog();
        std::vector<std::string> fonts;
        ASSERT_TRUE(PumpUntil([&] {
            Lib().InvalidateOsd(0);
            for (const std::string& line : FontLines(CD3D9TestHooks::TakeDrawLog()))
                fonts.push_back(line);
            // The time is drawn whatever the meta lines are, so it proves that the panel was
            // drawn. The last case needs this: without it, an empty log would pass as hidden
            // lines.
            return Contains(fonts, "font [DejaVu Sans 10] 22:13:20");
        }));
        for (const std::string& w : c.wanted)
            EXPECT_TRUE(Contains(fonts, w)) << w;
        for (const std::string& u : c.unwanted)
            EXPECT_FALSE(Contains(fonts, u)) << u;
    }
}

TEST_F(TileWindow, ArrowKeysMoveTheSelectionWithinTheLayout)
{
    struct Case {
        int32_t layout;
        int32_t from;
        Qt::Key key;
        int32_t to;
    };
    // Left and Right step by one, Up and Down by the number of columns, and the result wraps at
    // the tile count. In 4x4, Up from 0 gives 0 - 4 + 16 = 12 and Down from 13 gives 17 - 16 = 1.
    // Left from 0 goes to the last tile of the page, not to the end of its row. With a single tile
    // each step ends at 0.
    const Case cases[] = {
        {1, 0, Qt::Key_Up, 2},    {1, 0, Qt::Key_Left, 3},  {1, 3, Qt::Key_Right, 0}, {1, 1, Qt::Key_Down, 3},
        {1, 3, Qt::Key_Down, 1},  {8, 0, Qt::Key_Up, 12},   {8, 15, Qt::Key_Right, 0}, {8, 0, Qt::Key_Left, 15},
        {8, 13, Qt::Key_Down, 1}, {0, 0, Qt::Key_Right, 0}, {0, 0, Qt::Key_Up, 0},
    };
    Make(1, 400, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to));
        // The layout comes first, because a start tile such as 15 does not exist on the 2x2 page.
        m_display->SetLayout(c.layout);
        m_display->SelectTile(c.from);
        // Confirms the start, so that a failure below points at the key and not at the selection
        // before it.
        ASSERT_EQ(m_display->GetSelectedTile(), c.from);
        QTest::keyClick(&Lib(), c.key);
        EXPECT_EQ(m_display->GetSelectedTile(), c.to);
    }
}

TEST_F(TileWindow, TilesPerLayoutReplaceAnUnknownLayoutByFourByFour)
{
    Make(1, 400, 300);
    // Layout 15 (64 tiles) cannot be applied to this window's 16 tiles.
    const std::pair<int32_t, int> cases[] = {{0, 1}, {1, 4}, {5, 9}, {6, 12}, {8, 16}, {16, 6}};
    for (const auto& [layout, tiles] : cases) {
        m_display->SetLayout(layout);
        EXPECT_EQ(m_display->GetTilesPerLayout(), tiles) << layout;
    }
    m_display->SetLayout(3);
    EXPECT_EQ(Lib().GetLayout(), 8) << "SetLayout asks for the tiles, which replaces 3";
    // Set on the library directly, past the window's own SetLayout. Asking for the tile count is
    // then what replaces the unknown 4 by 8, so the two checks below depend on their order.
    Lib().SetLayout(4);
    EXPECT_EQ(m_display->GetTilesPerLayout(), 16);
    EXPECT_EQ(Lib().GetLayout(), 8);
    // With 16 tiles the valid numbers are 0 to 15; these are the first ones beyond each end.
    EXPECT_EQ(m_display->SelectTile(16), -1);
    EXPECT_EQ(m_display->SelectTile(-1), -1);
}

TEST_F(TileWindow, ZoomRectanglesArePixelsOfThePictureRectangle)
{
    Make(0, 640, 480);
    // Outer band red, inner half (160, 120)-(480, 360) green.
    CTestPicture p = CTestPicture::Bgra(640, 480, 0xFFFF0000u, 0xFFFF0000u, 0);
    // The picture offers its planes as const, but the test owns it and has not handed it over yet,
    // so it may paint into it.
    auto* bgra = const_cast<uint8_t*>(p->planes[0]);
    for (int y = 120; y < 360; ++y)
        for (int x = 160; x < 480; ++x) {
            const uint32_t green = 0xFF00FF00u;
            // Four bytes a pixel in rows of 640 without padding. The first green pixel, (160,
            // 120), is at (120 * 640 + 160) * 4 = 307840.
            std::memcpy(bgra + (static_cast<size_t>(y) * 640 + x) * 4, &green, 4);
        }
    ASSERT_EQ(m_display->RenderFrame(p.Get()), 0);
    ASSERT_EQ(m_display->GetSelectedTile(), 0);
    QImage shot;
    auto shows = [&](uint32_t corner) {
        return PumpUntil([&] {
            shot = Lib().grab().toImage();
            // Two opposite corners and one inner point tell the states apart. Zoomed to the inner
            // half, (4, 4) shows source pixel (162, 122) and (635, 475) about (477, 357), both
            // green. The point (240, 180) is green either way, which rules out a plain red window.
            // The OR fills in the alpha byte, which the grab may leave open.
            return (shot.pixel(4, 4) | kBlack) == corner && (shot.pixel(635, 475) | kBlack) == corner &&
                   (shot.pixel(240, 180) | kBlack) == 0xFF00FF00u;
        });
    };
    ASSERT_TRUE(shows(0xFFFF0000u)) << "the whole picture, red band outside";
    // The zoom redraws the tile's last picture at once: no new frame needed.
    EXPECT_EQ(m_display->SetZoomRect(0.25, 0.25, 0.5, 0.5, 400), 0);
    // The rectangle is given as fractions: 0.25 * 640 = 160 and 0.25 * 480 = 120, with half the
    // size, which is exactly the green area. The percentage is stored with it and handed back.
    EXPECT_EQ(Lib().Renderer()->IsZoomOn(0), 1);
    double x, y, w, h;
    int32_t percent;
    m_display->GetZoomRect(&x, &y, &w, &h, &percent);
    // Exact comparison works because 0.25 and 0.5 have exact binary values.
    EXPECT_EQ(std::make_tuple(x, y, w, h, percent), std::make_tuple(0.25, 0.25, 0.5, 0.5, 400));
    EXPECT_TRUE(shows(0xFF00FF00u)) << "the still picture, zoomed to the inner half";
    // And every new frame is drawn zoomed.
    ASSERT_EQ(m_display->RenderFrame(p.Get()), 0);
    EXPECT_TRUE(shows(0xFF00FF00u)) << "the zoomed tile shows only the inner half";
    shot.save(ArtefactPath("tile_window_zoom.png"));

    // The full rectangle is how zoom is turned off; there is no separate call for it here.
    m_display->SetZoomRect(0, 0, 1, 1, 100);
    EXPECT_EQ(Lib().Renderer()->IsZoomOn(0), 0);
    EXPECT_TRUE(shows(0xFFFF0000u)) << "zoom off: the whole picture again, at once";
}

TEST(TileWindowWithoutDisplay, NoSelectionMeansTheWholePictureAndNothingStored)
{
    // No Create call and no fixture: the object has to answer sensibly before it has any window.
    CRecordingViewer viewer;
    CDisplay display(&viewer);
    EXPECT_EQ(display.GetSelectedTile(), -1);
    EXPECT_EQ(display.SetZoomRect(0.5, 0.5, 0.25, 0.25, 200), 0);
    // Starting from -1 shows that the getter really writes every output, since none of the
    // expected values is -1.
    double x = -1, y = -1, w = -1, h = -1;
    int32_t percent = -1;
    display.GetZoomRect(&x, &y, &w, &h, &percent);
    EXPECT_EQ(std::make_tuple(x, y, w, h, percent), std::make_tuple(0.0, 0.0, 1.0, 1.0, 100));
    // One number below the range, the first one above it, and one far beyond. Getters answer with
    // the whole picture or nullptr, and setters must return without touching anything.
    for (int32_t tile : {-1, 16, 1000}) {
        display.GetTileZoomRect(tile, &x, &y, &w, &h, &percent);
        EXPECT_EQ(std::make_tuple(x, y, w, h, percent), std::make_tuple(0.0, 0.0, 1.0, 1.0, 100)) << tile;
        display.SetTileZoomRect(tile, 0.1, 0.1, 0.1, 0.1, 5);
        display.SetTileFileGroup(tile, nullptr);
        EXPECT_EQ(display.GetTileFileGroup(tile), nullptr);
        EXPECT_EQ(display.Panel(tile), nullptr);
    }
    EXPECT_FALSE(display.CreateDisplayWindow(16, nullptr, 1)) << "no window yet";
}

TEST_F(TileWindow, TickTitlesTilesAndReportsOnceFromTheLowestTileWithVideo)
{
    Make(1, 600, 400);
    m_display->StopOsdTimer();
    EXPECT_FALSE(m_display->OsdTimerRunning());
    m_groups.push_back(MakeChannel(m_dir, 11, ""));
    // The page's second is the second of tile 2's two frame times, kTime + 3610, so metadata is
    // looked up by that time and not by the first, kTime + 10.
    m_groups.push_back(MakeChannel(m_dir, 12, "", kTime + 3610));
    m_groups.push_back(MakeChannel(m_dir, 13, "E"));
    for (auto& g : m_groups)
        ASSERT_NE(g, nullptr);
    // Tile 1 has a channel and a picture but counts as without video, so the tick must pass it
    // over although it comes first.
    m_groups[0]->SetNoVideoNow(1);
    m_display->SetTileFileGroup(1, m_groups[0].get());
    m_display->SetTileFileGroup(2, m_groups[1].get());
    m_display->SetTileFileGroup(3, m_groups[2].get());
    Show(1, kTime, kTime + 3600);
    Show(2, kTime + 10, kTime + 3610);
    Show(3, kTime + 20, kTime + 3620);
    // The lowest tile with video is tile 2, showing channel 12 at kTime + 10 and kTime + 3610.
    // That gives one line a tick, and none for tile 3. The second round shows that the report
    // repeats even when nothing has changed.
    for (int tick = 0; tick < 2; ++tick) {
        m_display->OnTimer(CDisplay::kOsdTimer);
        EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{"time 1700000010 1700003610 12"}) << tick;
    }
    EXPECT_EQ(m_display->Panel(1)->Title(), "D_C") << "title updates without video";
    // Show had given this tile kTime + 3600; the tick wiped it because of the no-video flag.
    EXPECT_EQ(Lib().GetTileFrameTime(1), 0) << "no video: frame times cleared";
    EXPECT_EQ(m_display->Panel(2)->Title(), "D_C");
    // The extra title is added after a dash when the file has one; the other channels were written
    // with an empty one.
    EXPECT_EQ(m_display->Panel(3)->Title(), "D_C - E");
    EXPECT_EQ(m_display->Panel(2)->InfoLine(), "H264(1920x1080), PCM");
    // tm_year counts from 1900, so 2023 reads as 123.
    EXPECT_EQ(m_display->Panel(2)->DateTime().tm_year, 123);
    EXPECT_EQ(m_display->Panel(2)->MetaLine2(), "1/1") << "the page label above";
    EXPECT_EQ(m_display->Panel(2)->MetaLine1(), "PAGE TEXT") << "the page text below";
    EXPECT_EQ(m_display->Panel(3)->MetaLine1(), "");
    EXPECT_EQ(m_display->Panel(0)->Title(), "") << "no picture, no channel";

    m_display->OnTimer(12345);
    EXPECT_TRUE(m_viewer.Take().empty()) << "other timers do not tick";
    // Taking the channel away clears the texts at once, without another tick.
    m_display->SetTileFileGroup(3, nullptr);
    EXPECT_EQ(m_display->Panel(3)->Title(), "");
    EXPECT_EQ(m_display->Panel(3)->InfoLine(), "");
}

TEST_F(TileWindow, TickShowsAndReportsTimesPastTheSigned32BitRange)
{
    // 2040-01-01 00:00:00 UTC, shown one hour later in local time: both have the top bit set.
    constexpr uint32_t k2040 = 2'208'988'800u;
    // The value is above 2'147'483'647, the largest signed 32-bit number; passing through an
    // int32_t on the way would turn it into -2'085'978'496.
    Make(1, 600, 400);
    m_display->StopOsdTimer();
    m_groups.push_back(MakeChannel(m_dir, 11, ""));
    ASSERT_NE(m_groups[0], nullptr);
    m_display->SetTileFileGroup(1, m_groups[0].get());
    Show(1, k2040 + 3600, k2040);
    m_display->OnTimer(CDisplay::kOsdTimer);
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{"time " + std::to_string(k2040 + 3600) + " " +
                                                        std::to_string(k2040) + " 11"});
    // The year is 2040 - 1900. Hour 1 comes from the first frame time, the local one; the second
    // would give hour 0.
    EXPECT_EQ(m_display->Panel(1)->DateTime().tm_year, 140);
    EXPECT_EQ(m_display->Panel(1)->DateTime().tm_hour, 1);
}

// In fast play a tile's picture changes several times between the window's
// ticks: the OSD drawn over each picture carries that picture's time, without
// waiting for the tick.
TEST_F(TileWindow, TheOsdTimeOfATileIsThatOfThePictureItShowsBetweenTicks)
{
    Make(1, 600, 400);
    // With the timer stopped and no tick made by hand, the time can move on only by way of the
    // drawn pictures.
    m_display->StopOsdTimer();
    m_groups.push_back(MakeChannel(m_dir, 11, ""));
    ASSERT_NE(m_groups[0], nullptr);
    m_display->SetTileFileGroup(1, m_groups[0].get());
    for (int k = 0; k < 8; ++k) {
        // Pictures are four seconds apart, so the expected times run from 23:13:20 to 23:13:48 and
        // differ each time; the time left from the picture before cannot pass for the new one.
        const int64_t shown = int64_t(kTime) + 3600 + 4 * k;
        Show(1, LocalSeconds(shown), FrameTime(kTime + 4 * k));
        const std::tm expected = SecondsToCalendar(shown);
        EXPECT_TRUE(PumpUntil([&] {
            const std::tm drawn = m_display->Panel(1)->DateTime();
            return drawn.tm_hour == expected.tm_hour && drawn.tm_min == expected.tm_min &&
                   drawn.tm_sec == expected.tm_sec;
        })) << "picture " << k << " shows :" << expected.tm_sec << ", its OSD :"
            << m_display->Panel(1)->DateTime().tm_sec;
    }
}

TEST_F(TileWindow, MouseWheelAndKeysReachTheViewer)
{
    Make(1, 600, 400);  // 300 x 200 tiles
    // The viewer gets positions within the tile: tile 1 starts at (300, 0), so (350, 50) becomes
    // 50,50. Press and release are reported first, and the selection follows once posted events
    // are processed.
    QTest::mouseClick(&Lib(), Qt::LeftButton, Qt::NoModifier, QPoint(350, 50));  // tile 1
    QCoreApplication::processEvents();
    EXPECT_EQ(m_viewer.Take(), (std::vector<std::string>{"down 50,50", "up 50,50", "select 1 1"}))
        << "the selection is posted";

    // The viewer's layout decides what a double click means: with 1 it opens the tile alone, with
    // 0 it is passed on as a fisheye double click at the position within the tile.
    m_viewer.layout = 1;
    QTest::mouseDClick(&Lib(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 250));  // tile 2
    QCoreApplication::processEvents();
    // A search instead of a full comparison, since the presses and releases of a double click are
    // logged as well.
    EXPECT_TRUE(Contains(m_viewer.Take(), "single 2"));
    m_viewer.layout = 0;
    QTest::mouseDClick(&Lib(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 250));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Contains(m_viewer.Take(), "fisheye double 20,50"));

    // Qt gives 120 units for one wheel notch, so an angle of 240 has to arrive as 2 steps.
    QWheelEvent wheel(QPointF(330, 230), QPointF(Lib().mapToGlobal(QPoint(330, 230))), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Lib(), &wheel);
    const auto wheelCalls = m_viewer.Take();
    ASSERT_EQ(wheelCalls.size(), 1u);
    EXPECT_EQ(wheelCalls[0].rfind("wheel 2 ", 0), 0u) << wheelCalls[0];

    QTest::keyClick(&Lib(), Qt::Key_Delete);
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{"remove"});
    QTest::keyClick(&Lib(), Qt::Key_Home);
    // The effect of Home is read from the renderer, not from the viewer's log.
    EXPECT_EQ(Lib().Renderer()->GetDragZoomMode(0), 1);
}

TEST_F(TileWindow, FourteenFontsAfterDeviceLossInBothModes)
{
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "9Ex" : "plain");
        CCountingDisplay& d = Make(1, 400, 300, ex);
        // The counts are read before the loss, so a recovery that finishes quickly is still
        // noticed below.
        const int created = d.created;
        const int reset = d.reset;
        CD3D9TestHooks::LoseDevices();
        // Recovery may build a new device or reset the old one, so either counter will do.
        EXPECT_TRUE(PumpUntil([&] { return d.created > created || d.reset > reset; }));
        EXPECT_TRUE(PumpUntil([&] { return d.Resources().GetDevice() != nullptr; }));
        // Still 14 and not 28: coming back must not register the fonts a second time. The loop
        // then checks that each entry has a real font behind it again.
        EXPECT_EQ(d.Resources().FontCount(), 14);
        EXPECT_EQ(d.Resources().TextureCount(), 2);
        for (int i = 0; i < 14; ++i)
            EXPECT_NE(d.Resources().GetFont(i)->font, nullptr) << i;
        m_display.reset();
    }
}

TEST_F(TileWindow, NoResourceHandleRegistersNothing)
{
    // Set before the window exists, because fonts and textures are registered while it is being
    // created. Make() cannot be used here: it waits for 14 fonts.
    AfxSetResourceHandle(nullptr);
    m_display = std::make_unique<CCountingDisplay>(&m_viewer);
    m_display->Create(&m_parent);
    m_display->resize(400, 300);
    const RECT area{0, 0, 400, 300};
    m_display->CreateDisplayWindow(16, &area, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_display->Resources().FontCount(), 0);
    EXPECT_EQ(m_display->Resources().TextureCount(), 0);
    // The handle is shared by the whole process, so it is put back for the tests that follow. The
    // checks above use EXPECT, so a failure there does not skip this line.
    AfxResetResourceHandle();
}

TEST_F(TileWindow, KeysReachTheParentFromTheNotificationsAndThePreTranslation)
{
    Make(1, 400, 300);
    struct Case {
        Qt::Key key;
        std::vector<std::string> keys;
    };
    // One click is a press and a release, and each can reach the parent twice. The direct messages
    // come during keyClick and the posted ones after processEvents, so the direct ones lead each
    // list. The numbers are virtual key codes: 65 is A, 32 Space, 38 Up.
    const Case cases[] = {
        // Sent on the notification, and posted by the pre-translation.
        {Qt::Key_A, {"down 65", "up 65", "down 65", "up 65"}},
        // A released Space is the main view's, not passed on.
        {Qt::Key_Space, {"down 32", "down 32", "up 32"}},
        // Arrows move the selection; only their release is passed on.
        {Qt::Key_Up, {"up 38", "down 38", "up 38"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        // Notes from the case before would otherwise stand at the front of the list.
        m_parent.keys.clear();
        QTest::keyClick(&Lib(), c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_parent.keys, c.keys);
    }
}

TEST_F(TileWindow, PanelsOfTilesOffThePageDrawNothing)
{
    Make(1, 600, 400);  // page 0 of the 2x2 layout: tiles 0-3
    m_display->StopOsdTimer();
    m_groups.push_back(MakeChannel(m_dir, 1, ""));
    m_groups[0]->SetNoVideoNow(1);
    // Tile 5 is valid among the window's 16 but lies beyond the four tiles shown, so it has a
    // channel and no area, as the empty rectangle below confirms.
    m_display->SetTileFileGroup(5, m_groups[0].get());
    RECT r{};
    Lib().GetTileRect(5, &r);
    ASSERT_TRUE(IsRectEmpty(r));
    CD3D9TestHooks::StartDrawLog();
    std::vector<std::string> log;
    ASSERT_TRUE(PumpUntil([&] {
        Lib().InvalidateOsd(0);
        for (const std::string& line : CD3D9TestHooks::TakeDrawLog())
            log.push_back(line);
        // The banner in empty tile 0 proves that the panels were drawn. The checks for absent
        // lines below mean something only after that.
        return std::count(log.begin(), log.end(), "sprite 108x14 at 96,93") > 0;
    }));
    // An 85x58 sprite is the icon of a channel without video. Tile 5 holds the only channel here,
    // so such a line could come from nowhere else.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("sprite 85x58"), std::string::npos) << line << ": an off-page panel drew its icon";
    EXPECT_FALSE(Contains(FontLines(log), "font [DejaVu Sans 10] D_C"));
}


// Half brightness in all three channels accepts the smoothed edges of white letters, while the
// black shadow and the strongly coloured picture fail.
bool IsBright(QRgb p) { return qRed(p) >= 128 && qGreen(p) >= 128 && qBlue(p) >= 128; }

// Columns of the area that hold a bright (text) pixel: their count, and the
// first and last of them; (0, -1, -1) when none does.
struct TextColumns {
    int count = 0, first = -1, last = -1;
};

TextColumns BrightColumns(const QImage& image, const QRect& area)
{
    // The scan of a column stops at its first bright pixel. Gaps between letters are left out of
    // count but lie within last - first, so the two together describe a text better than either
    // alone. The area must lie inside the image.
    TextColumns columns;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool bright = false;
        for (int y = area.top(); y <= area.bottom() && !bright; ++y)
            bright = IsBright(image.pixel(x, y));
        if (bright) {
            ++columns.count;
            columns.first = columns.first < 0 ? x : columns.first;
            columns.last = x;
        }
    }
    return columns;
}

// The columns a text covers when drawn as the OSD draws it (black shadow one
// pixel down-right, then white; one line) in this font, over black.
TextColumns ReferenceColumns(const QFont& font, const std::string& text)
{
    const QString string = QString::fromStdString(text);
    const QFontMetrics metrics(font);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // The very wide rectangle keeps the text from being limited by its width, so the result is its
    // natural size.
    const QRect bound = metrics.boundingRect(QRect(0, 0, 1 << 20, 0), flags, string);
    // The four extra pixels leave room for the shadow's offset and for edges that reach past the
    // measured box.
    QImage image(bound.width() + 4, bound.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(1, 1, bound.width(), bound.height()), flags, string);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, bound.width(), bound.height()), flags, string);
    // Painting ends before the image is read.
    painter.end();
    return BrightColumns(image, image.rect());
}

// The 3 x 3 layout at the three OSD size classes. Each tile's title keeps its
// first letter and all its pixels, clear of the tile's grid line and of the
// selection frame (tile 0 is selected); each date or time stays inside its
// own tile, apart from the next tile's title.
TEST_F(TileWindow, NineTileTitlesAndDatesStayInsideTheirTiles)
{
    struct Case {
        int width, height;
        int font;  // the size class's registered font
        int margin;  // how far its title and time keep from the tile's edges
        const char* dateShown;
    } cases[] = {
        {600, 420, 0, 4, "22:13:20"},  // 200-pixel tiles: the time alone
        {1000, 660, 1, 4, "2023-11-14 22:13:20"},
        {2250, 1500, 2, 8, "2023-11-14 22:13:20"},
    };
    // The same nine channels serve all three windows. Ids 1 to 9 keep their files apart, and the
    // camera number gives each tile its own title.
    for (int i = 0; i < 9; ++i) {
        m_groups.push_back(MakeChannel(m_dir, i + 1, "", 0, "TEST", "CAM" + std::to_string(i + 1)));
        ASSERT_NE(m_groups.back(), nullptr);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width));
        Make(5, c.width, c.height);
        m_display->StopOsdTimer();
        for (int i = 0; i < 9; ++i) {
            m_display->SetTileFileGroup(i, m_groups[size_t(i)].get());
            Show(i, kTime, kTime);
        }
        // Taken from the window's own registered font, so the reference text is drawn in the face
        // and size the OSD uses.
        const QFont font = m_display->Resources().GetFont(c.font)->font->Font();
        // Title and date sit in the tile's top band, the info line below it.
        const int band = 2 * c.margin + QFontMetrics(font).height();
        // Asked from the library, since a width such as 1000 does not divide evenly by three.
        std::array<RECT, 9> tiles{};
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(Lib().GetTileRect(i, &tiles[size_t(i)]));
        QImage shot;
        // The tick takes the dates from the pictures' times once they are up.
        const bool drawn = PumpUntil([&] {
            // Tick and redraw are repeated each round, because an early tick may come before some
            // pictures are up. The wait ends when all nine tiles show white in both halves of the
            // band, title on the left and date on the right.
            m_display->OnTimer(CDisplay::kOsdTimer);
            Lib().InvalidateOsd(0);
            shot = Lib().grab().toImage().convertToFormat(QImage::Format_RGB32);
            return std::all_of(tiles.begin(), tiles.end(), [&](const RECT& r) {
                const int half = RectWidth(r) / 2;
                return CountPixels(shot, QRect(r.left, r.top, half, band), kWhite) > 0 &&
                       CountPixels(shot, QRect(r.left + half, r.top, half, band), kWhite) > 0;
            });
        });
        const std::string name = "nine_tiles_" + std::to_string(c.width) + ".png";
        shot.save(ArtefactPath(name.c_str()));
        ASSERT_TRUE(drawn) << "see " << ArtefactPath(name.c_str()).toStdString();
        // All tiles show the same time, so one reference serves all nine; the titles differ and
        // get theirs inside the loop.
        const TextColumns dateWanted = ReferenceColumns(font, c.dateShown);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE("tile " + std::to_string(i));
            const RECT& r = tiles[size_t(i)];
            // Splits the band where title and date meet. A text that crosses the middle adds
            // columns to the other half and fails the comparisons below.
            const int middle = r.left + RectWidth(r) / 2;
            const TextColumns title = BrightColumns(shot, QRect(r.left, r.top, middle - r.left, band));
            const TextColumns date = BrightColumns(shot, QRect(middle, r.top, r.right - middle, band));
            const TextColumns titleWanted = ReferenceColumns(font, "TEST_CAM" + std::to_string(i + 1));
            // A title cut at its first letter loses columns and extent, while a stray grid line or
            // selection frame would add to them.
            EXPECT_EQ(title.count, titleWanted.count) << "the whole title, first letter too";
            EXPECT_EQ(title.last - title.first, titleWanted.last - titleWanted.first);
            EXPECT_GE(title.first, r.left + 3) << "the title starts clear of the tile's edge";
            // Right-aligned text may start between pixels: its columns differ
            // a little, its extent by a column at most.
            EXPECT_NEAR(date.last - date.first, dateWanted.last - dateWanted.first, 1) << "the whole date";
            // The rectangle's right edge is exclusive: for an edge at 200 the tile's last column
            // is 199 and the date may reach 196.
            EXPECT_LE(date.last, r.right - 4) << "the date ends clear of the tile's edge";
        }
    }
}

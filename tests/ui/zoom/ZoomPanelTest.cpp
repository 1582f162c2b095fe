// The digital-zoom panel and its view with a recording viewer: the zoom
// steps of the slider and buttons, the frame drag, the view's layout,
// disabling, closing, keys, painting by state, and pictures drawn through the
// engine's real port (grabs kept in artefacts/).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ZoomViewerFake.h"
#include "support/PumpUntil.h"
#include "media/engine/Vidrune.h"
#include "ui/controls/CBitmapSlider.h"
#include "ui/zoom/CDigitalZoomDlg.h"
#include "ui/zoom/CMediaPlayer.h"
#include "ui/controls/CSimpleButton.h"

namespace {

// The engine binds FFmpeg for the view's 4:2:0 conversion.
class EngineEnvironment : public ::testing::Environment {
public:
    // The engine has to be up before the first planar picture is converted; an environment's SetUp
    // runs once before all tests and its TearDown after the last.
    void SetUp() override { Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""); }
    void TearDown() override { Vidrune_term(); }
};
// The variable exists so that the registration runs while the program starts, before the tests do.
// GoogleTest owns the environment and deletes it.
const auto* const kEngine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// A grabbed pixel carries alpha in its top byte; without the mask no comparison with a plain
// 0xRRGGBB value would hold.
uint32_t Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

void SaveArtefact(const QImage& image, const char* name)
{
    // The folder may not exist on a first run. The results of both calls are left unread, so a
    // picture that cannot be kept fails no test.
    QDir().mkpath(VANTORY_ARTEFACT_DIR);
    image.save(QString(VANTORY_ARTEFACT_DIR) + "/" + name);
}

// A packed BGRA picture, left half one colour (0xRRGGBB), right half another.
struct PackedPicture {
    std::vector<uint8_t> bytes;
    // The record points into bytes, so it is good only while this object lives.
    VideoPicture picture;

    PackedPicture(int32_t width, int32_t height, uint32_t left, uint32_t right)
        : bytes(size_t(width) * height * 4)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // With an odd width the division rounds down and the middle column gets the right
                // colour.
                const uint32_t c = x < width / 2 ? left : right;
                uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
                // The colour is taken apart from its lowest byte up, which gives blue, green, red;
                // 0xFF0000 becomes the bytes 00 00 FF FF.
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
                p[3] = 0xFF;
            }
        picture.planes[0] = bytes.data();
        // For a packed picture this field gets the size of the whole picture, 16 x 12 x 4 = 768
        // bytes for the red one below. The planar picture has the bytes of one row in the same
        // place.
        picture.strides[0] = int32_t(bytes.size());
        picture.width = width;
        picture.height = height;
        picture.format = &CZoomPictureQueue::kPackedCode;
        picture.zoomWidth = picture.zoomHeight = 1;
    }
};

// A grey 4:2:0 picture, left half luma leftY, right half rightY; each plane
// exactly as large as the picture needs (odd heights: (height + 1) / 2 chroma
// rows), so a read past one is caught under ASan.
struct GreyPlanar {
    std::unique_ptr<uint8_t[]> planes[3];
    VideoPicture picture;

    GreyPlanar(int32_t width, int32_t height, uint8_t leftY, uint8_t rightY)
    {
        // Each chroma sample covers two columns and two rows, rounded up: 33 columns need 17
        // samples and 287 rows need 144.
        const int32_t cw = (width + 1) / 2;
        const int32_t strides[3] = {width, cw, cw};
        const int32_t rows[3] = {height, (height + 1) / 2, (height + 1) / 2};
        for (int i = 0; i < 3; ++i) {
            const size_t bytes = size_t(strides[i]) * size_t(rows[i]);
            planes[i].reset(new uint8_t[bytes]);
            for (size_t b = 0; b < bytes; ++b)
                planes[i][b] = i ? 128 : (int32_t(b % size_t(width)) < width / 2 ? leftY : rightY);
            picture.planes[i] = planes[i].get();
            picture.strides[i] = strides[i];
        }
        picture.width = width;
        picture.height = height;
        picture.format = &CZoomPictureQueue::kPlanarCode;
        picture.zoomWidth = picture.zoomHeight = 1;
    }
};

class ZoomPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.setGeometry(100, 80, 800, 600);
        owner.show();
        // Painting and the grabs below depend on a window that is really on screen; a fatal
        // failure here keeps the test body from running without one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        // The last argument makes a view without a thread of its own. Queued pictures are then
        // drawn only when a test calls RunTurn, so each step happens at a known moment.
        ASSERT_TRUE(panel.Create(&viewer, &owner, true));
        EXPECT_FALSE(panel.isVisible()) << "made hidden";
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        view = panel.View();
        ASSERT_NE(view, nullptr);
    }

    // Delivers the slider's notifications.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    void SlideTo(int position)
    {
        // The second argument asks for a notification. It is posted, so the viewer hears of the
        // new position only through Deliver.
        panel.Slider()->SetPos(position, true);
        Deliver();
    }

    void StartAt(const ZoomRectRecord& r)
    {
        // The view works from the tile's rectangle held by the viewer, and SetZoomRect does not
        // write it there, so both sides are set to the same start. Clearing the list lets a test
        // count only what its own action sends.
        viewer.rect = r;
        panel.SetZoomRect(r.x, r.y, r.width, r.height, r.percent);
        viewer.sets.clear();
    }

    void Mouse(QEvent::Type type, QPoint at)
    {
        // Qt's convention is followed: a move names no button but has the left one held, and a
        // release names the button but no longer counts it as held.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        // The event goes straight to the view, so positions outside it, such as 1000 pixels beyond
        // the frame, arrive unchanged.
        QCoreApplication::sendEvent(view, &event);
    }

    QImage GrabViewWhen(const std::function<bool(const QImage&)>& shows)
    {
        QImage grab;
        // Pictures reach the screen through the event loop, so the view is grabbed again until it
        // shows what is expected. On a timeout this records a failure and the last grab is still
        // returned, so the caller's pixel reads have an image.
        EXPECT_TRUE(PumpUntil([&] {
            grab = view->grab().toImage();
            return shows(grab);
        }));
        return grab;
    }

    QWidget owner;
    ZoomViewerFake viewer;
    // The panel is declared after the owner and the viewer it was created with, and so is
    // destroyed before them.
    CDigitalZoomDlg panel;
    CMediaPlayer* view = nullptr;
};

TEST(ZoomTable, SidesOfOneToOneHundredTimesTheArea)
{
    // Entry n is 1 / sqrt(n + 1), because the zoom counts area: entry 3 stands for four times the
    // area, so each side is a half. Slider position p uses entry p - 1 and shows p * 100 percent.
    EXPECT_EQ(CMediaPlayer::ZoomTable(0), 1.0);
    EXPECT_EQ(CMediaPlayer::ZoomTable(1), 0.707107);
    EXPECT_EQ(CMediaPlayer::ZoomTable(2), 0.57735);
    EXPECT_EQ(CMediaPlayer::ZoomTable(3), 0.5);
    EXPECT_EQ(CMediaPlayer::ZoomTable(4), 0.447214);
    EXPECT_EQ(CMediaPlayer::ZoomTable(98), 0.100504);
    EXPECT_EQ(CMediaPlayer::ZoomTable(99), 0.1);
}

TEST_F(ZoomPanelTest, SliderZoomsASquareAroundTheOldCentre)
{
    struct Case {
        ZoomRectRecord start;
        int position;
        double side;
        int32_t percent;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 1, 1, 100}, 2, 0.707107, 200, "200 %"},
        {{0, 0, 1, 1, 100}, 4, 0.5, 400, "400 %"},
        {{0, 0, 1, 1, 100}, 100, 0.1, 10000, "10000 %"},
        {{0.1, 0.2, 0.5, 0.5, 400}, 5, 0.447214, 500, "500 %"},
        {{0.25, 0.25, 0.5, 0.5, 400}, 3, 0.57735, 300, "300 %"},
    };
    // The view is 143 pixels wide, so its centre pixel is 71 and 71 / 143 misses the true middle
    // by half a pixel. The tolerance further down scales this by the width of the starting
    // rectangle; 1e-12 covers rounding.
    const double halfPixelX = 0.5 / view->width() + 1e-12;
    const double halfPixelY = 0.5 / view->height() + 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StartAt(c.start);
        SlideTo(c.position);
        ASSERT_EQ(viewer.sets.size(), 1u);
        const ZoomRectRecord& r = viewer.rect;
        // The side is compared exactly because the table's value has to pass through to the viewer
        // without further arithmetic.
        EXPECT_EQ(r.width, c.side);
        EXPECT_EQ(r.height, c.side);
        EXPECT_EQ(r.percent, c.percent);
        // The view's centre is an integer half of its size: within half a pixel.
        EXPECT_NEAR(r.x + c.side / 2, c.start.x + c.start.width / 2, halfPixelX * c.start.width);
        // In the fourth case the old centre is (0.35, 0.45), so a side of 0.447214 puts the corner
        // near (0.126, 0.226). The fifth case zooms out and has to keep its centre in the same
        // way.
        EXPECT_NEAR(r.y + c.side / 2, c.start.y + c.start.height / 2, halfPixelY * c.start.height);
        EXPECT_EQ(panel.PercentText(), QString(c.text));
        EXPECT_EQ(view->GetPercent(), c.percent);
    }
}

TEST_F(ZoomPanelTest, ButtonsStepTheSliderAndStopAtItsEnds)
{
    StartAt({0, 0, 1, 1, 100});
    // At an end of the slider the position does not change, so nothing is sent to the viewer and
    // no zoom is set again.
    QTest::mouseClick(panel.ZoomOutButton(), Qt::LeftButton);
    Deliver();
    EXPECT_EQ(panel.Slider()->GetPos(), 1);
    EXPECT_TRUE(viewer.sets.empty()) << "zoom-out at 1 does nothing";

    QTest::mouseClick(panel.ZoomInButton(), Qt::LeftButton);
    Deliver();
    EXPECT_EQ(panel.Slider()->GetPos(), 2);
    ASSERT_EQ(viewer.sets.size(), 1u);
    EXPECT_EQ(viewer.rect.width, 0.707107);
    EXPECT_EQ(panel.PercentText(), QStringLiteral("200 %"));

    QTest::mouseClick(panel.ClearButton(), Qt::LeftButton);
    Deliver();
    // Clear brings back the corner as well as the size, so the picture is whole again wherever the
    // frame was.
    EXPECT_EQ(panel.Slider()->GetPos(), 1);
    EXPECT_EQ(viewer.rect.x, 0);
    EXPECT_EQ(viewer.rect.y, 0);
    EXPECT_EQ(viewer.rect.width, 1);
    EXPECT_EQ(viewer.rect.percent, 100);
    EXPECT_EQ(panel.PercentText(), QStringLiteral("100 %"));

    SlideTo(100);
    EXPECT_EQ(viewer.rect.width, 0.1);
    viewer.sets.clear();
    QTest::mouseClick(panel.ZoomInButton(), Qt::LeftButton);
    Deliver();
    EXPECT_EQ(panel.Slider()->GetPos(), 100);
    EXPECT_TRUE(viewer.sets.empty()) << "zoom-in at 100 does nothing";
    QTest::mouseClick(panel.ZoomOutButton(), Qt::LeftButton);
    Deliver();
    EXPECT_EQ(panel.Slider()->GetPos(), 99);
    EXPECT_EQ(viewer.rect.percent, 9900);
}

TEST_F(ZoomPanelTest, ControllerZoomMovesTheSliderWithoutNotifying)
{
    // Here the zoom comes from the controller's side. If moving the slider notified in turn, the
    // viewer would be sent back the zoom it had just given.
    panel.SetZoomRect(0.25, 0.25, 0.5, 0.5, 400);
    Deliver();
    EXPECT_EQ(panel.Slider()->GetPos(), 4);
    EXPECT_EQ(view->GetPercent(), 400);
    EXPECT_EQ(panel.PercentText(), QStringLiteral("400 %"));
    EXPECT_TRUE(viewer.sets.empty());
}

TEST_F(ZoomPanelTest, PercentsOutsideTheRangeOrUnchangedAreIgnored)
{
    // 99 and 10001 lie just outside the range of 100 to 10000. 100 is a valid value but already
    // set, and setting it again must not reach the viewer either.
    for (int32_t p : {99, 10001, 100, 0, -400}) {
        view->SetZoomPercent(p);
        EXPECT_EQ(view->GetPercent(), 100) << p;
    }
    EXPECT_TRUE(viewer.sets.empty());
}

TEST_F(ZoomPanelTest, DraggedFrameFollowsTheMouseAndStopsAtTheEdges)
{
    const int w = view->width();
    const int h = view->height();
    // The frame is drawn and moved in whole pixels, so a drag starts from the rounded edge and not
    // from 0.25 itself. At a width of 143 the edge is pixel 36, and 10 pixels to the right give x
    // = 46 / 143.
    const int fx = int(w * 0.25 + 0.5);
    const int fy = int(h * 0.25 + 0.5);
    struct Case {
        int dx, dy;
        double x, y;
    };
    const Case cases[] = {
        {1000, 1000, 0.5, 0.5},
        {-1000, -1000, 0, 0},
        {1000, -4, 0.5, double(fy - 4) / h},
        {10, 0, double(fx + 10) / w, double(fy) / h},
        {-3, 6, double(fx - 3) / w, double(fy + 6) / h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        StartAt({0.25, 0.25, 0.5, 0.5, 400});
        // The press lands in the middle of the view, which is inside a frame reaching from a
        // quarter to three quarters.
        const QPoint press(w / 2, h / 2);
        Mouse(QEvent::MouseButtonPress, press);
        EXPECT_TRUE(view->IsDragging());
        Mouse(QEvent::MouseMove, press + QPoint(c.dx, c.dy));
        Mouse(QEvent::MouseButtonRelease, press + QPoint(c.dx, c.dy));
        EXPECT_FALSE(view->IsDragging());
        // The move and the release at the same point make one change of the zoom together, not
        // two.
        ASSERT_EQ(viewer.sets.size(), 1u);
        // The frame is half the picture wide, so its corner can go no further than 0.5. The third
        // case shows that each direction stops by itself: x is at its edge while y still follows
        // the mouse.
        EXPECT_DOUBLE_EQ(viewer.rect.x, c.x);
        EXPECT_DOUBLE_EQ(viewer.rect.y, c.y);
        EXPECT_EQ(viewer.rect.width, 0.5);
        EXPECT_EQ(viewer.rect.height, 0.5);
        EXPECT_EQ(viewer.rect.percent, 400);
    }

    // A press beside the frame drags nothing.
    StartAt({0.25, 0.25, 0.5, 0.5, 400});
    Mouse(QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_FALSE(view->IsDragging());
    Mouse(QEvent::MouseMove, QPoint(40, 40));
    Mouse(QEvent::MouseButtonRelease, QPoint(40, 40));
    EXPECT_TRUE(viewer.sets.empty());
}

TEST_F(ZoomPanelTest, PicturesAreLaidOutInsideTheViewArea)
{
    const QRect sd(43, 62, 143, 116);  // 352 x 288 and its multiples
    EXPECT_EQ(view->geometry(), sd) << "laid out for 352 x 288 at creation";
    struct Case {
        int32_t width, height;
        QRect geometry;
    };
    // All results lie around the same centre, within a pixel. The widest picture takes 201 pixels
    // across and is only 111 high, while the others take the full 116 pixels of height and are
    // narrower.
    const Case cases[] = {
        {720, 480, QRect(26, 62, 176, 116)},
        {352, 288, sd},
        {720, 240, QRect(26, 62, 176, 116)},  // wider than 2:1: as 720 x 480
        {704, 576, sd},
        {1920, 1080, QRect(14, 64, 201, 111)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        view->SetPictureSize(c.width, c.height);
        EXPECT_EQ(view->geometry(), c.geometry);
    }
    // No picture size: the view stays where it is.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{640, 0}, std::pair{0, 480}}) {
        view->SetPictureSize(w, h);
        // The expected place is the one left by the last case above, 1920 x 1080, so that case has
        // to stay last in the table.
        EXPECT_EQ(view->geometry(), QRect(14, 64, 201, 111));
    }
}

TEST_F(ZoomPanelTest, ZoomWithoutAnAreaAnswersWithoutDividingByNothing)
{
    const QRect laidOut = view->geometry();
    // The view turns a point into a fraction by dividing by its own size, and that size is now 0.
    view->resize(0, 0);
    struct Case {
        ZoomRectRecord tile;
        int32_t answer;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 100}, 100},
        {{0, 0, 0.5, 0, 100}, 100},
        {{0, 0, 0, 0.5, 100}, 100},
        {{0.25, 0.25, 0.5, 0.5, 400}, 400},
    };
    for (const Case& c : cases) {
        // ZoomAt reads the tile's rectangle from the viewer, so setting it there is enough.
        // Without an area the answer is the tile's own percent, and nothing is sent.
        viewer.rect = c.tile;
        EXPECT_EQ(view->ZoomAt(0, 0, 100), c.answer);
    }
    EXPECT_TRUE(viewer.sets.empty());

    // With an area, a tile rectangle without one counts as the whole picture.
    view->setGeometry(laidOut);
    viewer.rect = {0, 0, 0, 0, 100};
    // The step of 100 on top of the tile's 100 percent gives 200, and the side is the table's
    // entry for it, 0.707107.
    EXPECT_EQ(view->ZoomAt(view->width() / 2, view->height() / 2, 100), 200);
    EXPECT_EQ(viewer.rect.width, 0.707107);
    EXPECT_EQ(viewer.rect.x, 0);
}

TEST_F(ZoomPanelTest, DisablingShowsBlackResetsTheZoomAndTheSlider)
{
    PackedPicture red(16, 12, 0xFF0000, 0xFF0000);
    view->PushPicture(red.picture, 0);
    EXPECT_TRUE(view->RunTurn());
    // Red has to be on screen first, otherwise the black checked for later could not be told from
    // a view that never drew.
    GrabViewWhen([&](const QImage& g) { return Rgb(g, g.width() / 2, g.height() / 2) == 0xFF0000u; });
    SlideTo(4);
    ASSERT_EQ(viewer.rect.percent, 400);

    panel.Enable(0);
    EXPECT_EQ(panel.IsEnabled(), 0);
    // The viewer's zoom is back before any posted event has been delivered. The slider is read
    // after Deliver, so a late notification from it would show up as well.
    EXPECT_EQ(viewer.rect.x, 0);
    EXPECT_EQ(viewer.rect.width, 1);
    EXPECT_EQ(viewer.rect.percent, 100);
    Deliver();
    EXPECT_EQ(panel.Slider()->GetPos(), 1);
    EXPECT_EQ(panel.PercentText(), QStringLiteral("100 %"));
    EXPECT_FALSE(panel.ZoomInButton()->isEnabled());
    EXPECT_FALSE(panel.ZoomOutButton()->isEnabled());
    EXPECT_FALSE(panel.ClearButton()->isEnabled());
    EXPECT_FALSE(panel.Slider()->IsEnabledSlider());
    // Close stays usable, so a disabled panel can still be put away.
    EXPECT_TRUE(panel.CloseButton()->isEnabled());

    // The black picture is whole (4 x 3 x 4 bytes): the port draws it.
    EXPECT_TRUE(view->RunTurn());
    const QImage black = GrabViewWhen(
        [&](const QImage& g) { return Rgb(g, g.width() / 2, g.height() / 2) == 0x000000u; });
    EXPECT_EQ(Rgb(black, 1, 1), 0x000000u);
    SaveArtefact(panel.grab().toImage(), "zoom_panel_disabled.png");

    // Unchanged flag: nothing happens.
    const size_t sets = viewer.sets.size();
    panel.Enable(0);
    EXPECT_EQ(viewer.sets.size(), sets);
    // A repeated Enable(0) must not queue a second black picture.
    EXPECT_TRUE(view->Queue().IsEmpty());

    panel.Enable(1);
    EXPECT_EQ(panel.IsEnabled(), 1);
    EXPECT_TRUE(panel.ZoomInButton()->isEnabled());
    EXPECT_TRUE(panel.Slider()->IsEnabledSlider());
    // Enabling leaves the zoom as disabling left it, so no rectangle is sent.
    EXPECT_EQ(viewer.sets.size(), sets);
}

TEST_F(ZoomPanelTest, ShownOverTheOwnerAndClosedWithTheZoomReset)
{
    EXPECT_EQ(panel.IsShown(), 1);
    // The offset counts from the corner of the owner's frame, window border included, and not from
    // its client area.
    EXPECT_EQ(panel.pos(), owner.frameGeometry().topLeft() + QPoint(30, 30));
    EXPECT_EQ(panel.size(), QSize(230, 230));
    // The panel is zoomed first, so that the values checked after closing can only come from a
    // reset.
    SlideTo(3);
    ASSERT_EQ(viewer.rect.percent, 300);

    panel.ClosePanel();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.IsShown(), 0);
    EXPECT_EQ(viewer.resets, 1);
    EXPECT_EQ(viewer.sets.back().width, 1);
    EXPECT_EQ(viewer.sets.back().percent, 100);
    EXPECT_EQ(panel.Slider()->GetPos(), 1);
    EXPECT_EQ(view->GetPercent(), 100);
    EXPECT_EQ(panel.PercentText(), QStringLiteral("100 %"));

    // The close box does the same.
    panel.show();
    EXPECT_EQ(panel.IsShown(), 1);
    QTest::mouseClick(panel.CloseButton(), Qt::LeftButton);
    EXPECT_EQ(panel.IsShown(), 0);
    EXPECT_EQ(viewer.resets, 2);
}

TEST_F(ZoomPanelTest, ViewEatsEnterEscapeAndSpaceAndRemovesOnDelete)
{
    struct KeyCounter : QObject {
        std::vector<int> keys;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Qt passes a key that a child does not accept on to its parent, so this filter on the
            // panel records exactly the keys the view let through. Returning false leaves their
            // handling unchanged.
            if (e->type() == QEvent::KeyPress)
                keys.push_back(static_cast<QKeyEvent*>(e)->key());
            return false;
        }
    } counter;
    panel.installEventFilter(&counter);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape), int(Qt::Key_Space)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    EXPECT_TRUE(counter.keys.empty());
    EXPECT_EQ(viewer.removals, 0);
    EXPECT_TRUE(panel.isVisible());

    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &del);
    // Delete does both: the view asks the viewer for one removal and still passes the key on to
    // the panel.
    EXPECT_EQ(viewer.removals, 1);
    EXPECT_EQ(counter.keys, std::vector<int>{int(Qt::Key_Delete)}) << "then handled as usual";
    panel.removeEventFilter(&counter);
}

TEST_F(ZoomPanelTest, DrawNowShowsThePictureAtOnceAndEmptiesTheQueue)
{
    PackedPicture red(16, 12, 0xFF0000, 0xFF0000);
    PackedPicture blue(32, 24, 0x0000FF, 0x0000FF);
    view->PushPicture(red.picture, 1);
    // Red is still waiting in the queue. It has to be dropped, or the next turn would draw the
    // older picture over the blue one.
    view->DrawNow(&blue.picture);
    EXPECT_TRUE(view->Queue().IsEmpty());
    EXPECT_EQ(view->GetState(), CMediaPlayer::kStateDrawn);
    GrabViewWhen([&](const QImage& g) { return Rgb(g, g.width() / 2, g.height() / 2) == 0x0000FFu; });

    // A planar picture with its own pixel format (4:2:0 here).
    GreyPlanar grey(64, 47, 235, 16);
    view->DrawNow(&grey.picture);
    // 235 and 16 are white and black in video-range luma, so after the conversion the two halves
    // have to reach full white and zero. Both probes keep a few pixels away from the edges.
    GrabViewWhen([&](const QImage& g) {
        return Rgb(g, 2, g.height() / 2) == 0xFFFFFFu && Rgb(g, g.width() - 3, g.height() / 2) == 0;
    });

    // Nothing to draw: nothing changes, and the caller keeps its record.
    VideoPicture empty;
    // A record without planes and a null pointer are both accepted and leave the blue and grey
    // results behind them untouched, with the state still drawn.
    view->DrawNow(&empty);
    view->DrawNow(nullptr);
    EXPECT_EQ(view->GetState(), CMediaPlayer::kStateDrawn);
}

TEST_F(ZoomPanelTest, PanelWithAPictureAndTheFrame)
{
    // Odd height: every chroma row reaches the converter.
    GreyPlanar grey(352, 287, 200, 50);
    view->PushPicture(grey.picture, 0);
    EXPECT_TRUE(view->RunTurn());
    // The odd height is kept. It needs (287 + 1) / 2 = 144 chroma rows, the last of them for a
    // single row of luma.
    EXPECT_EQ(view->GetPictureRect().bottom, 287);
    panel.SetZoomRect(0.25, 0.25, 0.5, 0.5, 400);
    const int w = view->width();
    const int h = view->height();
    const int fx = int(w * 0.25 + 0.5);
    // The frame's outer line is black and lies at the rounded left edge. The second probe rules
    // out a view that shows its empty ground of 0x1F1F1F instead of the picture.
    const QImage grab = GrabViewWhen([&](const QImage& g) {
        return Rgb(g, fx, h / 2) == 0 && Rgb(g, 2, h / 2) != 0x1F1F1Fu;
    });
    EXPECT_EQ(Rgb(grab, fx + 1, h / 2), 0x1999EDu) << "the frame's inner line";
    // Video-range luma 200 becomes a grey of about 214 and 50 one of about 40, so the limits of
    // 170 and 70 leave a wide margin. Both probes lie beside the frame.
    EXPECT_GT(qGray(grab.pixel(w / 8, h / 4)), 170);
    EXPECT_LT(qGray(grab.pixel(w * 7 / 8, h / 4)), 70);
    SaveArtefact(panel.grab().toImage(), "zoom_panel_picture.png");

    // The whole picture again: the frame goes.
    panel.SetZoomRect(0, 0, 1, 1, 100);
    // This pixel was black while the frame stood there; it is in the bright left half, so grey
    // means that the line is gone.
    GrabViewWhen([&](const QImage& g) { return qGray(g.pixel(fx, h / 2)) > 170; });
}

TEST(ZoomViewStates, NothingYetThenThePlaceholder)
{
    ZoomViewerFake viewer;
    CMediaPlayer view(true);
    ASSERT_TRUE(view.CreateView(&viewer, CMediaPlayer::kTemplateId, nullptr));
    view.resize(200, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.GetState(), CMediaPlayer::kStateNothing);
    QImage grab = view.grab().toImage();
    EXPECT_EQ(Rgb(grab, 2, 2), 0x1F1F1Fu);
    EXPECT_NE(Rgb(grab, 100, 75), 0x1F1F1Fu) << "the banner in the middle";
    SaveArtefact(grab, "zoom_view_nothing.png");

    view.StartPreview(0);
    EXPECT_EQ(view.GetState(), CMediaPlayer::kStateWaiting);
    EXPECT_EQ(view.GetPreviewTile(), 0);
    EXPECT_FALSE(view.HasThread()) << "manual view";
    // The two pixel checks already held in the state before, so it is the write count that proves
    // the placeholder was drawn through the surface.
    EXPECT_TRUE(PumpUntil([&] {
        grab = view.grab().toImage();
        return Rgb(grab, 2, 2) == 0x1F1F1Fu && Rgb(grab, 100, 75) != 0x1F1F1Fu &&
               view.Surface().WriteCount() > 0;
    }));
    SaveArtefact(grab, "zoom_view_waiting.png");
}

// The view's own thread takes what render threads push, while the
// user-interface thread draws at once now and then.
TEST(ZoomViewThread, RenderThreadsPushWhileTheViewDraws)
{
    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    ZoomViewerFake viewer;
    auto panel = std::make_unique<CDigitalZoomDlg>();
    // False gives the view its own thread, so nothing here calls RunTurn.
    ASSERT_TRUE(panel->Create(&viewer, &owner, false));
    panel->show();
    CMediaPlayer* view = panel->View();
    EXPECT_TRUE(view->HasThread());

    std::atomic<bool> pushing{true};
    std::thread render([&] {
        for (int n = 0; pushing.load(); ++n) {
            // The sizes go from 33 to 39 by 25 to 29, always odd, and differ from one push to the
            // next, so the queue cannot count on a buffer of the last size. The picture dies at
            // the end of each turn, so the push must be done with its bytes when it returns.
            GreyPlanar grey(33 + 2 * (n % 4), 25 + 2 * (n % 3), 200, 50);
            grey.picture.frameTime1 = n;
            panel->PushPicture(grey.picture, 0);
            std::this_thread::yield();
        }
    });
    // A fatal check here would leave the function with the render thread still running, and
    // destroying a joinable std::thread ends the program. A plain expectation lets a failure go on
    // to the join.
    EXPECT_TRUE(PumpUntil([&] { return view->GetState() == CMediaPlayer::kStateDrawn; }));
    PackedPicture green(8, 8, 0x00FF00, 0x00FF00);
    for (int i = 0; i < 20; ++i) {
        panel->DrawPicture(&green.picture);
        // Layout and paint requests from the view's thread are handled here, between the direct
        // draws, so both ways of drawing really mix.
        QCoreApplication::processEvents();
    }
    pushing = false;
    // After the join nothing else pushes, so the picture below is the last one the queue receives.
    render.join();

    // The last push is drawn by the thread within a turn or two.
    GreyPlanar last(40, 30, 16, 235);
    last.picture.frameTime1 = -1;
    panel->PushPicture(last.picture, 1);
    // No earlier picture can satisfy this: the others had a dark right half or were green, and
    // none was 40 pixels wide.
    EXPECT_TRUE(PumpUntil([&] {
        const QImage g = view->grab().toImage();
        // The layout request reaches the view through the event loop.
        return Rgb(g, g.width() - 3, g.height() / 2) == 0xFFFFFFu &&
               view->GetPictureRect().right == 40;
    }));
    panel.reset();  // stops the thread before the queue goes
}

}  // namespace

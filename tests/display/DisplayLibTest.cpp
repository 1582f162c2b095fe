// The display window under the offscreen platform: creation, input turned
// into notifications, errors, RenderFrame, and a grabbed 16-tile picture.
#include "DisplayTestSupport.h"

#include "ui/tiles/CDisplayLib.h"
#include "display/CWindowMessageEvent.h"
#include "support/PumpUntil.h"

#include <climits>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <thread>

namespace {

// Feeds Qt input and pictures to a CDisplayLib and checks what its parent window receives and what
// the display shows. This widget stands in for the parent: it sorts incoming CWindowMessageEvents
// into notifications and error codes, which the tests then read. Some notifications are sent at
// once and others are posted, so TakeNotifies runs the event loop before handing over what has
// arrived. The fixture below builds the display with this parent and empties the record, so that a
// test sees only what it caused itself.
class CRecordingParent : public QWidget {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessageEvent::EventType())
            return QWidget::event(e);
        auto* m = static_cast<CWindowMessageEvent*>(e);
        if (m->Message() == WM_DISPLAYLIB_NOTIFY) {
            // For notifications the LParam is the address of the record inside the event. The
            // record is copied, so it can still be read when the event is gone.
            EXPECT_EQ(reinterpret_cast<const DisplayNotify*>(m->LParam()), m->Notify());
            notifies.push_back(*m->Notify());
        } else {
            // For errors the LParam is the error code itself and not an address.
            errors.push_back(static_cast<int32_t>(m->LParam()));
        }
        return true;
    }
    std::vector<DisplayNotify> TakeNotifies()
    {
        // Delivers posted events first. The swap then leaves the list empty, so each call returns
        // only what came since the last one.
        QCoreApplication::processEvents();
        std::vector<DisplayNotify> out;
        out.swap(notifies);
        return out;
    }
    std::vector<DisplayNotify> notifies;
    std::vector<int32_t> errors;
};

void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // Qt's list of held buttons no longer includes the released button in a release event, so it
    // is empty there. A move passes NoButton for both.
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void Wheel(QWidget* w, QPoint at, int delta)
{
    // The delta counts in eighths of a degree, as Qt does; 120 is one notch of a common wheel.
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

class DisplayLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are global to the program, so they are reset both before and after each test;
        // a switched-off Direct3D would otherwise reach the next one.
        CD3D9TestHooks::Reset();
        m_parent.resize(800, 600);
        m_parent.show();
    }
    void TearDown() override
    {
        // The display goes first, while the parent it reports to still exists.
        m_display.reset();
        CD3D9TestHooks::Reset();
    }
    CDisplayLib& Make(uint32_t tiles = 16)
    {
        m_display = std::make_unique<CDisplayLib>();
        EXPECT_TRUE(m_display->Create(tiles, 0x52000000u, nullptr, nullptr, &m_parent, 0));
        m_display->resize(800, 600);
        // Drops the notifications of creation and resizing, so that the tests can count exactly.
        m_parent.TakeNotifies();
        return *m_display;
    }

    CRecordingParent m_parent;
    std::unique_ptr<CDisplayLib> m_display;
};

TEST_F(DisplayLibTest, CreateStartsTheRendererAndResizeLaysTheTilesOut)
{
    CDisplayLib& d = Make();
    // Sixteen tiles give layout 8, a grid of 4 x 4. At 800 x 600 each tile is 200 x 150, and tile
    // 15 ends exactly at the lower right corner.
    EXPECT_EQ(d.GetLayout(), 8);
    RECT r{};
    ASSERT_EQ(d.GetTileRect(15, &r), 1);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    d.SetLayout(1);
    EXPECT_EQ(d.GetLayout(), 1);
    const auto notes = m_parent.TakeNotifies();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().code, kNotifyLayoutApplied);
    EXPECT_EQ(notes.back().window, &d);
    d.Destroy();
    EXPECT_FALSE(d.HasWindow());
    EXPECT_EQ(d.Renderer(), nullptr);
    EXPECT_EQ(d.GetSelectedTile(), -1);
}

TEST_F(DisplayLibTest, FailedCreationKeepsItsCodeAndPostsNothing)
{
    // With Direct3D reported as absent Create must fail. The code is then read from LastError, and
    // the parent hears nothing even after the event loop has run.
    CD3D9TestHooks::SetDirect3DAvailable(false);
    m_display = std::make_unique<CDisplayLib>();
    EXPECT_FALSE(m_display->Create(16, 0, nullptr, nullptr, &m_parent, 0));
    EXPECT_EQ(m_display->LastError(), kErrorWindowCreate);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_parent.errors.empty());
}

TEST_F(DisplayLibTest, PostedErrorsReachTheParent)
{
    CDisplayLib& d = Make();
    d.PostError(kErrorResize);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_parent.errors, std::vector<int32_t>{kErrorResize});
    EXPECT_EQ(d.LastError(), kErrorResize);
}

TEST_F(DisplayLibTest, PostedNotificationsEachCarryTheirOwnRecord)
{
    CDisplayLib& d = Make();
    // Both selections happen before the event loop runs. If the two notifications shared one
    // record, both would show tile 2.
    d.Renderer()->HitTestSelect(250, 10);   // tile 1
    d.Renderer()->HitTestSelect(450, 10);   // tile 2, before the first is handled
    const auto notes = m_parent.TakeNotifies();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].tile, 1);
    EXPECT_EQ(notes[1].tile, 2);
}

TEST_F(DisplayLibTest, MouseInputBecomesNotificationsRelativeToThePicture)
{
    CDisplayLib& d = Make();  // tiles 200 x 150
    // Column 250 / 200 = 1 and row 160 / 150 = 1 make tile 1 * 4 + 1 = 5, and the point inside it
    // is (50, 10).
    Mouse(&d, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(250, 160));  // tile 5
    auto notes = m_parent.TakeNotifies();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, kNotifyLeftButtonDown) << "sent at once";
    EXPECT_EQ(notes[0].x, 50);
    EXPECT_EQ(notes[0].y, 10);
    EXPECT_EQ(notes[1].code, kNotifySelectionChanged) << "posted";
    EXPECT_EQ(notes[1].tile, 5);
    Mouse(&d, QEvent::MouseMove, Qt::NoButton, QPoint(260, 170));
    Mouse(&d, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(270, 180));
    notes = m_parent.TakeNotifies();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, kNotifyMouseMove);
    EXPECT_EQ(notes[0].x, 60);
    EXPECT_EQ(notes[1].code, kNotifyLeftButtonUp);
    EXPECT_EQ(notes[1].y, 30);

    // Right click outside every tile: 100 with tile -1 (the display is larger
    // than its 4 x 4 grid here).
    d.resize(803, 603);
    // At 803 x 603 the tiles are still 200 x 150, so the grid ends at x 800 and the pixel column
    // 801 belongs to no tile.
    m_parent.TakeNotifies();
    Mouse(&d, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(801, 10));
    notes = m_parent.TakeNotifies();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, kNotifyRightButtonUp);
    EXPECT_EQ(notes[0].tile, -1);
    // Without a tile there is no picture to measure from, so x is the display's own coordinate.
    EXPECT_EQ(notes[0].x, 801);

    // A left press outside every tile sends nothing and selects nothing.
    Mouse(&d, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(801, 10));
    EXPECT_TRUE(m_parent.TakeNotifies().empty());
    EXPECT_EQ(d.GetSelectedTile(), 5);
}

TEST_F(DisplayLibTest, KeepAspectCoordinatesMayBeNegativeOnTheBars)
{
    CDisplayLib& d = Make();
    CTestPicture p = CTestPicture::Bgra(16, 16, 0xFF00FF00u, 0xFF00FF00u, 0);
    p->aspectWidth = 1;
    p->aspectHeight = 1;
    ASSERT_EQ(RenderFrame(&p.Get(), &d), 0);
    d.SetKeepAspect(0, 1);  // 150 x 150 at x 25 inside the 200 x 150 tile
    Mouse(&d, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 20));
    const auto notes = m_parent.TakeNotifies();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, kNotifyLeftButtonDown);
    // The picture starts at x 25, so a press at 5 on the bar gives 5 - 25 = -20. Receivers must
    // not take the coordinates as unsigned.
    EXPECT_EQ(notes[0].x, -20);
}

TEST_F(DisplayLibTest, DoubleClickGoesToTheCallbackWhenSet)
{
    CDisplayLib& d = Make();
    Mouse(&d, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(610, 460));
    auto notes = m_parent.TakeNotifies();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, kNotifyDoubleClick);
    EXPECT_EQ(notes[0].tile, 15);
    // This notification carries the display's x and not the tile's, which would be 10. The
    // callback below gets the tile's x: 410 - 400 = 10.
    EXPECT_EQ(notes[0].x, 610);
    // The lambda captures nothing, so it hands its results back through static variables.
    static int calledTile = -1;
    static int calledX = 0;
    d.SetDoubleClickCallback([](int tile, void*, int x, int) {
        calledTile = tile;
        calledX = x;
    });
    Mouse(&d, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(410, 10));
    EXPECT_EQ(calledTile, 2);
    EXPECT_EQ(calledX, 10);
    notes = m_parent.TakeNotifies();
    // The callback takes the place of the double-click notification; other notifications may still
    // arrive.
    for (const DisplayNotify& n : notes)
        EXPECT_NE(n.code, kNotifyDoubleClick);
}

TEST_F(DisplayLibTest, WheelGivesStepsAndQuadrants)
{
    CDisplayLib& d = Make();  // tile 0: (0, 0) - (200, 150), centre (100, 75)
    // Half a notch, 60, gives 0 steps but is still notified. A point on the vertical centre line,
    // (100, 10), counts as quadrant 3 although it lies in the upper half, and (300, 10) lies
    // outside tile 0 and gives -1.
    struct Case {
        QPoint at;
        int delta, steps, quadrant;
    } cases[] = {{{50, 20}, 120, 1, 0},   {{150, 20}, -120, -1, 1}, {{50, 100}, 60, 0, 2},
                 {{150, 100}, 240, 2, 3}, {{100, 10}, 120, 1, 3},   {{300, 10}, 120, 1, -1}};
    for (const Case& c : cases) {
        Wheel(&d, c.at, c.delta);
        const auto notes = m_parent.TakeNotifies();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].code, kNotifyWheel);
        EXPECT_EQ(notes[0].wheelSteps, c.steps) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(notes[0].quadrant, c.quadrant) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(DisplayLibTest, KeysCarryVirtualKeyCodesAndTheHookMayConsumeInput)
{
    CDisplayLib& d = Make();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &left);
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &del);
    // The keypad modifier matters: it makes this the keypad's plus, with virtual key code 107.
    QKeyEvent plus(QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&d, &plus);
    auto notes = m_parent.TakeNotifies();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].code, kNotifyKeyDown);
    EXPECT_EQ(notes[0].key, 0x25u);
    EXPECT_EQ(notes[0].tile, 0);
    EXPECT_EQ(notes[1].code, kNotifyKeyUp);
    EXPECT_EQ(notes[1].key, 46u);
    // On a key release Windows sets the top two bits of the key data: the key was down before and
    // is now going up.
    EXPECT_EQ(notes[1].keyData & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ(notes[2].key, 107u);

    static std::vector<uint32_t> seen;
    // A return value of 1 consumes the message. The hook sees both inputs, but only the mouse move
    // goes on to the parent.
    d.SetMessageHook([](CDisplayLib*, uint32_t message, uintptr_t, intptr_t, void*) {
        seen.push_back(message);
        return message == WM_KEYDOWN ? 1 : 0;
    });
    QCoreApplication::sendEvent(&d, &left);
    Mouse(&d, QEvent::MouseMove, Qt::NoButton, QPoint(10, 10));
    notes = m_parent.TakeNotifies();
    ASSERT_EQ(notes.size(), 1u) << "the key was consumed by the hook";
    EXPECT_EQ(notes[0].code, kNotifyMouseMove);
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_KEYDOWN, WM_MOUSEMOVE}));
}

TEST_F(DisplayLibTest, ForwardersKeepTheirOwnRules)
{
    CDisplayLib& d = Make();
    d.SetBrightnessContrast(150, 20);
    // Start values that differ from both expected results, so an output left unwritten would show
    // up.
    int b = 7, c = 7;
    d.GetBrightnessContrast(&b, &c);
    // A brightness of 150 is out of range and becomes 0 instead of the nearest limit, while the
    // contrast passed with it is kept.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 20);
    // Both outputs may be null; the call only has to return.
    d.GetBrightnessContrast(nullptr, nullptr);

    CTestPicture p = CTestPicture::Bgra(16, 16, 0xFF00FF00u, 0xFF00FF00u, 3);
    p->frameTime1 = 11;
    p->frameTime2 = 22;
    p->kind = 2;
    EXPECT_EQ(RenderFrame(&p.Get(), &d), 0);
    EXPECT_EQ(d.GetTileFrameTime(3), 0) << "kind 2 stores nothing";
    p->kind = 0;
    EXPECT_EQ(RenderFrame(&p.Get(), &d), 0);
    EXPECT_EQ(d.GetTileFrameTime(3), 11);
    EXPECT_EQ(d.GetTileFrameTime2(3), 22);
    // The first index past the sixteen tiles, which run from 0 to 15, is refused with -1.
    p->tile = 16;
    EXPECT_EQ(RenderFrame(&p.Get(), &d), -1);
    d.ResetTileFrameTime(3);
    EXPECT_EQ(d.GetTileFrameTime(3), 0);

    d.SetDragZoomMode(0, 1);
    Mouse(&d, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(30, 40));
    EXPECT_EQ(d.DragRect().left, 30);
    d.SetDragZoomMode(0, 0);
    // Switching the mode off drops a drag that has begun, so no rectangle is left over.
    EXPECT_TRUE(IsRectEmpty(d.DragRect()));
}

// Zoom rectangles from outside: edges anywhere in int32 are safe; empty,
// inverted or far off-screen ones leave the zoom source as it was, while
// the zoom flag still follows.
TEST_F(DisplayLibTest, HostileZoomRectanglesLeaveTheZoomSource)
{
    CDisplayLib& d = Make();
    CTestPicture p = CTestPicture::Bgra(400, 300, 0xFF00FF00u, 0xFF00FF00u, 0);
    ASSERT_EQ(RenderFrame(&p.Get(), &d), 0);
    const RECT plain{40, 20, 120, 100};
    d.SetZoomRect(0, 1, &plain);
    const RECT kept = d.Renderer()->ZoomSource(0);
    // An empty zoom source here would make the comparisons below mean little.
    ASSERT_GT(RectWidth(kept), 0);
    // In order: a width that overflows int32, inverted edges, an empty rectangle, and one far off
    // the picture.
    const RECT hostile[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                            {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                            {50, 50, 50, 50},
                            {INT_MAX - 5, 0, INT_MAX, 10}};
    for (const RECT& r : hostile) {
        // Each rectangle is passed with the zoom off and then on, so the flag is seen to change
        // both ways while the source stays at the kept one.
        d.SetZoomRect(0, 0, &r);
        EXPECT_EQ(d.Renderer()->IsZoomOn(0), 0);
        d.SetZoomRect(0, 1, &r);
        EXPECT_EQ(d.Renderer()->IsZoomOn(0), 1);
        const RECT z = d.Renderer()->ZoomSource(0);
        EXPECT_EQ((std::vector<int>{z.left, z.top, z.right, z.bottom}),
                  (std::vector<int>{kept.left, kept.top, kept.right, kept.bottom}))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// The play control cannot drive the display yet; 16 tiles fed with synthetic
// pictures from 16 threads stand in for the 16 channels.
TEST_F(DisplayLibTest, SixteenTilesFromSixteenThreadsShowTheirColoursInTheGrab)
{
    CDisplayLib& d = Make();
    // Red rises by 14 from tile to tile, more than the tolerance of 4 used below, so a picture in
    // the wrong tile is noticed. Blue wraps at 256: tile 5 gets 300 & 0xFF = 44.
    auto colourOf = [](int k) {
        return 0xFF000000u | (static_cast<uint32_t>(20 + 14 * k) << 16) | (static_cast<uint32_t>(230 - 12 * k) << 8) |
               static_cast<uint32_t>((60 * k) & 0xFF);
    };
    std::vector<std::thread> workers;
    for (int k = 0; k < 16; ++k)
        workers.emplace_back([&d, k, colourOf] {
            // Each thread sends only to its own tile, so the last of its frames decides what that
            // tile shows, whatever the order of the threads.
            for (int frame = 0; frame < 25; ++frame) {
                // Odd tiles send BGRA and even ones YV12, so both picture formats are uploaded at
                // the same time.
                if (k % 2) {
                    CTestPicture p = CTestPicture::Bgra(320, 240, colourOf(k), colourOf(k), k);
                    RenderFrame(&p.Get(), &d);
                } else {
                    const uint32_t c = colourOf(k);
                    // Tile 0 has red 20, green 230 and blue 0, which gives Y 137, U 60 and V 53.
                    // The integer rounding here costs a little accuracy, so the colours are
                    // compared with a tolerance.
                    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                    // Studio-range YUV of the tile's colour.
                    const YuvColour yuv{static_cast<uint8_t>(16 + (66 * r + 129 * g + 25 * b + 128) / 256),
                                        static_cast<uint8_t>(128 + (-38 * r - 74 * g + 112 * b + 128) / 256),
                                        static_cast<uint8_t>(128 + (112 * r - 94 * g - 18 * b + 128) / 256)};
                    CTestPicture p = CTestPicture::SolidYv12(320, 240, yuv, k);
                    RenderFrame(&p.Get(), &d);
                }
            }
        });
    // The threads hold references to the display, so they are joined before anything is checked or
    // torn down.
    for (auto& w : workers)
        w.join();
    auto centreOf = [&d](int k) {
        RECT r{};
        d.GetTileRect(k, &r);
        return Centre(r);
    };
    // Until the last uploads are presented.
    ASSERT_TRUE(PumpUntil([&] {
        const QImage frame = d.PresentTarget().Frame();
        // The frame may not have its full size yet, so the point is tested against its bounds
        // before the pixel is read.
        for (int k = 0; k < 16; ++k)
            if (!frame.rect().contains(centreOf(k)) || !NearArgb(frame.pixel(centreOf(k)), colourOf(k), 4))
                return false;
        return true;
    }));
    // grab renders the widget itself, so this checks the painted window as well as the present
    // target polled above.
    const QImage grabbed = d.grab().toImage();
    const QString artefact = QDir::current().filePath("display_16_tiles.png");
    grabbed.save(artefact);
    for (int k = 0; k < 16; ++k) {
        const QPoint c = centreOf(k);
        EXPECT_TRUE(NearArgb(grabbed.pixel(c), colourOf(k), 4))
            << "tile " << k << std::hex << " got " << grabbed.pixel(c) << " want " << colourOf(k);
    }
}

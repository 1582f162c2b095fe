// The picture half of the engine port through the facade: pictures, the
// stored picture, rectangle items, bitmaps by anchor, shared renderers and
// the engine's bitmaps; windows are window widgets (grabbed) or memory
// windows of the DirectDraw layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/engine/CD2DVideoRenderer.h"
#include "media/engine/CMedia.h"
#include "media/engine/CVidruneEngine.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"
#include "platform/core/DebugSink.h"
#include "platform/ddraw/CDDrawTestHooks.h"
#include "ui/tiles/CDDrawWindow.h"
#include "platform/ddraw/CDDrawWindows.h"
#include "platform/ddraw/PictureTestSupport.h"

namespace {

// Makes a window handle from a plain number. The tests below use different numbers, so none of
// them meets a window or a shared renderer of another.
HWND Key(uintptr_t v)
{
    return reinterpret_cast<HWND>(v);
}

// Neither result is checked: a picture that cannot be written does not fail the test.
void SaveArtefact(const QImage& image, const char* name)
{
    QDir().mkpath(VANTORY_ARTEFACT_DIR);
    image.save(QString(VANTORY_ARTEFACT_DIR) + "/" + name);
}

// A dialog-like parent window with a picture window inside it, as the zoom
// view has them.
class PortWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDDrawTestHooks::Reset();
        platform::CDebugSink::StartCapture();
        m_parent = std::make_unique<CDDrawWindow>();
        m_parent->resize(360, 280);
        m_child = new CDDrawWindow(m_parent.get());
        m_child->setGeometry(20, 20, 320, 240);
        m_parent->show();
        ASSERT_TRUE(PumpUntil([&] { return m_child->isVisible(); }));
        // The child is the window drawn into; the parent decides which renderer the port shares,
        // as PortsOfOneParentShareOneRenderer shows.
        m_port = Vidrune_create(m_child->Handle(), m_parent->Handle());
        ASSERT_NE(m_port, nullptr);
        // Covers the whole child, in the child's own coordinates. Without a destination, Draw
        // would answer VIDRUNE_ERR_DRAW_FAILED.
        Vidrune_set_dest_rect(m_port, 0, 0, 320, 240);
    }

    // The port goes first, while the window it draws into still exists. Deleting the parent widget
    // then deletes the child as well.
    void TearDown() override
    {
        Vidrune_destroy(m_port);
        m_parent.reset();
        platform::CDebugSink::StopCapture();
        CDDrawTestHooks::Reset();
    }

    // Waits until the picture window shows `colour` at (x, y); the grab.
    QImage GrabWhen(int x, int y, uint32_t colour)
    {
        // Declared outside the lambda so that the last grab is still there for the failure message
        // and for the caller. A timeout is a non-fatal failure, and the test goes on with that
        // grab.
        QImage grab;
        EXPECT_TRUE(PumpUntil([&] {
            grab = m_child->grab().toImage();
            return Rgb(grab, x, y) == colour;
        })) << std::hex
            << "(" << x << ", " << y << ") is " << Rgb(grab, x, y) << ", not " << colour;
        return grab;
    }

    std::unique_ptr<CDDrawWindow> m_parent;
    // Owned by m_parent through Qt's parent and child relation, so it is never deleted on its own.
    CDDrawWindow* m_child = nullptr;
    CMedia* m_port = nullptr;
};

// Each of the 16 x 12 source pixels becomes a 20 x 20 block in the 320 x 240 window. So x = 5
// falls in source column 0, which is red, and x = 314 in column 15, which is blue.
TEST_F(PortWindowTest, APictureAppearsScaledIntoTheWindow)
{
    const std::vector<uint8_t> picture = Bgra(16, 12, 0xFF0000, 0x0000FF);
    // The facade answers 1 for success and 0 for a null port, while CMedia::Draw answers 0 for
    // success and an error code otherwise.
    EXPECT_EQ(Vidrune_draw_image(m_port, picture.data(), static_cast<int>(picture.size()), 16, 12),
              1);
    EXPECT_EQ(m_port->Draw(picture.data(), static_cast<int>(picture.size()), 16, 12), 0);
    const QImage grab = GrabWhen(5, 120, 0xFF0000);
    EXPECT_EQ(Rgb(grab, 314, 120), 0x0000FFu);
    EXPECT_EQ(Rgb(grab, 5, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(grab, 314, 234), 0x0000FFu);
    SaveArtefact(grab, "port_picture.png");
    EXPECT_EQ(Vidrune_draw_image(nullptr, picture.data(), 10, 16, 12), 0);
}

TEST_F(PortWindowTest, RectangleItemsDrawTheirFixedFramesOnceEnabled)
{
    // The last argument is the enabled flag. The item is added with 0, so the first picture must
    // show no frame.
    OsdRectItem* item = Vidrune_add_osd_rect(m_port, 40, 30, 100, 80, 0x0000FF, 3, 0);
    ASSERT_NE(item, nullptr);
    const std::vector<uint8_t> white = Bgra(8, 6, 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(m_port->Draw(white.data(), static_cast<int>(white.size()), 8, 6), 0);
    QImage grab = GrabWhen(40, 30, 0xFFFFFF);
    EXPECT_EQ(Rgb(grab, 41, 31), 0xFFFFFFu) << "a disabled item is not drawn";

    // The colour 0x00FF00 and the pen 5 passed here do not show in the pixels: the frame is a
    // black line with a 0x1999ED line inside it.
    EXPECT_EQ(Vidrune_update_osd_rect(m_port, item, 40, 30, 100, 80, 0x00FF00, 5, 1), item);
    Vidrune_redraw_image(m_port);
    grab = GrabWhen(40, 30, 0x000000);
    // The last pixel of the outer line: 40 + 100 - 1 = 139 and 30 + 80 - 1 = 109. The inner line
    // lies one pixel further in, at 41, 31 and 138, 108.
    EXPECT_EQ(Rgb(grab, 139, 109), 0x000000u);
    EXPECT_EQ(Rgb(grab, 41, 31), 0x1999EDu);
    EXPECT_EQ(Rgb(grab, 138, 108), 0x1999EDu);
    EXPECT_EQ(Rgb(grab, 42, 32), 0xFFFFFFu) << "one pixel wide, whatever the pen";
    EXPECT_EQ(Rgb(grab, 90, 70), 0xFFFFFFu);
    SaveArtefact(grab, "port_rectangle_item.png");

    // Moved, then hidden again.
    EXPECT_EQ(Vidrune_update_osd_rect(m_port, item, 200, 100, 50, 50, 0, 1, 1), item);
    // A new picture goes under the moved item, so the old corner at 40, 30 must come back white.
    EXPECT_EQ(m_port->Draw(white.data(), static_cast<int>(white.size()), 8, 6), 0);
    grab = GrabWhen(200, 100, 0x000000);
    EXPECT_EQ(Rgb(grab, 40, 30), 0xFFFFFFu);
    // The enabled flag 0 hides the item, but the call still finds it and returns its pointer.
    EXPECT_EQ(Vidrune_update_osd_rect(m_port, item, 0, 0, 0, 0, 0, 0, 0), item);
    Vidrune_redraw_image(m_port);
    GrabWhen(200, 100, 0xFFFFFF);
}

TEST_F(PortWindowTest, UnknownItemIdsFindNothingAndAddNothing)
{
    OsdRectItem* item = Vidrune_add_osd_rect(m_port, 1, 1, 5, 5, 0, 1, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_port->OsdItemCount(), 1u);
    // A valid object that this port never handed out. The update must look for the pointer among
    // the port's own items and answer nullptr without adding it.
    OsdRectItem stranger;
    EXPECT_EQ(Vidrune_update_osd_rect(m_port, &stranger, 1, 1, 5, 5, 0, 1, 1), nullptr);
    EXPECT_EQ(Vidrune_update_osd_rect(m_port, nullptr, 1, 1, 5, 5, 0, 1, 1), nullptr);
    EXPECT_EQ(Vidrune_update_osd_rect(nullptr, item, 1, 1, 5, 5, 0, 1, 1), nullptr);
    EXPECT_EQ(Vidrune_add_osd_rect(nullptr, 1, 1, 5, 5, 0, 1, 1), nullptr);
    EXPECT_EQ(m_port->OsdItemCount(), 1u);
    // Items are told apart by pointer, not by content: the same values as the first item still
    // make a second one.
    OsdRectItem* second = Vidrune_add_osd_rect(m_port, 1, 1, 5, 5, 0, 1, 1);
    EXPECT_NE(second, item);
    EXPECT_EQ(m_port->OsdItemCount(), 2u);
}

TEST_F(PortWindowTest, RedrawBeforeAnyPictureFillsDarkGreyAndFillForgetsThePicture)
{
    Vidrune_redraw_image(m_port);
    SaveArtefact(GrabWhen(160, 120, 0x1F1F1F), "port_no_picture.png");

    const std::vector<uint8_t> red = Bgra(8, 6, 0xFF0000, 0xFF0000);
    EXPECT_EQ(m_port->Draw(red.data(), static_cast<int>(red.size()), 8, 6), 0);
    GrabWhen(160, 120, 0xFF0000);
    m_port->Fill(0x00FF00);
    GrabWhen(160, 120, 0x00FF00);
    // Empties the log, so the message looked for below can only come from the redraw that follows.
    platform::CDebugSink::TakeCaptured();
    Vidrune_redraw_image(m_port);
    // The stored picture is gone: the redraw shows the fill, not the red.
    const QImage grab = m_child->grab().toImage();
    EXPECT_EQ(Rgb(grab, 160, 120), 0x00FF00u);
    EXPECT_TRUE(Logged(platform::CDebugSink::TakeCaptured(),
                       "[Vidrune3] ShowLastVideo - DrawDecodedImage Error3 8201"));
}

TEST_F(PortWindowTest, ABitmapStaysUntilTheNextPictureIsCopiedIn)
{
    const std::vector<uint8_t> blue = Bgra(8, 6, 0x0000FF, 0x0000FF);
    EXPECT_EQ(m_port->Draw(blue.data(), static_cast<int>(blue.size()), 8, 6), 0);
    QImage bitmap(85, 58, QImage::Format_RGB32);
    bitmap.fill(QColor(200, 100, 0));
    // Anchor 4 centres the 85 x 58 bitmap in 320 x 240, so it spans about 117 to 201 across and 91
    // to 148 down. The point 160, 120 lies inside it; 10, 10 lies outside and gets the background
    // colour given last.
    EXPECT_EQ(Vidrune_draw_image_region(m_port, &bitmap, 4, 0, 0, 85, 58, 9, 9, 85, 58, 0x1F1F1F),
              0);
    QImage grab = GrabWhen(160, 120, 0xC86400);
    EXPECT_EQ(Rgb(grab, 10, 10), 0x1F1F1Fu);
    SaveArtefact(grab, "port_bitmap.png");
    m_port->ShowLastVideo();  // copies the stored picture in again
    GrabWhen(10, 10, 0x0000FF);
}

TEST(PortPicture, BitmapsArePlacedByAnchorAndOtherAnchorsAnswer4)
{
    CDDrawTestHooks::Reset();
    auto window = CDDrawWindows::PlaceMemoryWindow(Key(0x2200), RECT{0, 0, 640, 480});
    CMedia* port = Vidrune_create(Key(0x2200), Key(0x2100));
    ASSERT_NE(port, nullptr);
    QImage bitmap(85, 58, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // The handle and the bitmap are checked before the destination matters, since none is set yet.
    EXPECT_EQ(Vidrune_draw_image_region(nullptr, &bitmap, 4, 0, 0, 85, 58, 0, 0, 85, 58, 0),
              VIDRUNE_ERR_NO_HANDLE);
    EXPECT_EQ(Vidrune_draw_image_region(port, nullptr, 4, 0, 0, 85, 58, 0, 0, 85, 58, 0),
              VIDRUNE_ERR_BAD_ARGUMENT);
    Vidrune_set_dest_rect(port, 0, 0, 640, 480);
    struct Case {
        int anchor, left, top;
    };
    // Anchors count along the rows of a 3 x 3 grid, so anchor 5 is column 2, row 1. Right is 640 -
    // 85 = 555 and bottom is 480 - 58 = 422. The middle is 555 / 2 = 277.5, taken as 278, and 422
    // / 2 = 211. The 9, 9 in the call does not shift any of them.
    const Case cases[] = {{0, 0, 0},     {1, 278, 0}, {2, 555, 0},   {3, 0, 211},  {4, 278, 211},
                          {5, 555, 211}, {6, 0, 422}, {7, 278, 422}, {8, 555, 422}};
    for (const Case& c : cases) {
        EXPECT_EQ(Vidrune_draw_image_region(port, &bitmap, c.anchor, 0, 0, 85, 58, 9, 9, 85, 58,
                                            0x1F1F1F),
                  0);
        const QImage shown = window->Front();
        EXPECT_EQ(Rgb(shown, c.left, c.top), 0xFFFFFFu) << c.anchor;
        EXPECT_EQ(Rgb(shown, c.left + 83, c.top + 57), 0xFFFFFFu) << c.anchor;
        // The row just above the bitmap must be background, which pins its top edge. At the top
        // anchors there is no such row.
        if (c.top > 0) {
            EXPECT_EQ(Rgb(shown, c.left, c.top - 1), 0x1F1F1Fu) << c.anchor;
        }
    }
    EXPECT_EQ(Vidrune_draw_image_region(port, &bitmap, 9, 0, 0, 85, 58, 0, 0, 85, 58, 0),
              VIDRUNE_ERR_BAD_SIZE);
    Vidrune_destroy(port);
    CDDrawWindows::ForgetMemoryWindows();
}

TEST(PortPicture, DrawResultsForBadInputAndRepairs)
{
    CDDrawTestHooks::Reset();
    platform::CDebugSink::StartCapture();
    CDDrawWindows::PlaceMemoryWindow(Key(0x3200), RECT{0, 0, 200, 100});
    CMedia* port = Vidrune_create(Key(0x3200), Key(0x3100));
    ASSERT_NE(port, nullptr);
    const std::vector<uint8_t> picture = Bgra(8, 6, 0xFF0000, 0xFF0000);
    // 8 x 6 pixels at 4 bytes each, 192 bytes: exactly what a 32-bit picture of this size needs.
    const int n = static_cast<int>(picture.size());

    EXPECT_EQ(port->Draw(nullptr, n, 8, 6), VIDRUNE_ERR_NO_PICTURE_DATA);
    EXPECT_EQ(port->Draw(picture.data(), 0, 8, 6), VIDRUNE_ERR_NO_PICTURE_DATA);
    EXPECT_EQ(port->Draw(picture.data(), n, 0, 6), VIDRUNE_ERR_BAD_SIZE);
    EXPECT_EQ(port->Draw(picture.data(), n, 8, -1), VIDRUNE_ERR_BAD_SIZE);
    // Fewer bytes than the rows: refused, nothing read past them.
    EXPECT_EQ(port->Draw(picture.data(), n - 1, 8, 6), VIDRUNE_ERR_NO_PICTURE_DATA);
    // 1000 x 1000 would need 4,000,000 bytes; only 4 are offered.
    EXPECT_EQ(port->Draw(picture.data(), 4, 1000, 1000), VIDRUNE_ERR_NO_PICTURE_DATA);

    // No destination yet: no offscreen surface can be made.
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), VIDRUNE_ERR_DRAW_FAILED);
    EXPECT_TRUE(
        Logged(platform::CDebugSink::TakeCaptured(), "[Vidrune3] Draw Offscreen Error! 8203"));
    Vidrune_set_dest_rect(port, 0, 0, 200, 100);
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), 0);

    // A resize: logged, 8203 inside, and the following draw succeeds.
    Vidrune_set_dest_rect(port, 0, 0, 100, 50);
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), VIDRUNE_ERR_DRAW_FAILED);
    // Taken once and kept, because both messages checked below come from the same draw.
    const std::vector<std::string> lines = platform::CDebugSink::TakeCaptured();
    EXPECT_TRUE(Logged(lines, "Window Size is Changed ( (200, 100) -> (100, 50) )"));
    EXPECT_TRUE(Logged(lines, "[Vidrune3] Draw Front Error! 8203"));
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), 0);

    // Lost surfaces: the offscreen surface is re-made on the first draw, the
    // primary surface on the second (8208 inside each), the third is drawn.
    CDDrawTestHooks::LoseSurfaces();
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), VIDRUNE_ERR_DRAW_FAILED);
    EXPECT_TRUE(
        Logged(platform::CDebugSink::TakeCaptured(), "[Vidrune3] Draw Offscreen Error! 8208"));
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), VIDRUNE_ERR_DRAW_FAILED);
    EXPECT_TRUE(Logged(platform::CDebugSink::TakeCaptured(), "[Vidrune3] Draw Front Error! 8208"));
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), 0);
    // A mode change: the same two repairs, and then the port draws in the
    // new format.
    CDDrawTestHooks::SetDisplayMode(DDrawMode::Rgb565);
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), VIDRUNE_ERR_DRAW_FAILED);
    EXPECT_EQ(port->Draw(picture.data(), n, 8, 6), VIDRUNE_ERR_DRAW_FAILED);
    EXPECT_TRUE(Logged(platform::CDebugSink::TakeCaptured(), "[Vidrune3] Draw Front Error! 8208"));
    EXPECT_EQ(port->PictureRenderer()->GetPixelFormat(), kPixelFormatRgb565);
    // Rows are now width x 2 bytes.
    EXPECT_EQ(port->Draw(picture.data(), 8 * 6 * 2 - 1, 8, 6), VIDRUNE_ERR_NO_PICTURE_DATA);
    // In the 16-bit mode 8 x 6 x 2 = 96 bytes are enough, half of what the same picture needed
    // before; 95 were refused just above.
    EXPECT_EQ(port->Draw(picture.data(), 8 * 6 * 2, 8, 6), 0);
    // The stored picture (taken at 32 bits) is refused by the 16-bit redraw
    // only when it is short: 96 bytes stored cover 8 x 6 x 2.
    port->ShowLastVideo();

    Vidrune_destroy(port);
    platform::CDebugSink::StopCapture();
    CDDrawWindows::ForgetMemoryWindows();
    // The display mode set above lives in the hooks, not in the port, so it must be put back for
    // later tests.
    CDDrawTestHooks::Reset();
}

TEST(PortPicture, PortsOfOneParentShareOneRenderer)
{
    CRendererList& renderers = CVidruneEngine::Instance().Renderers();
    // The engine is one object for the whole process, so the counts are compared with the number
    // found at the start rather than with 0.
    const size_t before = renderers.Count();
    CMedia* a = Vidrune_create(Key(0x4201), Key(0x4100));
    CMedia* b = Vidrune_create(Key(0x4202), Key(0x4100));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(renderers.Count(), before + 1);
    EXPECT_EQ(a->PictureRenderer(), b->PictureRenderer());
    CMedia* other = Vidrune_create(Key(0x4301), Key(0x4300));
    EXPECT_EQ(renderers.Count(), before + 2);
    // The renderer of a shared parent lives as long as one of its ports does: destroying a leaves
    // the count alone, destroying b lowers it.
    Vidrune_destroy(a);
    EXPECT_EQ(renderers.Count(), before + 2) << "the second port keeps it";
    Vidrune_destroy(b);
    EXPECT_EQ(renderers.Count(), before + 1);
    Vidrune_destroy(other);
    EXPECT_EQ(renderers.Count(), before);

    // The audio output's port (main window as child and parent) makes one
    // too; a window nobody shows draws nowhere.
    CMedia* audio = Vidrune_create(Key(0x4400), Key(0x4400));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(renderers.Count(), before + 1);
    EXPECT_NE(audio->PictureRenderer(), nullptr);
    Vidrune_destroy(audio);
    EXPECT_EQ(renderers.Count(), before);
}

TEST(PortPicture, TheEngineReleasesItsBitmapsOnceAtTheLastTerm)
{
    VidruneBitmap b[6];
    // Allocated with new because the engine takes these bitmaps over and deletes them at the last
    // term.
    for (auto& bitmap : b) bitmap = new QImage(4, 4, QImage::Format_RGB32);
    // No FFmpeg from the system: unloading it at the last term would leave
    // the library's own allocations for LeakSanitizer to report.
    SetFfmpegSystemFallback(false);
    Vidrune_init(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], "/nonexistent/");
    // Raises the use count to two. Its null arguments do not replace the bitmaps of the first
    // init, as the next check shows.
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    // Number 6 answers the third bitmap again, the same one as number 2, so a release that walked
    // all the numbers would delete it twice.
    EXPECT_EQ(CVidruneEngine::Instance().Bitmap(6), b[2]);
    Vidrune_term();
    EXPECT_EQ(CVidruneEngine::Instance().Bitmap(0), b[0]);
    Vidrune_term();  // deletes the six, the third only once (AddressSanitizer checks)
    EXPECT_EQ(CVidruneEngine::Instance().Bitmap(2), nullptr);
    EXPECT_EQ(CVidruneEngine::Instance().Bitmap(6), nullptr);
    // The switch applies to the whole process, so it is turned on again for the tests that follow.
    SetFfmpegSystemFallback(true);
}

// The zoom view's pattern: its thread draws while the user-interface thread
// redraws, moves the frame item and changes the destination.
TEST_F(PortWindowTest, DrawingThreadAgainstRedrawsMovesAndResizes)
{
    OsdRectItem* frame = Vidrune_add_osd_rect(m_port, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(frame, nullptr);
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        // Colour and width change from picture to picture, the width going through 32, 48 and 64,
        // so the drawing has to cope with new sizes while the other thread resizes. The results
        // are ignored, since a draw just after a resize may fail.
        for (int i = 0; i < 150; ++i) {
            const uint32_t c = (i & 1) ? 0x2040C0 : 0x40C020;
            const int w = 32 + (i % 3) * 16;
            const std::vector<uint8_t> picture = Bgra(w, 24, c, c);
            Vidrune_draw_image(m_port, picture.data(), static_cast<int>(picture.size()), w, 24);
        }
        done = true;
    });
    int turn = 0;
    QElapsedTimer guard;
    guard.start();
    // Ends when the drawer has finished, or after 60 seconds at the latest.
    while (!done && guard.elapsed() < 60000) {
        ++turn;
        Vidrune_update_osd_rect(m_port, frame, turn % 200, turn % 150, 60, 40, 0x010101, 1, 1);
        Vidrune_redraw_image(m_port);
        // Alternates between 320 and 300, so the destination really changes on every turn.
        const int w = (turn % 2) ? 320 : 300;
        Vidrune_set_dest_rect(m_port, 0, 0, w, 240);
        // Lets the window's own events run on this thread between the calls, for up to 5 ms.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Joined before the assertion: leaving the test with a thread still joinable would end the
    // whole program.
    drawer.join();
    ASSERT_TRUE(done);
    Vidrune_set_dest_rect(m_port, 0, 0, 320, 240);
    Vidrune_update_osd_rect(m_port, frame, 100, 60, 120, 90, 0x010101, 1, 1);
    const std::vector<uint8_t> last = Bgra(64, 48, 0xE0E0E0, 0x404040);
    m_port->Draw(last.data(), static_cast<int>(last.size()), 64,
                 48);  // 8203 or 8208 after the resizes
    EXPECT_EQ(m_port->Draw(last.data(), static_cast<int>(last.size()), 64, 48), 0);
    // The item was last placed at 100, 60, so its black corner there shows that the port still
    // draws both picture and frame after the contention.
    const QImage grab = GrabWhen(100, 60, 0x000000);
    EXPECT_EQ(Rgb(grab, 101, 61), 0x1999EDu);
    EXPECT_EQ(Rgb(grab, 10, 10), 0xE0E0E0u);
    SaveArtefact(grab, "port_zoom_pattern.png");
}

}  // namespace

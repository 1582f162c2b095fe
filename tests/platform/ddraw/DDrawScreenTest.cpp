// The primary surface: blits land in the windows they cover, limited by the
// clipper's window; a window widget shows them; loss and mode changes.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <thread>

#include "DDrawTestSupport.h"
#include "ui/tiles/CDDrawWindow.h"
#include "platform/ddraw/PictureTestSupport.h"

namespace {

// Drives blits onto the primary surface, whose coordinates are those of the screen, and checks
// what arrives in the windows registered below it. Windows are either memory windows placed at a
// given rectangle or a real widget, and both are found through their handle. The clipper's window
// limits a blit only if its handle is registered. Made-up numbers serve as handles, since they are
// just keys for the lookup and nothing is read through them.
HWND Key(uintptr_t v)
{
    return reinterpret_cast<HWND>(v);
}

}  // namespace

TEST_F(DDrawFixture, PrimaryBlitLandsInTheWindowsItCoversClippedToTheClipperWindow)
{
    // The parent spans x = 100 to 300 and the child x = 250 to 350, so the child sticks out by 50
    // columns. Clipping to the parent leaves screen columns 250 to 299, which are columns 0 to 49
    // of the child.
    auto parent = CDDrawWindows::PlaceMemoryWindow(Key(0x100), RECT{100, 100, 300, 200});
    auto child = CDDrawWindows::PlaceMemoryWindow(Key(0x200), RECT{250, 120, 350, 170});
    IDirectDrawSurface7* primary = Primary(Key(0x100));
    IDirectDrawSurface7* picture = Offscreen(10, 10);
    FillSurface(picture, 0x00FF00);

    RECT childScreen{250, 120, 350, 170};
    ASSERT_EQ(primary->Blt(&childScreen, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const QImage c = child->Front();
    EXPECT_EQ(c.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(c.pixel(49, 49) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(c.pixel(50, 0) & 0xFFFFFF, 0u) << "beyond the parent's right edge is clipped";
    const QImage p = parent->Front();
    // Window pixels count from the window's own corner: screen (250, 120) is (150, 20) in the
    // parent. The column to the left of it was not covered and stays black.
    EXPECT_EQ(p.pixel(150, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(p.pixel(149, 20) & 0xFFFFFF, 0u);

    // A destination without width is accepted on the primary and simply draws nothing.
    RECT empty{10, 10, 10, 20};
    EXPECT_EQ(primary->Blt(&empty, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    primary->Release();
    picture->Release();
}

TEST_F(DDrawFixture, UnknownWindowsAreNotDrawnAndDoNotClip)
{
    auto shown = CDDrawWindows::PlaceMemoryWindow(Key(0x300), RECT{0, 0, 40, 30});
    // No window is registered under 0x999, so the clipper has no rectangle to apply. The blit must
    // still reach the far corner (39, 29) of the window that is registered.
    IDirectDrawSurface7* primary = Primary(Key(0x999));
    IDirectDrawSurface7* picture = Offscreen(4, 4);
    FillSurface(picture, 0x0000FF);
    RECT r{0, 0, 40, 30};
    ASSERT_EQ(primary->Blt(&r, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(shown->Front().pixel(39, 29) & 0xFFFFFF, 0x0000FFu);
    RECT client{};
    EXPECT_FALSE(GetClientRect(Key(0x999), &client));
    EXPECT_TRUE(GetClientRect(Key(0x300), &client));
    EXPECT_EQ(RectWidth(client), 40);
    POINT origin;
    EXPECT_TRUE(ClientToScreen(Key(0x300), &origin));
    EXPECT_EQ(origin.x, 0);
    primary->Release();
    picture->Release();
}

TEST_F(DDrawFixture, PrimaryReportsLossAndWrongMode)
{
    CDDrawWindows::PlaceMemoryWindow(Key(0x100), RECT{0, 0, 20, 20});
    IDirectDrawSurface7* primary = Primary(Key(0x100));
    IDirectDrawSurface7* picture = Offscreen(4, 4);
    RECT r{0, 0, 20, 20};
    CDDrawTestHooks::LoseSurfaces();
    EXPECT_EQ(primary->Blt(&r, picture, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    // Source and destination were both lost, and a blit needs both, so each is restored before the
    // second attempt.
    primary->Restore();
    picture->Restore();
    EXPECT_EQ(primary->Blt(&r, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Unlike a plain loss, a changed mode cannot be mended by Restore: the surfaces were made for
    // the former pixel format.
    CDDrawTestHooks::SetDisplayMode(DDrawMode::Rgb24);
    EXPECT_EQ(primary->Blt(&r, picture, nullptr, DDBLT_WAIT, nullptr), DDERR_WRONGMODE);
    EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
    primary->Release();
    picture->Release();
}

TEST_F(DDrawFixture, WindowWidgetShowsWhatIsBlittedIntoIt)
{
    auto window = std::make_unique<CDDrawWindow>();
    window->resize(160, 120);
    window->show();
    // The window becomes visible only while events are processed, so the test has to pump the loop
    // before it asks for the client area.
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }));
    HWND handle = window->Handle();
    ASSERT_NE(handle, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(handle, &client));
    EXPECT_EQ(RectWidth(client), 160);
    EXPECT_EQ(RectHeight(client), 120);
    POINT origin;
    ASSERT_TRUE(ClientToScreen(handle, &origin));

    IDirectDrawSurface7* primary = Primary(handle);
    IDirectDrawSurface7* picture = Offscreen(2, 2);
    // The picture is two columns, red and blue, stretched to 160 pixels. The columns 5 and 154
    // checked later lie 5 pixels from either end, far from the blended middle.
    RECT left{0, 0, 1, 2};
    FillSurface(picture, 0xFF0000, &left);
    RECT right{1, 0, 2, 2};
    FillSurface(picture, 0x0000FF, &right);
    RECT screen{origin.x, origin.y, origin.x + 160, origin.y + 120};
    // The blit comes from another thread, as the renderer's do.
    std::thread drawer(
        [&] { EXPECT_EQ(primary->Blt(&screen, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK); });
    // Joining first makes sure the blit has finished before the pumping starts and before the
    // surfaces are released.
    drawer.join();
    QImage grab;
    // The blit ran on another thread, so the repaint may arrive some events later; the window is
    // grabbed again until red shows up.
    ASSERT_TRUE(PumpUntil([&] {
        grab = window->grab().toImage();
        return (grab.pixel(5, 60) & 0xFFFFFF) == 0xFF0000u;
    }));
    EXPECT_EQ(grab.pixel(154, 60) & 0xFFFFFF, 0x0000FFu);
    QDir().mkpath(VANTORY_ARTEFACT_DIR);
    grab.save(QString(VANTORY_ARTEFACT_DIR) + "/ddraw_window.png");

    primary->Release();
    picture->Release();
    window.reset();
    EXPECT_EQ(CDDrawWindows::Find(handle), nullptr) << "a closed window leaves the registry";
}

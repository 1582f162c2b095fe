// The DirectDraw picture renderer on the software layer: start-up, pixel
// formats, the picture path into a memory window, rectangle items, fills,
// bitmap anchors, repairs after size changes, loss and mode changes.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/engine/CD2DVideoRenderer.h"
#include "media/engine/VidruneTypes.h"
#include "platform/core/DebugSink.h"
#include "platform/ddraw/CDDrawTestHooks.h"
#include "platform/ddraw/CDDrawWindows.h"
#include "platform/ddraw/IDirectDrawSurface7.h"
#include "platform/ddraw/PictureTestSupport.h"

namespace {

// Makes a window handle from a plain number; SetUp places memory windows under these handles, so
// no real window is needed.
HWND Key(uintptr_t v)
{
    return reinterpret_cast<HWND>(v);
}
const HWND kParent = Key(0x100);
const HWND kChild = Key(0x200);
constexpr int kPort = 1;

// Gives each test a parent and a child memory window, a captured log and a check that no
// DirectDraw object outlives the renderer. The hooks are reset before and after, so a display mode
// or a pending failure does not leak into the next test.
class D2DRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDDrawTestHooks::Reset();
        // Counted before any renderer exists, so TearDown can expect exactly this number again.
        m_baseline = IUnknown::LiveObjects();
        CDDrawWindows::PlaceMemoryWindow(kParent, RECT{0, 0, 800, 600});
        // Right and bottom are exclusive: 650 - 10 by 500 - 20 is 640 x 480, the default
        // destination size in Start.
        m_window = CDDrawWindows::PlaceMemoryWindow(kChild, RECT{10, 20, 650, 500});
        platform::CDebugSink::StartCapture();
    }

    void TearDown() override
    {
        // The renderer has to go before the count below, since it holds the surfaces. A test that
        // has already destroyed its own leaves the pointer null.
        if (m_renderer) {
            m_renderer->Release();
            m_renderer.reset();
        }
        EXPECT_EQ(IUnknown::LiveObjects(), m_baseline) << "surfaces left after the release";
        platform::CDebugSink::StopCapture();
        CDDrawWindows::ForgetMemoryWindows();
        CDDrawTestHooks::Reset();
    }

    // Brings up a renderer with one port ready to draw. The reference stays valid until m_renderer
    // is reset or Start is called again.
    CD2DVideoRenderer& Start(int destWidth = 640, int destHeight = 480)
    {
        m_renderer = std::make_unique<CD2DVideoRenderer>(kParent);
        EXPECT_EQ(m_renderer->Init(), 0);
        m_renderer->SetPortWindow(kChild, kPort);
        m_renderer->SetDestRect(0, 0, destWidth, destHeight, kPort);
        return *m_renderer;
    }

    // The picture path as the port runs it.
    int DrawPicture(int w, int h, uint32_t left, uint32_t right)
    {
        const std::vector<uint8_t> picture = Bgra(w, h, left, right);
        const int copied = m_renderer->DrawDecodedImage(
            picture.data(), static_cast<int>(picture.size()), w, h, kPort);
        // The first non-zero answer ends the chain, so a test sees the code of the step that
        // failed and the later steps do not run.
        if (copied != 0)
            return copied;
        const int stretched = m_renderer->DrawOffscreenImage(kPort);
        return stretched != 0 ? stretched : m_renderer->DrawFrontSurface(kPort);
    }

    // The port must have its offscreen surface by the time this is called.
    QImage Offscreen() { return m_renderer->OffscreenSurface(kPort)->Snapshot(); }

    int32_t m_baseline = 0;
    std::shared_ptr<CWindowSurface> m_window;
    std::unique_ptr<CD2DVideoRenderer> m_renderer;
};

TEST_F(D2DRendererTest, PixelFormatCodesFollowTheDisplayMode)
{
    struct Case {
        DDrawMode mode;
        int code, bytes;
    };
    // The palette mode has code 0 and a pixel size of 0 bytes, which
    // ARowLargerThanTheSurfaceAnswers8205 depends on.
    const Case cases[] = {
        {DDrawMode::Rgb32, 6, 4},  {DDrawMode::Rgb24, 4, 3},    {DDrawMode::Rgb565, 3, 2},
        {DDrawMode::Rgb555, 2, 2}, {DDrawMode::Palette8, 0, 0},
    };
    for (const Case& c : cases) {
        CDDrawTestHooks::SetDisplayMode(c.mode);
        CD2DVideoRenderer r(kParent);
        ASSERT_EQ(r.Init(), 0);
        EXPECT_EQ(r.GetPixelFormat(), c.code);
        EXPECT_EQ(r.DetectPixelFormat(), c.code);
        EXPECT_EQ(BytesPerPixel(c.code), c.bytes);
    }
    // These codes come from no display mode in the table above, but BytesPerPixel still has an
    // answer for them.
    EXPECT_EQ(BytesPerPixel(5), 4);
    EXPECT_EQ(BytesPerPixel(257), 1);
    EXPECT_EQ(BytesPerPixel(1), 0);
}

TEST_F(D2DRendererTest, StartUpFailuresAnswer8195)
{
    for (DDrawCall call : {DDrawCall::CreateDirectDraw, DDrawCall::SetCooperativeLevel}) {
        // The failure hits one call only, so each round arms it again and starts a fresh renderer.
        CDDrawTestHooks::FailNext(call, DDERR_GENERIC);
        CD2DVideoRenderer r(kParent);
        EXPECT_EQ(r.Init(), VIDRUNE_ERR_DDRAW_START);
    }
    // Without video memory the primary surface is made without it.
    CDDrawTestHooks::FailNext(DDrawCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
    CD2DVideoRenderer r(kParent);
    EXPECT_EQ(r.Init(), 0);
    // The answers run the other way round from Init: here 1 is success and 0 is failure.
    EXPECT_EQ(r.CreateFrontSurface(), 1);
    EXPECT_EQ(r.GetPixelFormat(), 6);
    // Without a parent window there is no primary surface.
    CD2DVideoRenderer orphan(nullptr);
    EXPECT_EQ(orphan.Init(), 0);
    EXPECT_EQ(orphan.CreateFrontSurface(), 0);
}

TEST_F(D2DRendererTest, NothingReachesTheOffscreenSurfaceBeforeTheFirstPicture)
{
    CD2DVideoRenderer& r = Start();
    // Both flags start out true, and copying in a first picture clears them. Until then the
    // stretch answers 0 without drawing and rectangle items are ignored, so the surface stays
    // black.
    EXPECT_TRUE(r.ImageShown(kPort));
    EXPECT_TRUE(r.Filled(kPort));
    EXPECT_EQ(r.DrawOffscreenImage(kPort), 0);
    ASSERT_NE(r.OffscreenSurface(kPort), nullptr);
    r.DrawRect(kPort, 10, 10, 50, 50, 1, 0xFFFFFF);
    const QImage off = Offscreen();
    EXPECT_EQ(Rgb(off, 10, 10), 0u);
    EXPECT_EQ(Rgb(off, 320, 240), 0u);
}

TEST_F(D2DRendererTest, APictureIsStretchedIntoThePortWindow)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0xFF0000, 0x0000FF), 0);
    EXPECT_FALSE(r.ImageShown(kPort));
    EXPECT_FALSE(r.Filled(kPort));
    const QImage off = Offscreen();
    EXPECT_EQ(off.size(), QSize(640, 480));
    // 8 columns over 640 pixels make each source column 80 wide, so x = 5 falls in the first
    // column and x = 634 in the last.
    EXPECT_EQ(Rgb(off, 5, 240), 0xFF0000u);
    EXPECT_EQ(Rgb(off, 634, 240), 0x0000FFu);
    // The window (640 x 480 at (10, 20)) shows it whole.
    const QImage shown = m_window->Front();
    EXPECT_EQ(Rgb(shown, 5, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(shown, 634, 474), 0x0000FFu);
}

TEST_F(D2DRendererTest, PicturesAreRefusedWhenTheirBytesAreShort)
{
    CD2DVideoRenderer& r = Start();
    const std::vector<uint8_t> picture = Bgra(8, 6, 0xFF0000, 0xFF0000);
    EXPECT_EQ(r.DrawDecodedImage(nullptr, 100, 8, 6, kPort), VIDRUNE_ERR_NO_PICTURE_BUFFER);
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), 0, 8, 6, kPort), VIDRUNE_ERR_NO_PICTURE_BUFFER);
    // 8 x 6 x 4 is 192 bytes: 191 are refused here and exactly 192 are accepted below.
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), 8 * 6 * 4 - 1, 8, 6, kPort),
              VIDRUNE_ERR_NO_PICTURE_BUFFER);
    EXPECT_TRUE(r.ImageShown(kPort)) << "nothing was copied";
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), 8 * 6 * 4, 8, 6, kPort), 0);
}

TEST_F(D2DRendererTest, ARowLargerThanTheSurfaceAnswers8205)
{
    // A pixel size of 0 makes the stride 8 x 0 = 0. The byte count check then passes with any
    // picture, and the error comes from comparing the stride with the surface's pitch.
    CDDrawTestHooks::SetDisplayMode(DDrawMode::Palette8);
    CD2DVideoRenderer& r = Start();
    const std::vector<uint8_t> picture = Bgra(8, 6, 0, 0);
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), static_cast<int>(picture.size()), 8, 6, kPort),
              VIDRUNE_ERR_SURFACE_TOO_SMALL);
    EXPECT_EQ(r.DecodeSurface(kPort), nullptr) << "the surface is released";
    int pitch = 0;
    // Locking directly meets the same size error, but reports it as a null pointer; the code 8205
    // comes only from the drawing call.
    EXPECT_EQ(r.LockDecodeSurfaceBuffer(8, 6, kPort, &pitch), nullptr);
    EXPECT_TRUE(Logged(platform::CDebugSink::TakeCaptured(),
                       "[Vidrune3] LockDecodeSurfaceBuffer -> Size Error (Pitch:16, Stride:0)"));
}

TEST_F(D2DRendererTest, LockedBufferHasTheRowsAtThePitch)
{
    CD2DVideoRenderer& r = Start();
    int pitch = 0;
    auto* bits = static_cast<uint8_t*>(r.LockDecodeSurfaceBuffer(5, 3, kPort, &pitch));
    ASSERT_NE(bits, nullptr);
    // Five pixels of 4 bytes need 20; the pitch may be larger, so rows must be found by the pitch
    // and not by the width.
    EXPECT_GE(pitch, 20);
    // The lock alone clears the flag, before a byte is written.
    EXPECT_FALSE(r.ImageShown(kPort));
    // Only row 2 is filled. Its last pixel has to be white and the one above it still black, which
    // would fail if the rows were laid out at another pitch.
    std::memset(bits + 2 * pitch, 0xFF, 20);
    r.UnlockDecodeSurfaceBuffer(kPort);
    const QImage decode = r.DecodeSurface(kPort)->Snapshot();
    EXPECT_EQ(Rgb(decode, 4, 2), 0xFFFFFFu);
    EXPECT_EQ(Rgb(decode, 4, 1), 0u);
}

TEST_F(D2DRendererTest, AnEmptyDestinationAnswers8200)
{
    // A zero width is enough for the refusal, and below a zero height is too. No picture has been
    // drawn, so the answer does not depend on one.
    CD2DVideoRenderer& r = Start(0, 480);
    EXPECT_EQ(r.DrawFrontSurface(kPort), VIDRUNE_ERR_EMPTY_DEST_RECT);
    r.SetDestRect(0, 0, 640, 0, kPort);
    EXPECT_EQ(r.DrawFrontSurface(kPort), VIDRUNE_ERR_EMPTY_DEST_RECT);
}

TEST_F(D2DRendererTest, AResizeRemakesTheOffscreenSurfaceAndTheNextDrawSucceeds)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0x00FF00, 0x00FF00), 0);
    // Empties the log, so the message found below must come from the resize.
    platform::CDebugSink::TakeCaptured();
    r.SetDestRect(0, 0, 320, 240, kPort);
    EXPECT_EQ(r.DrawOffscreenImage(kPort), 0) << "stretches into the old size";
    // SetDestRect does not remake the surface. The window blit notices the difference, makes the
    // new one and answers with an error, so this picture is not shown and the caller has to draw
    // again.
    EXPECT_EQ(r.DrawFrontSurface(kPort), VIDRUNE_ERR_SURFACE);
    EXPECT_TRUE(Logged(
        platform::CDebugSink::TakeCaptured(),
        "[Vidrune3] Window Size is Changed ( (640, 480) -> (320, 240) ) - Recreate Offscreen and "
        "OSD Surface!"));
    EXPECT_EQ(Offscreen().size(), QSize(320, 240));
    EXPECT_EQ(DrawPicture(8, 6, 0x00FF00, 0x00FF00), 0);
    // The last pixel of the new 320 x 240 surface, so the stretch fills it to the corner.
    EXPECT_EQ(Rgb(Offscreen(), 319, 239), 0x00FF00u);
}

TEST_F(D2DRendererTest, LostSurfacesAreRemadeWith8208)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0xFF0000, 0xFF0000), 0);

    // Lost between the stretch and the window blit.
    CDDrawTestHooks::LoseSurfaces();
    // The blit finds the loss and restores the surfaces, but their contents are not shown; it
    // takes a whole new DrawPicture to fill the window.
    EXPECT_EQ(r.DrawFrontSurface(kPort), VIDRUNE_ERR_SURFACES_RESTORED);
    EXPECT_EQ(r.DecodeSurface(kPort)->IsLost(), DD_OK);
    EXPECT_EQ(r.OffscreenSurface(kPort)->IsLost(), DD_OK);
    EXPECT_EQ(DrawPicture(8, 6, 0x0000FF, 0x0000FF), 0);
    EXPECT_EQ(Rgb(m_window->Front(), 100, 100), 0x0000FFu);

    // Lost before the copy: the decode lock fails.
    CDDrawTestHooks::LoseSurfaces();
    const std::vector<uint8_t> picture = Bgra(8, 6, 0, 0);
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), static_cast<int>(picture.size()), 8, 6, kPort),
              VIDRUNE_ERR_SURFACES_RESTORED);
    // The primary surface is still lost: the window blit re-makes it.
    EXPECT_EQ(DrawPicture(8, 6, 0x00FF00, 0x00FF00), VIDRUNE_ERR_SURFACES_RESTORED);
    // A loss met at the copy costs two pictures: the failed copy restores the decode and offscreen
    // surfaces, the next blit restores the primary one, and only the draw after that gets through.
    EXPECT_EQ(DrawPicture(8, 6, 0x00FF00, 0x00FF00), 0);
    EXPECT_TRUE(Logged(platform::CDebugSink::TakeCaptured(),
                       "[Vidrune3] Surface Lost - Offscreen -> Front! (hr:0x887601C2)"));

    // Another lock failure is only a try-again.
    CDDrawTestHooks::FailNext(DDrawCall::Lock, DDERR_SURFACEBUSY);
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), static_cast<int>(picture.size()), 8, 6, kPort),
              VIDRUNE_ERR_SURFACE);
}

TEST_F(D2DRendererTest, ADisplayModeChangeRemakesEverythingInTheNewFormat)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0xFF0000, 0xFF0000), 0);
    CDDrawTestHooks::SetDisplayMode(DDrawMode::Rgb565);
    // The mode change, like a loss, is first noticed at the window blit, which also switches the
    // renderer to the new pixel format.
    EXPECT_EQ(r.DrawFrontSurface(kPort), VIDRUNE_ERR_SURFACES_RESTORED);
    EXPECT_TRUE(Logged(platform::CDebugSink::TakeCaptured(), "(hr:0x8876024B)"));
    EXPECT_EQ(r.GetPixelFormat(), kPixelFormatRgb565);

    // Rows are now width x 2 bytes: a 5-6-5 picture of pure green.
    const int w = 8, h = 6;
    std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 2);
    // Pure green in 5-6-5 is 0x07E0, stored low byte first as E0 07.
    for (size_t i = 0; i < picture.size(); i += 2) {
        picture[i] = 0xE0;
        picture[i + 1] = 0x07;
    }
    // 8 x 6 x 2 is 96 bytes, so 95 are refused; the check already counts with the new pixel size,
    // as 4 bytes each would need 192.
    EXPECT_EQ(r.DrawDecodedImage(picture.data(), w * h * 2 - 1, w, h, kPort),
              VIDRUNE_ERR_NO_PICTURE_BUFFER);
    ASSERT_EQ(r.DrawDecodedImage(picture.data(), w * h * 2, w, h, kPort), 0);
    ASSERT_EQ(r.DrawOffscreenImage(kPort), 0);
    ASSERT_EQ(r.DrawFrontSurface(kPort), 0);
    EXPECT_EQ(Rgb(m_window->Front(), 320, 240), 0x00FF00u);
}

TEST_F(D2DRendererTest, FillReducesColoursOnSixteenBitDisplays)
{
    struct Case {
        DDrawMode mode;
        uint32_t colour;
        std::vector<uint8_t> pixel;
    };
    // Pixels are listed low byte first. 0xFF8040 in 5-6-5 is red 31, green 32 and blue 8, together
    // 0xFC08, stored as 08 FC; in 5-5-5 green is 16, which gives 0x7E08.
    const Case cases[] = {
        // 0x1F1F1F: red 0x1F >> 3 = 3, green 0x1F >> 2 = 7 (six bits) or >> 3 = 3, blue 3.
        {DDrawMode::Rgb565, 0x1F1F1F, {0xE3, 0x18}},
        {DDrawMode::Rgb555, 0x1F1F1F, {0x63, 0x0C}},
        {DDrawMode::Rgb565, 0xFF8040, {0x08, 0xFC}},
        {DDrawMode::Rgb555, 0xFF8040, {0x08, 0x7E}},
        {DDrawMode::Rgb32, 0x1F1F1F, {0x1F, 0x1F, 0x1F, 0x00}},
        {DDrawMode::Rgb24, 0x123456, {0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        CDDrawTestHooks::SetDisplayMode(c.mode);
        CD2DVideoRenderer& r = Start(64, 48);
        // No picture is drawn in this test, so the decode surface is made by hand; Fill is
        // expected to colour it along with the offscreen one.
        r.CreateDecodeSurface(4, 4, kPort);
        r.Fill(c.colour, kPort);
        EXPECT_TRUE(r.Filled(kPort));
        for (IDirectDrawSurface7* s : {r.DecodeSurface(kPort), r.OffscreenSurface(kPort)}) {
            DDSURFACEDESC2 desc;
            ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
            // Reads the start of the second row, so a fill that covered only the first would be
            // noticed.
            const auto* px = static_cast<const uint8_t*>(desc.lpSurface) + desc.lPitch;
            EXPECT_EQ(std::vector<uint8_t>(px, px + c.pixel.size()), c.pixel)
                << std::hex << c.colour;
            s->Unlock(nullptr);
        }
        // The next round calls Start again under another display mode, so the old renderer and its
        // surfaces go first.
        m_renderer->Release();
        m_renderer.reset();
    }
}

TEST_F(D2DRendererTest, FillShowsTheColourAndHidesRectangleItems)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0xFF0000, 0xFF0000), 0);
    r.Fill(0x1F1F1F, kPort);
    // Fill puts the colour in the window by itself, with no DrawFrontSurface call.
    EXPECT_EQ(Rgb(m_window->Front(), 300, 200), 0x1F1F1Fu);
    r.DrawRect(kPort, 10, 10, 40, 40, 1, 0);
    EXPECT_EQ(Rgb(Offscreen(), 10, 10), 0x1F1F1Fu) << "no items on a filled port";
}

TEST_F(D2DRendererTest, RectangleItemsAreABlackFrameWithABlueOneInside)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0xFFFFFF, 0xFFFFFF), 0);
    struct Case {
        uint32_t colour;
        int pen;
    };
    for (const Case& c : {Case{0xFF0000, 1}, Case{0x00FF00, 5}, Case{0x010101, 0}}) {
        // Stretching the picture again wipes the frame of the round before.
        ASSERT_EQ(r.DrawOffscreenImage(kPort), 0);
        r.DrawRect(kPort, 100, 50, 40, 30, c.pen, c.colour);
        const QImage off = Offscreen();
        // A 40 x 30 item at (100, 50) covers columns 100 to 139 and rows 50 to 79. The black frame
        // lies on that edge and the blue one a pixel further in, from (101, 51) to (138, 78),
        // whatever colour was passed.
        EXPECT_EQ(Rgb(off, 100, 50), 0u);
        EXPECT_EQ(Rgb(off, 139, 79), 0u);
        EXPECT_EQ(Rgb(off, 120, 50), 0u);
        EXPECT_EQ(Rgb(off, 101, 51), 0x1999EDu);
        EXPECT_EQ(Rgb(off, 138, 78), 0x1999EDu);
        EXPECT_EQ(Rgb(off, 120, 65), 0xFFFFFFu) << "inside stays";
        EXPECT_EQ(Rgb(off, 140, 80), 0xFFFFFFu) << "right and bottom are outside";
        EXPECT_EQ(Rgb(off, 102, 52), 0xFFFFFFu) << "one pixel each, whatever the pen";
    }
    ASSERT_EQ(r.DrawOffscreenImage(kPort), 0);
    // Moving in one pixel from each side of a width of 1 leaves no room for the blue frame.
    r.DrawRect(kPort, 10, 10, 1, 20, 3, 0xFF);
    EXPECT_EQ(Rgb(Offscreen(), 10, 15), 0u) << "a one-pixel item is only black";
}

TEST_F(D2DRendererTest, DrawImagePlacesTheBitmapByAnchor)
{
    CD2DVideoRenderer& r = Start();
    QImage bitmap(85, 58, QImage::Format_RGB32);
    bitmap.fill(QColor(200, 100, 0));
    struct Case {
        int anchor, left, top, right, bottom;
    };
    // Anchors run row by row from the top left. Right and bottom ones end at the surface's edge:
    // 640 - 85 = 555 and 480 - 58 = 422. Centred ones reach half the size to both sides of the
    // middle, and 85 / 2 rounds down to 42, so columns go from 320 - 42 = 278 to 362, one pixel
    // narrower than the bitmap.
    const Case cases[] = {
        {0, 0, 0, 85, 58},    {1, 278, 0, 362, 58},    {2, 555, 0, 640, 58},
        {3, 0, 211, 85, 269}, {4, 278, 211, 362, 269}, {5, 555, 211, 640, 269},
        {6, 0, 422, 85, 480}, {7, 278, 422, 362, 480}, {8, 555, 422, 640, 480},
    };
    for (const Case& c : cases) {
        // The second rectangle, 9, 9, 94, 67, does not move the bitmap; the anchor alone decides
        // its place, and the colour fills the rest.
        ASSERT_EQ(r.DrawImage(&bitmap, c.anchor, 0, 0, 85, 58, 9, 9, 94, 67, 0x1F1F1F, kPort), 0)
            << c.anchor;
        const QImage off = Offscreen();
        EXPECT_EQ(Rgb(off, c.left, c.top), 0xC86400u) << c.anchor;
        EXPECT_EQ(Rgb(off, c.right - 1, c.bottom - 1), 0xC86400u) << c.anchor;
        // Where the bitmap touches the edge of the surface there is no neighbouring pixel to read.
        if (c.right < 640) {
            EXPECT_EQ(Rgb(off, c.right, c.top), 0x1F1F1Fu) << c.anchor;
        }
        if (c.left > 0) {
            EXPECT_EQ(Rgb(off, c.left - 1, c.top), 0x1F1F1Fu) << c.anchor;
        }
        if (c.bottom < 480) {
            EXPECT_EQ(Rgb(off, c.left, c.bottom), 0x1F1F1Fu) << c.anchor;
        }
        EXPECT_EQ(Rgb(m_window->Front(), c.left, c.top), 0xC86400u) << c.anchor;
    }
    EXPECT_EQ(r.DrawImage(&bitmap, 9, 0, 0, 85, 58, 0, 0, 0, 0, 0, kPort), VIDRUNE_ERR_BAD_SIZE);
    EXPECT_EQ(r.DrawImage(&bitmap, -1, 0, 0, 85, 58, 0, 0, 0, 0, 0, kPort), VIDRUNE_ERR_BAD_SIZE);
    // A surface cannot be made at no size: the old one is drawn into, and the
    // window blit answers for the empty destination.
    r.SetDestRect(0, 0, 0, 0, kPort);
    EXPECT_EQ(r.DrawImage(&bitmap, 4, 0, 0, 85, 58, 0, 0, 0, 0, 0, kPort),
              VIDRUNE_ERR_EMPTY_DEST_RECT);
}

TEST_F(D2DRendererTest, AnImageStaysUntilTheNextPictureIsCopiedIn)
{
    CD2DVideoRenderer& r = Start();
    ASSERT_EQ(DrawPicture(8, 6, 0x0000FF, 0x0000FF), 0);
    QImage bitmap(85, 58, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    ASSERT_EQ(r.DrawImage(&bitmap, 4, 0, 0, 85, 58, 0, 0, 0, 0, 0x1F1F1F, kPort), 0);
    // DrawImage sets the flag again, so the stretch below answers 0 and leaves the image alone,
    // although the decode surface still holds the blue picture.
    EXPECT_TRUE(r.ImageShown(kPort));
    EXPECT_EQ(r.DrawOffscreenImage(kPort), 0);
    r.DrawRect(kPort, 0, 0, 20, 20, 1, 0);
    // (300, 240) is inside the centred bitmap, which covers columns 278 to 361 and rows 211 to
    // 268.
    EXPECT_EQ(Rgb(Offscreen(), 300, 240), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Offscreen(), 10, 10), 0x1F1F1Fu);
    EXPECT_EQ(Rgb(Offscreen(), 0, 0), 0x1F1F1Fu) << "no items over an image";
    ASSERT_EQ(DrawPicture(8, 6, 0x0000FF, 0x0000FF), 0);
    EXPECT_EQ(Rgb(Offscreen(), 300, 240), 0x0000FFu);
}

TEST_F(D2DRendererTest, IndicesOutsideThePortTableAreIgnored)
{
    CD2DVideoRenderer& r = Start();
    const std::vector<uint8_t> picture = Bgra(4, 4, 0, 0);
    QImage bitmap(4, 4, QImage::Format_RGB32);
    for (int port : {-1, 32, 90}) {
        int pitch = 0;
        r.SetPortWindow(kChild, port);
        r.SetDestRect(0, 0, 10, 10, port);
        EXPECT_EQ(r.LockDecodeSurfaceBuffer(4, 4, port, &pitch), nullptr);
        r.UnlockDecodeSurfaceBuffer(port);
        // 64 bytes are just right for 4 x 4 pixels of 4 bytes, so the port is the only thing wrong
        // with this call.
        EXPECT_EQ(r.DrawDecodedImage(picture.data(), 64, 4, 4, port), VIDRUNE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(r.DrawOffscreenImage(port), VIDRUNE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(r.DrawFrontSurface(port), VIDRUNE_ERR_BAD_ARGUMENT);
        EXPECT_EQ(r.DrawImage(&bitmap, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, port),
                  VIDRUNE_ERR_BAD_ARGUMENT);
        // For the Create calls 0 means that no surface was made, unlike the drawing calls, where 0
        // is success.
        EXPECT_EQ(r.CreateDecodeSurface(4, 4, port), 0);
        EXPECT_EQ(r.CreateOffscreenSurface(4, 4, port), 0);
        r.DrawRect(port, 0, 0, 4, 4, 1, 0);
        r.Fill(0, port);
    }
}

TEST(VideoRendererCount, TheLastReleaseDeletesTheRenderer)
{
    // This test runs without the fixture, so it takes its own baseline, and no memory window
    // stands behind kParent; Init answers 0 all the same.
    const int32_t baseline = IUnknown::LiveObjects();
    auto* r = new CD2DVideoRenderer(kParent);
    ASSERT_EQ(r->Init(), 0);
    // The count starts at 0, not 1, so a new renderer needs an AddRef before the first ReleaseRef.
    EXPECT_EQ(r->AddRef(), 1);
    EXPECT_EQ(r->AddRef(), 2);
    EXPECT_EQ(r->ReleaseRef(), 1);
    // One reference is left, so the DirectDraw objects must still be alive.
    EXPECT_GT(IUnknown::LiveObjects(), baseline);
    EXPECT_EQ(r->ReleaseRef(), 0);  // deleted; its DirectDraw objects with it
    EXPECT_EQ(IUnknown::LiveObjects(), baseline);
}

}  // namespace

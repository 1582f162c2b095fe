// Offscreen surfaces of the DirectDraw layer: display modes, lock, fills,
// stretch blits, the device context, loss and injected failures.
#include <cstring>

#include "DDrawTestSupport.h"

namespace {

// Exercises the DirectDraw layer on offscreen surfaces: mode reporting, raw memory access, fills,
// stretches, drawing through a device context, and failures. Hooks choose the display mode,
// declare surfaces lost or make a coming call fail, and new surfaces take the format of the mode
// in force. Results are read either as raw bytes through Lock or as converted colours through a
// snapshot. A mode must therefore be set before the surface that is meant to use it is created.
uint32_t Pixel32(IDirectDrawSurface7* s, int x, int y)
{
    return s->Snapshot().pixel(x, y) & 0xFFFFFF;
}

}  // namespace

TEST_F(DDrawFixture, CooperativeLevelIsKeptAndExclusiveModesAreRefused)
{
    HWND window = reinterpret_cast<HWND>(0x1000);
    EXPECT_EQ(m_dd->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_MULTITHREADED), DD_OK);
    // DDSCL_NORMAL is 0x8 and DDSCL_MULTITHREADED is 0x400, so both flags have to come back
    // together.
    EXPECT_EQ(m_dd->CooperativeFlags(), 0x408u);
    EXPECT_EQ(m_dd->CooperativeWindow(), window);
    // 0x11 combines DDSCL_EXCLUSIVE, 0x10, with DDSCL_FULLSCREEN, 0x1.
    EXPECT_EQ(m_dd->SetCooperativeLevel(window, 0x11), DDERR_INVALIDPARAMS);
}

TEST_F(DDrawFixture, CreateRefusesOtherInterfacesAndDevices)
{
    // The output starts as a non-null marker that is never followed, so the null check proves that
    // a refused creation clears it.
    void* out = reinterpret_cast<void*>(1);
    IID other = IID_IDirectDraw7;
    // Flipping one bit is enough to turn the known interface id into a different one.
    other.data1 ^= 1;
    EXPECT_LT(DirectDrawCreateEx(nullptr, &out, other, nullptr), 0);
    EXPECT_EQ(out, nullptr);
    // Only the default device, asked for with a null GUID pointer, is available; naming a device
    // fails.
    GUID device;
    EXPECT_LT(DirectDrawCreateEx(&device, &out, IID_IDirectDraw7, nullptr), 0);
    CDDrawTestHooks::FailNext(DDrawCall::CreateDirectDraw, DDERR_GENERIC);
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DDERR_GENERIC);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DDrawFixture, DisplayModeFollowsTheHook)
{
    struct Case {
        DDrawMode mode;
        uint32_t flags, bits, red;
    };
    // The red mask tells the two 16-bit modes apart: 0xF800 is the top five bits of 5-6-5, while
    // 0x7C00 is bits 10 to 14 of 5-5-5. A palette mode has no colour fields, so its mask is 0.
    const Case cases[] = {
        {DDrawMode::Rgb32, DDPF_RGB, 32, 0xFF0000},
        {DDrawMode::Rgb24, DDPF_RGB, 24, 0xFF0000},
        {DDrawMode::Rgb565, DDPF_RGB, 16, 0xF800},
        {DDrawMode::Rgb555, DDPF_RGB, 16, 0x7C00},
        {DDrawMode::Palette8, DDPF_PALETTEINDEXED8, 8, 0},
    };
    for (const Case& c : cases) {
        CDDrawTestHooks::SetDisplayMode(c.mode);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(m_dd->GetDisplayMode(&desc), DD_OK);
        EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, c.flags);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.red);
    }
    // Resetting the hooks must bring back the 32-bit default, whichever mode the loop ended with.
    CDDrawTestHooks::Reset();
    DDSURFACEDESC2 desc;
    ASSERT_EQ(m_dd->GetDisplayMode(&desc), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
}

TEST_F(DDrawFixture, LockGivesPitchedMemoryInTheDisplayFormat)
{
    for (DDrawMode mode :
         {DDrawMode::Rgb32, DDrawMode::Rgb24, DDrawMode::Rgb565, DDrawMode::Rgb555}) {
        CDDrawTestHooks::SetDisplayMode(mode);
        IDirectDrawSurface7* s = Offscreen(7, 3);
        ASSERT_NE(s, nullptr);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        const int bytes = BytesPerPixelOf(mode);
        // Rows may be padded, so the pitch is only bounded from below: 7 pixels of 3 bytes need at
        // least 21. Code that walks the rows has to use lPitch and not the width.
        EXPECT_GE(desc.lPitch, 7 * bytes);
        EXPECT_EQ(desc.dwWidth, 7u);
        EXPECT_EQ(desc.dwHeight, 3u);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, static_cast<uint32_t>(bytes * 8));
        // A fresh surface is black.
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 7 * bytes; ++i)
                ASSERT_EQ(static_cast<uint8_t*>(desc.lpSurface)[y * desc.lPitch + i], 0);
        // A second lock reports busy at once even with DDLOCK_WAIT. Waiting would hang here, as
        // the same thread holds the first lock. Unlocking is likewise not counted, so one Unlock
        // is enough and the next is an error.
        DDSURFACEDESC2 again;
        EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
        s->Release();
    }
}

TEST_F(DDrawFixture, SizesOutOfRangeAreRefused)
{
    // Zero, a width beyond the supported size and the largest 32-bit value, which a signed
    // conversion would turn into -1.
    for (uint32_t w : {0u, 16385u, 0xFFFFFFFFu}) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = w;
        desc.dwHeight = 10;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(1);
        EXPECT_EQ(m_dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPARAMS) << w;
        EXPECT_EQ(s, nullptr);
    }
}

TEST_F(DDrawFixture, ColourFillWritesTheRawPixelValue)
{
    struct Case {
        DDrawMode mode;
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    // The fill value is stored as it is, lowest byte first, and is not read as an RGB colour to be
    // converted. So 0xF81F in 5-6-5 becomes the bytes 1F F8, and 24-bit mode drops the top byte.
    const Case cases[] = {
        {DDrawMode::Rgb32, 0x00123456, {0x56, 0x34, 0x12, 0x00}},
        {DDrawMode::Rgb24, 0x00123456, {0x56, 0x34, 0x12}},
        {DDrawMode::Rgb565, 0xF81F, {0x1F, 0xF8}},
    };
    for (const Case& c : cases) {
        CDDrawTestHooks::SetDisplayMode(c.mode);
        IDirectDrawSurface7* s = Offscreen(4, 2);
        // Columns 2 and 3 are filled, 0 and 1 are not.
        RECT right{2, 0, 4, 2};
        ASSERT_EQ(FillSurface(s, c.value, &right), DD_OK);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // Looking at the second row also proves that the fill steps by the pitch.
        const auto* row = static_cast<const uint8_t*>(desc.lpSurface) + desc.lPitch;
        const size_t n = c.bytes.size();
        EXPECT_EQ(std::vector<uint8_t>(row, row + n), std::vector<uint8_t>(n, 0))
            << "left half untouched";
        // Pixel 3 starts at byte 3 * n: in 24-bit mode these are bytes 9 to 11.
        EXPECT_EQ(std::vector<uint8_t>(row + 3 * n, row + 4 * n), c.bytes);
        s->Unlock(nullptr);
        // The right edge 5 passes the width of 4, and a fill is refused instead of being clipped.
        RECT outside{2, 0, 5, 2};
        EXPECT_EQ(FillSurface(s, 0, &outside), DDERR_INVALIDRECT);
        s->Release();
    }
}

TEST_F(DDrawFixture, StretchBlitScalesBilinearly)
{
    IDirectDrawSurface7* small = Offscreen(2, 1);
    IDirectDrawSurface7* wide = Offscreen(8, 1);
    RECT left{0, 0, 1, 1};
    FillSurface(small, 0x000000, &left);
    RECT right{1, 0, 2, 1};
    FillSurface(small, 0xFFFFFF, &right);
    // Each source pixel spreads over four. With pixel centres aligned, x = 4 samples at 4.5 / 4 -
    // 0.5 = 0.625, about 0x9F, while x = 0 and x = 7 fall outside the two centres and take the end
    // colours.
    ASSERT_EQ(wide->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Ends keep their colours, the middle climbs through grey.
    EXPECT_EQ(Pixel32(wide, 0, 0), 0x000000u);
    EXPECT_EQ(Pixel32(wide, 7, 0), 0xFFFFFFu);
    // Starting at -1 lets the first black pixel pass the check that the brightness never drops.
    int last = -1;
    for (int x = 0; x < 8; ++x) {
        const int g = static_cast<int>(Pixel32(wide, x, 0) & 0xFF);
        EXPECT_GE(g, last);
        last = g;
    }
    // Copying the nearest pixel would give pure black or white here and would still climb, so this
    // check is what demands blending.
    const int middle = static_cast<int>(Pixel32(wide, 4, 0) & 0xFF);
    EXPECT_GT(middle, 0x20);
    EXPECT_LT(middle, 0xE0);
    small->Release();
    wide->Release();
}

TEST_F(DDrawFixture, StretchBlitConvertsSixteenBitColoursWithoutMixingFields)
{
    CDDrawTestHooks::SetDisplayMode(DDrawMode::Rgb565);
    IDirectDrawSurface7* a = Offscreen(2, 2);
    IDirectDrawSurface7* b = Offscreen(6, 6);
    // In 5-6-5 this sets the five red bits alone. Interpolating the 16-bit word as one number
    // could spill into green or blue. Equal neighbours must give back exactly red, with the field
    // value 31 widened to FF.
    FillSurface(a, 0xF800);  // pure red
    ASSERT_EQ(b->Blt(nullptr, a, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const QImage out = b->Snapshot();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(out.pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;
    a->Release();
    b->Release();
}

TEST_F(DDrawFixture, DeviceContextDrawsFramesAndCopiesBitmaps)
{
    IDirectDrawSurface7* s = Offscreen(10, 8);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    DDSURFACEDESC2 desc;
    // While the device context is out the surface counts as in use, so a lock is refused until
    // ReleaseDC.
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    SetBkMode(dc, TRANSPARENT);
    RECT frame{1, 1, 6, 5};
    EXPECT_TRUE(FrameRect(dc, &frame, RGB(25, 153, 237)));
    QImage bitmap(3, 2, QImage::Format_ARGB32);
    bitmap.fill(QColor(0, 200, 0, 0));  // alpha is ignored by a plain copy
    // The rectangle is 5 x 4, yet the bitmap is 3 x 2 and the surface ends at column 10 and row 8.
    // What is checked afterwards is columns 7 to 9 and rows 6 to 7, ending at the surface's
    // corner.
    EXPECT_TRUE(BitBlt(dc, RECT{7, 6, 12, 10}, bitmap));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    // The context was already given back, so releasing it twice is an error.
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_INVALIDPARAMS);

    const QImage out = s->Snapshot();
    // RGB(25, 153, 237) is 19 99 ED in hex. A COLORREF keeps red in its lowest byte, so forgetting
    // to swap the ends would show up as ED9919.
    const uint32_t blue = 0x1999ED;
    EXPECT_EQ(out.pixel(1, 1) & 0xFFFFFF, blue);
    // The frame rectangle 1, 1, 6, 5 covers columns 1 to 5 and rows 1 to 4, which makes (5, 4) its
    // last corner.
    EXPECT_EQ(out.pixel(5, 4) & 0xFFFFFF, blue);
    EXPECT_EQ(out.pixel(3, 1) & 0xFFFFFF, blue);
    EXPECT_EQ(out.pixel(2, 2) & 0xFFFFFF, 0u) << "inside stays";
    EXPECT_EQ(out.pixel(6, 5) & 0xFFFFFF, 0u) << "right and bottom are exclusive";
    EXPECT_EQ(out.pixel(7, 6) & 0xFFFFFF, 0x00C800u);
    EXPECT_EQ(out.pixel(9, 7) & 0xFFFFFF, 0x00C800u);
    EXPECT_EQ(out.pixel(6, 6) & 0xFFFFFF, 0u);
    s->Release();
}

TEST_F(DDrawFixture, LostSurfacesReportUntilRestored)
{
    IDirectDrawSurface7* a = Offscreen(4, 4);
    IDirectDrawSurface7* b = Offscreen(4, 4);
    // Marks the surfaces that exist at this moment as lost; one created later is not affected.
    CDDrawTestHooks::LoseSurfaces();
    DDSURFACEDESC2 desc;
    HDC dc = nullptr;
    EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(a->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(a->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(FillSurface(a, 0), DDERR_SURFACELOST);
    EXPECT_EQ(a->Restore(), DD_OK);
    EXPECT_EQ(a->IsLost(), DD_OK);
    // Only the destination has been restored. A blit checks the source as well, so restoring one
    // side is not enough.
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST)
        << "the source is still lost";
    IDirectDrawSurface7* fresh = Offscreen(4, 4);
    EXPECT_EQ(fresh->IsLost(), DD_OK) << "surfaces made after the loss are fine";
    a->Release();
    b->Release();
    fresh->Release();
}

TEST_F(DDrawFixture, AModeChangeLosesSurfacesForGood)
{
    IDirectDrawSurface7* s = Offscreen(4, 4);
    CDDrawTestHooks::SetDisplayMode(DDrawMode::Rgb565);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    // The surface was made for 32-bit pixels and the display now uses 5-6-5, so Restore cannot
    // bring it back. A caller has to create a new surface.
    EXPECT_EQ(s->Restore(), DDERR_WRONGMODE);
    s->Release();
}

TEST_F(DDrawFixture, InjectedFailuresHitOneCallOfTheirKind)
{
    IDirectDrawSurface7* s = Offscreen(4, 4);
    DDSURFACEDESC2 desc;
    HDC dc = nullptr;
    // An injected failure is spent by the first matching call: this lock fails and the next one
    // succeeds without a reset.
    CDDrawTestHooks::FailNext(DDrawCall::Lock, DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The second lock did succeed, so it has to be undone before the surface is used further.
    s->Unlock(nullptr);
    CDDrawTestHooks::FailNext(DDrawCall::GetDC, DDERR_GENERIC);
    // No context was handed out, so there is nothing to give back with ReleaseDC.
    EXPECT_EQ(s->GetDC(&dc), DDERR_GENERIC);
    CDDrawTestHooks::FailNext(DDrawCall::Blt, DDERR_GENERIC);
    // A colour fill is carried out as a blit, which is why the failure armed for Blt reaches it.
    EXPECT_EQ(FillSurface(s, 0), DDERR_GENERIC);
    EXPECT_EQ(FillSurface(s, 0), DD_OK);
    // The description below is complete and within range, so the error can only come from the
    // hook. A caller must expect a null surface along with it.
    CDDrawTestHooks::FailNext(DDrawCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
    DDSURFACEDESC2 make;
    make.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    make.dwWidth = make.dwHeight = 4;
    make.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface7* video = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&make, &video, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(video, nullptr);
    CDDrawTestHooks::FailNext(DDrawCall::GetDisplayMode, DDERR_GENERIC);
    EXPECT_EQ(m_dd->GetDisplayMode(&desc), DDERR_GENERIC);
    s->Release();
}

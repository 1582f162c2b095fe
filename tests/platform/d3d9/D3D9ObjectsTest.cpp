// Object lifetime, fault hooks, loss and presenting of the software device.
#include "D3D9TestDevice.h"

#include "platform/d3d9/IDirect3DSwapChain9.h"

// Two hooks decide what can be created: with Ex off the plain interface remains, and with Direct3D
// off neither can be had. The hooks are shared state, so they are reset at both ends to keep tests
// apart.
TEST(D3D9Create, AvailabilityHooksChooseTheInterface)
{
    CD3D9TestHooks::Reset();
    IDirect3D9* ex = nullptr;
    ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &ex), D3D_OK);
    EXPECT_TRUE(ex->IsEx());
    ex->Release();

    CD3D9TestHooks::SetExAvailable(false);
    // The variable still holds the pointer released above, so the null check proves that a failed
    // call clears its output.
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &ex), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ex, nullptr);
    IDirect3D9* plain = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsEx());
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS pp;
    CPresentTarget target;
    pp.hDeviceWindow = &target;
    // An Ex device needs an Ex interface, so the plain one refuses the call.
    EXPECT_EQ(plain->CreateDeviceEx(0, D3DDEVTYPE_HAL, &target, 0, &pp, nullptr, &device), D3DERR_INVALIDCALL);
    plain->Release();

    CD3D9TestHooks::SetDirect3DAvailable(false);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &ex), D3DERR_NOTAVAILABLE);
    CD3D9TestHooks::Reset();
}

using D3D9Objects = D3D9TestDevice;

TEST_F(D3D9Objects, ReferencesKeepObjectsAliveUntilTheLastRelease)
{
    // The fixture's own objects are in this count too, so the end is compared with this value and
    // not with zero.
    const int32_t before = IUnknown::LiveObjects();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, 0, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // the level still holds its own reference
    // The texture's last outside reference is gone, yet the level must still answer with its size
    // and format.
    D3DSURFACE_DESC desc;
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    level->Release();
    IDirect3DSwapChain9* chain = nullptr;
    // The call hands out a reference, which must be released for the count to return to its start.
    ASSERT_EQ(m_device->GetSwapChain(0, &chain), D3D_OK);
    chain->Release();
    EXPECT_EQ(IUnknown::LiveObjects(), before);
}

TEST_F(D3D9Objects, FailNextAnswersOnceWithTheChosenResult)
{
    IDirect3DSurface9* surface = nullptr;
    // An armed failure is spent by the next call of that kind, so the same request then succeeds.
    CD3D9TestHooks::FailNext(D3D9Call::CreateOffscreenPlainSurface, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_YV12, 0, &surface, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(surface, nullptr);
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_YV12, 0, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    // The injected failure must not leave the surface locked, or the retry would be refused as a
    // second lock.
    CD3D9TestHooks::FailNext(D3D9Call::LockRect, D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    surface->Release();
}

TEST_F(D3D9Objects, SurfaceFormatsAndSizesRefusedAsHardwareWould)
{
    IDirect3DSurface9* surface = nullptr;
    // YV12 halves the chroma planes in both directions, so an odd width cannot be split evenly.
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(15, 16, D3DFMT_YV12, 0, &surface, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(0, 16, D3DFMT_X8R8G8B8, 0, &surface, nullptr),
              D3DERR_INVALIDCALL);
    // A size that is too large is reported as lack of video memory, unlike a zero size or an
    // unknown format, which are invalid calls.
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(20000, 16, D3DFMT_X8R8G8B8, 0, &surface, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, static_cast<D3DFORMAT>(99), 0, &surface, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(surface, nullptr);
}

TEST_F(D3D9Objects, PitchAlignmentHookShapesTheYv12Layout)
{
    CD3D9TestHooks::SetPitchAlignment(256);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(704, 480, D3DFMT_YV12, 0, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // A row of 704 luma bytes is rounded up to a multiple of 256: 2 x 256 = 512 is too small, so
    // it becomes 3 x 256 = 768.
    EXPECT_EQ(locked.Pitch, 768);
    surface->UnlockRect();
    surface->Release();
}

TEST_F(D3D9Objects, LossIsReportedOnceThenNotResetUntilReset)
{
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    CD3D9TestHooks::LoseDevices();
    // A failed Present does not use up the report: TestCooperativeLevel still answers lost once,
    // and only then not reset.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    pp.hDeviceWindow = &m_target;
    // A Reset that fails leaves the device waiting for one, so the caller can try again with the
    // same parameters.
    CD3D9TestHooks::FailNext(D3D9Call::Reset, D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Reset(&pp), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->ResetEx(&pp, nullptr), D3DERR_INVALIDCALL) << "plain device";
}

TEST_F(D3D9Objects, PresentCopiesTheSourceRectangleOfTheBackBuffer)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(0, &back), D3D_OK);
    // Columns 0 to 31 become green and the rest stay blue, which puts the colour edge at x = 32.
    RECT left{0, 0, 32, 48};
    m_device->ColorFill(back, nullptr, 0xFF0000FFu);
    m_device->ColorFill(back, &left, 0xFF00FF00u);
    back->Release();
    // The rectangle is 48 - 16 = 32 wide and 40 - 8 = 32 high. The edge lands at 32 - 16 = 16 in
    // the frame, so pixel 15 is green and pixel 16 blue.
    const RECT source{16, 8, 48, 40};
    ASSERT_EQ(m_device->Present(&source, &source, nullptr, nullptr), D3D_OK);
    const QImage frame = m_target.Frame();
    ASSERT_EQ(frame.size(), QSize(32, 32));
    EXPECT_EQ(frame.pixel(15, 0), 0xFF00FF00u);
    EXPECT_EQ(frame.pixel(16, 0), 0xFF0000FFu);
    EXPECT_EQ(m_target.PresentCount(), 1u);
}

// A flip hands the back buffer's memory to the target: what is drawn after
// the present must not reach the frame already shown, and the next present
// must show it. A copy swap effect, a partial rectangle or a locked back
// buffer present by copying and leave the back buffer as it was.
TEST_F(D3D9Objects, PresentByFlipShowsEachFrameWhole)
{
    // backBufferKept marks the cases that present by copying. After a flip the back buffer's
    // content is not checked.
    struct Case {
        const char* name;
        uint32_t swapEffect;
        bool partial;
        bool locked;
        bool backBufferKept;
    };
    const Case cases[] = {{"flip", D3DSWAPEFFECT_FLIPEX, false, false, false},
                          {"copy", D3DSWAPEFFECT_COPY, false, false, true},
                          {"flip of a part", D3DSWAPEFFECT_FLIPEX, true, false, true},
                          {"flip while locked", D3DSWAPEFFECT_FLIPEX, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 48;
        pp.Windowed = 1;
        pp.SwapEffect = c.swapEffect;
        pp.hDeviceWindow = &m_target;
        // The swap effect is one of the presentation parameters, so each case needs a Reset, and
        // the back buffer is fetched only after it.
        ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(m_device->GetRenderTarget(0, &back), D3D_OK);
        const RECT part{0, 0, 32, 48};
        const RECT* source = c.partial ? &part : nullptr;
        const QSize shown = c.partial ? QSize(32, 48) : QSize(64, 48);
        D3DLOCKED_RECT locked;
        // The second round shows that a later present replaces the frame of the first.
        for (const uint32_t colour : {0xFF0000FFu, 0xFF00FF00u}) {
            m_device->ColorFill(back, nullptr, colour);
            // The lock is taken after the fill and held across the present, which rules out
            // handing the memory over.
            if (c.locked) {
                ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
            }
            ASSERT_EQ(m_device->Present(source, source, nullptr, nullptr), D3D_OK);
            if (c.locked)
                back->UnlockRect();
            EXPECT_EQ(m_target.Frame().size(), shown);
            // (31, 47) is the last pixel of the 32 x 48 part and also lies inside the full frame,
            // so one check serves both sizes.
            EXPECT_EQ(m_target.Frame().pixel(31, 47), colour);
            // (63, 47) lies outside the part, so this also shows that a partial present leaves the
            // rest of the back buffer alone.
            if (c.backBufferKept) {
                EXPECT_EQ(Pixel(back, 63, 47), colour) << "back buffer after the present";
            }
            // Red is never presented, so finding it in the frame would mean that the target still
            // shares memory with the back buffer.
            m_device->ColorFill(back, nullptr, 0xFFFF0000u);
            EXPECT_EQ(m_target.Frame().pixel(0, 0), colour) << "drawing after the present reached the frame";
        }
        // Direct3D 9 wants no back buffer references held across a Reset, and the next case begins
        // with one.
        back->Release();
    }
}

TEST_F(D3D9Objects, ColorFillIsExactAndBoundedToTheSurface)
{
    IDirect3DSurface9* target = MakeTarget(10, 10);
    // Right and bottom are exclusive: the fill covers x 2 to 4 and y 3 to 6. So (4, 6) is its last
    // pixel, while (5, 6) and (4, 7) lie just outside.
    const RECT inner{2, 3, 5, 7};
    EXPECT_EQ(m_device->ColorFill(target, nullptr, 0xFF112233u), D3D_OK);
    EXPECT_EQ(m_device->ColorFill(target, &inner, 0xFF445566u), D3D_OK);
    EXPECT_EQ(Pixel(target, 2, 3), 0xFF445566u);
    EXPECT_EQ(Pixel(target, 4, 6), 0xFF445566u);
    EXPECT_EQ(Pixel(target, 5, 6), 0xFF112233u);
    EXPECT_EQ(Pixel(target, 4, 7), 0xFF112233u);
    // The right edge of 11 passes the width of 10, and the call is refused instead of being
    // clipped.
    const RECT outside{5, 5, 11, 6};
    EXPECT_EQ(m_device->ColorFill(target, &outside, 0), D3DERR_INVALIDCALL);
    target->Release();
}

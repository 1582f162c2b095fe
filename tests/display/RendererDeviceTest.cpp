// Device creation, loss, resize and release of the renderer in both modes,
// with the callback order and every posted error code.
#include "DisplayTestSupport.h"

#include "platform/core/DebugSink.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "support/WaitFor.h"


#include <atomic>
#include <thread>

using Strings = std::vector<std::string>;
using RendererDevice = RendererFixture;

// The swap effect and buffer count go together: the flip model of 9Ex runs with 4 back buffers,
// while D3DSWAPEFFECT_COPY permits a single one.
TEST_F(RendererDevice, ExModeIsASettingAndPlainModeStaysSelectable)
{
    const CD3DRender2& ex = StartRenderer(4, 320, 240, true);
    EXPECT_TRUE(ex.IsExtMode());
    EXPECT_EQ(ex.PresentParameters().BackBufferCount, 4u);
    EXPECT_EQ(ex.PresentParameters().SwapEffect, D3DSWAPEFFECT_FLIPEX);
    EXPECT_EQ(ex.PresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8) << "filled in by the device";
    // Destroys the renderer that ex refers to, so ex must not be used from here on.
    m_renderer.reset();
    const CD3DRender2& plain = StartRenderer(4, 320, 240, false);
    EXPECT_FALSE(plain.IsExtMode());
    EXPECT_EQ(plain.PresentParameters().BackBufferCount, 1u);
    EXPECT_EQ(plain.PresentParameters().SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(plain.PresentParameters().Windowed, 1);
    m_renderer.reset();
    // 9Ex is requested again below, so the plain mode that results can come only from this hook.
    CD3D9TestHooks::SetExAvailable(false);
    EXPECT_FALSE(StartRenderer(4, 320, 240, true).IsExtMode()) << "falls back where 9Ex is missing";
}

TEST_F(RendererDevice, FirstSizeEqualToTheClientOnlyReappliesTheLayout)
{
    CD3DRender2& r = MakeRenderer();
    // The client size has to be set before Start, so that the first SetWindowSize below meets a
    // client rectangle of the same size.
    m_target.SetClientSize(100, 100);
    ASSERT_EQ(r.Start(&m_target, 16, 640, 480, 0), 1);
    EXPECT_EQ(m_log.Take(), Strings{"created"});
    // Because the size matches the client, it is not taken over as the window size. That stays 0 x
    // 0, and the tiles are laid out in it and come out empty.
    r.SetWindowSize(100, 100);
    EXPECT_EQ(r.WindowSize().cx, 0);
    EXPECT_TRUE(IsRectEmpty(TileRect(0))) << "cells of a 0 x 0 window";
    // Widths of 5120 and 0 are both ignored: the window size stays 0 and the client rectangle
    // keeps its 100 pixels.
    r.SetWindowSize(5120, 600);
    r.SetWindowSize(0, 600);
    EXPECT_EQ(r.WindowSize().cx, 0);
    EXPECT_EQ(RectWidth(r.ClientRect()), 100);
    // This size is accepted. The 16 tiles stand four to a row, so a tile is 400 / 4 = 100 wide.
    r.SetWindowSize(400, 400);
    EXPECT_EQ(r.WindowSize().cx, 400);
    EXPECT_EQ(RectWidth(TileRect(0)), 100);
    EXPECT_TRUE(m_log.Take().empty()) << "a 9Ex resize calls no callback";
}

// Under 9Ex the device object survives a loss: the user hears "lost" and then "reset", and a
// device pointer kept from before stays the current one.
TEST_F(RendererDevice, ExLossIsReportedThenResetInPlace)
{
    CD3DRender2& r = StartRenderer(4, 320, 240, true);
    IDirect3DDevice9* device = r.Device();
    r.RenderCycle();
    // Taken before the loss, so that a higher count at the end proves presenting went on with the
    // reset device.
    const uint64_t presents = m_target.PresentCount();
    EXPECT_GT(presents, 0u);
    CD3D9TestHooks::LoseDevices();
    r.RenderCycle();
    r.RenderCycle();
    EXPECT_EQ(m_log.Take(), (Strings{"lost", "reset"}));
    EXPECT_EQ(r.Device(), device) << "reset in place";
    r.RenderCycle();
    EXPECT_GT(m_target.PresentCount(), presents);
    // The reset must cause a new OSD draw. Depending on how far the cycles got, it is either still
    // pending or already done, and both are accepted.
    EXPECT_TRUE(r.IsOsdDirty() || m_log.osdDraws > 0);
}

// In plain mode the device is replaced, not reset. Users must drop what they hold on "destroyed"
// and fetch the new device on "created"; a pointer kept across the loss is stale.
TEST_F(RendererDevice, PlainLossIsRecoveredByRecreation)
{
    CD3DRender2& r = StartRenderer(4, 320, 240, false);
    CD3D9TestHooks::LoseDevices();
    r.RenderCycle();
    r.RenderCycle();
    EXPECT_EQ(m_log.Take(), (Strings{"lost", "destroyed", "created"}));
    ASSERT_NE(r.Device(), nullptr);
    EXPECT_EQ(r.Device()->TestCooperativeLevel(), D3D_OK);
    m_renderer.reset();
    EXPECT_EQ(m_log.Take(), Strings{"destroyed"}) << "final release: destroyed once";
}

// The same resize looks different to callback users: 9Ex resets silently and the back buffer
// follows the window, while plain mode destroys and creates the device and its back buffer does
// not shrink.
TEST_F(RendererDevice, ResizeResetsInExModeAndRecreatesInPlainMode)
{
    CD3DRender2& ex = StartRenderer(4, 320, 240, true);
    ex.SetWindowSize(200, 100);
    EXPECT_TRUE(m_log.Take().empty());
    EXPECT_EQ(ex.BackbufferSize().cx, 200);
    EXPECT_EQ(ex.CompositeSurface()->Width(), 200u);
    m_renderer.reset();
    EXPECT_EQ(m_log.Take(), Strings{"destroyed"});

    CD3DRender2& plain = StartRenderer(4, 320, 240, false);
    plain.SetWindowSize(200, 100);  // shrinking keeps the larger back buffer
    EXPECT_EQ(m_log.Take(), (Strings{"destroyed", "created"}));
    EXPECT_EQ(plain.BackbufferSize().cx, 320);
    EXPECT_EQ(RectWidth(plain.ClientRect()), 200);
    // Width and height grow independently: from 320 x 240, a window of 640 x 200 gives max(320,
    // 640) = 640 by max(240, 200) = 240.
    plain.SetWindowSize(640, 200);  // growing enlarges it
    EXPECT_EQ(m_log.Take(), (Strings{"destroyed", "created"}));
    EXPECT_EQ(plain.BackbufferSize().cx, 640);
    EXPECT_EQ(plain.BackbufferSize().cy, 240);
    plain.RenderCycle();
    EXPECT_EQ(m_target.Frame().size(), QSize(640, 200)) << "plain 9 presents only the client rectangle";
    m_renderer.reset();
    EXPECT_EQ(m_log.Take(), Strings{"destroyed"}) << "final release after re-creations: destroyed once";
    EXPECT_TRUE(m_owner.TakeErrors().empty());
}

// Start answers 0 and posts one error, with a code of its own when Direct3D itself is missing.
// Failures in the later calls share kErrorDeviceCreate.
TEST_F(RendererDevice, StartErrorsArePostedAndLeaveNothingBehind)
{
    CD3D9TestHooks::SetDirect3DAvailable(false);
    CD3DRender2& r = MakeRenderer();
    EXPECT_EQ(r.Start(&m_target, 4, 320, 240, 0), 0);
    EXPECT_EQ(m_owner.TakeErrors(), std::vector<int32_t>{kErrorDirect3D});
    CD3D9TestHooks::SetDirect3DAvailable(true);

    // These calls belong to different steps of Start, so the loop checks that objects made before
    // the failing step are released again.
    const D3D9Call failures[] = {D3D9Call::CreateDevice, D3D9Call::GetDeviceCaps, D3D9Call::GetAdapterDisplayMode,
                                 D3D9Call::CreateTexture, D3D9Call::CreateSprite, D3D9Call::CreateLine,
                                 D3D9Call::CreateVertexBuffer};
    for (D3D9Call call : failures) {
        CD3DRender2& again = MakeRenderer();
        CD3D9TestHooks::FailNext(call, E_FAIL);
        EXPECT_EQ(again.Start(&m_target, 4, 320, 240, 0), 0) << static_cast<int>(call);
        EXPECT_EQ(m_owner.TakeErrors(), std::vector<int32_t>{kErrorDeviceCreate});
        // The created callback has to wait until the whole setup has succeeded. A failed start
        // therefore reports neither "created" nor "destroyed".
        EXPECT_TRUE(m_log.Take().empty()) << "no device reached the user";
        m_renderer.reset();
        // Compared after the renderer is gone: a count above the baseline would mean that a
        // Direct3D object leaked.
        EXPECT_EQ(IUnknown::LiveObjects(), m_baseline);
        // Clears the hooks so that the next round starts with just its own failure.
        CD3D9TestHooks::Reset();
    }
}

// The number of errors depends on the mode: a failed reset in place posts kErrorResize twice, a
// failed re-creation once and leaves no device.
TEST_F(RendererDevice, FailedResizePostsAndEmptiesTheClientRectangle)
{
    CD3DRender2& ex = StartRenderer(4, 320, 240, true);
    CD3D9TestHooks::FailNext(D3D9Call::Reset, D3DERR_INVALIDCALL);
    ex.SetWindowSize(200, 100);
    EXPECT_EQ(m_owner.TakeErrors(), (std::vector<int32_t>{kErrorResize, kErrorResize}));
    EXPECT_TRUE(IsRectEmpty(ex.ClientRect()));
    m_renderer.reset();
    // Drops the calls of the first renderer, so that the list checked at the end belongs to the
    // plain one.
    m_log.Take();

    CD3DRender2& plain = StartRenderer(4, 320, 240, false);
    CD3D9TestHooks::FailNext(D3D9Call::CreateDevice, E_FAIL);
    plain.SetWindowSize(200, 100);
    EXPECT_EQ(m_owner.TakeErrors(), std::vector<int32_t>{kErrorResize});
    EXPECT_EQ(plain.Device(), nullptr);

    // Without a device a packed picture reports so.
    CTestPicture picture = CTestPicture::Bgra(8, 8, 0xFF00FF00u, 0xFF00FF00u);
    // The upload must check for a null device itself, since the window can be without one between
    // a failed resize and the next render cycle.
    EXPECT_EQ(plain.UploadPackedFrame(&picture.Get()), -1);
    EXPECT_EQ(m_owner.TakeErrors(), std::vector<int32_t>{kErrorPackedWithoutDevice});

    // The render thread's next turn re-creates the device.
    plain.RenderCycle();
    EXPECT_NE(plain.Device(), nullptr);
    // "destroyed" comes twice for one device, from the failed resize and again from the
    // re-creation, so a user's handler has to bear being called when it has already let go.
    EXPECT_EQ(m_log.Take(), (Strings{"destroyed", "destroyed", "created"}));
}

TEST_F(RendererDevice, FailedQueryReleasesDirect3DOnceAndRecoveryCreatesItAgain)
{
    CD3DRender2& r = StartRenderer(4, 320, 240, false);
    CD3D9TestHooks::LoseDevices();
    r.RenderCycle();  // lost
    // Armed after the loss was noticed, so it hits the query made during re-creation and not the
    // one from Start.
    CD3D9TestHooks::FailNext(D3D9Call::GetDeviceCaps, E_FAIL);
    r.RenderCycle();  // re-creation fails on the capability query
    EXPECT_EQ(r.Device(), nullptr);
    r.RenderCycle();  // Direct3D is created again, then the device
    ASSERT_NE(r.Device(), nullptr);
    // As after a failed resize, the user gets a second "destroyed" with no "created" between,
    // because the first attempt at re-creation failed.
    EXPECT_EQ(m_log.Take(), (Strings{"lost", "destroyed", "destroyed", "created"}));
}

// Both failures give -1 to the caller, so the posted code is what tells lack of video memory from
// a lost device.
TEST_F(RendererDevice, SurfaceCreationFailuresOfPackedPicturesArePosted)
{
    CD3DRender2& r = StartRenderer(4, 320, 240);
    CTestPicture picture = CTestPicture::Bgra(8, 8, 0xFF00FF00u, 0xFF00FF00u);
    CD3D9TestHooks::FailNext(D3D9Call::CreateOffscreenPlainSurface, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(r.UploadPackedFrame(&picture.Get()), -1);
    CD3D9TestHooks::FailNext(D3D9Call::CreateOffscreenPlainSurface, D3DERR_DEVICELOST);
    EXPECT_EQ(r.UploadPackedFrame(&picture.Get()), -1);
    // No failure is armed for this call, and the error list below must still hold just the two
    // earlier codes.
    EXPECT_EQ(r.UploadFrame(&picture.Get()), 0) << "packed uploads answer 0 to the display";
    EXPECT_EQ(m_owner.TakeErrors(), (std::vector<int32_t>{kErrorSurfaceOutOfMemory, kErrorSurfaceDeviceLost}));
}

// Runs the renderer's own thread in place of calling RenderCycle by hand, so results are waited
// for and present counts are compared with "greater than", not with exact numbers.
TEST_F(RendererDevice, RenderThreadComposesAndPresentsUntilReleased)
{
    platform::SetClockSource(nullptr);  // the thread sleeps on the real clock
    m_renderer = std::make_unique<CD3DRender2>();
    m_renderer->SetOwner(&m_owner);
    m_target.SetClientSize(64, 64);
    ASSERT_EQ(m_renderer->Start(&m_target, 1, 64, 64, 0), 1);
    CTestPicture picture = CTestPicture::Bgra(16, 16, 0xFF0000FFu, 0xFF0000FFu);
    // A first size equal to the client would not be taken over as the window size. Going through
    // 64 x 63 makes the following 64 x 64 a real change.
    m_renderer->SetWindowSize(64, 63);
    m_renderer->SetWindowSize(64, 64);
    const uint64_t start = m_target.PresentCount();
    ASSERT_EQ(m_renderer->UploadFrame(&picture.Get()), 0);
    // Each upload reaches the window through the thread's next present.
    const auto shows = [&](uint32_t colour) {
        // Until the first present there may be no frame, so valid() has to come before pixel().
        return WaitFor([&] {
            const QImage frame = m_target.Frame();
            return frame.valid(32, 32) && frame.pixel(32, 32) == colour;
        });
    };
    ASSERT_TRUE(shows(0xFF0000FFu));
    EXPECT_GT(m_target.PresentCount(), start);
    const uint64_t second = m_target.PresentCount();
    // A second colour shows that the thread keeps turning after its first picture; the first one
    // alone could not tell.
    CTestPicture red = CTestPicture::Bgra(16, 16, 0xFFFF0000u, 0xFFFF0000u);
    ASSERT_EQ(m_renderer->UploadFrame(&red.Get()), 0);
    ASSERT_TRUE(shows(0xFFFF0000u));
    EXPECT_GT(m_target.PresentCount(), second);

    // The release ends the thread and lets go of every Direct3D object; the
    // window keeps the last picture, and a later upload is never shown.
    m_renderer->SetCallbackUser(&m_log);
    m_renderer->SetDeviceDestroyedCallback(&CCallbackLog::Destroyed);
    m_log.Take();
    // Must end the thread before the device goes, and returns with both done: the checks below
    // read the state at once, without waiting.
    m_renderer->ReleaseResources(0);
    EXPECT_FALSE(m_renderer->IsRunning());
    EXPECT_EQ(m_renderer->Device(), nullptr);
    EXPECT_EQ(m_log.Take(), Strings{"destroyed"});
    EXPECT_EQ(IUnknown::LiveObjects(), m_baseline) << "objects left after the release";
    const uint64_t released = m_target.PresentCount();
    CTestPicture green = CTestPicture::Bgra(16, 16, 0xFF00FF00u, 0xFF00FF00u);
    m_renderer->UploadFrame(&green.Get());
    EXPECT_EQ(m_target.PresentCount(), released);
    EXPECT_EQ(m_target.Frame().pixel(32, 32), 0xFFFF0000u);
    m_renderer.reset();
    // The fixture's clock comes back after the renderer is destroyed, so no render thread is left
    // that could sleep on it.
    platform::SetClockSource(&m_clock);
}

namespace {
// The first OSD draw is held until the stop has given up its timed wait and
// said so; the draw's end is noted to see that the join waited for it.
std::atomic<bool> g_osdEntered{false};
// Set by the watcher thread and read in the render thread, hence atomic like its neighbours.
std::atomic<bool> g_stopGaveUp{false};
std::atomic<bool> g_osdLeft{false};
void SlowOsd(const OsdDrawContext*)
{
    // exchange returns the old value, so the first draw goes on to wait and later ones return at
    // once.
    if (g_osdEntered.exchange(true))
        return;
    WaitFor([] { return g_stopGaveUp.load(); });
    // Set as the last step of the held draw. A release that returned while the draw was still
    // running would find it false.
    g_osdLeft = true;
}
}  // namespace

// Three threads take part. The render thread is held inside SlowOsd, this thread blocks in
// ReleaseResources, and a watcher reads the log and frees the draw once the 3000 ms message
// appears. The release must then still join the thread.
TEST_F(RendererDevice, AStopThatOutlastsItsWaitIsLoggedAndJoinedNeverCutShort)
{
    platform::SetClockSource(nullptr);
    m_renderer = std::make_unique<CD3DRender2>();
    m_renderer->SetOsdDrawCallback(&SlowOsd);
    m_target.SetClientSize(64, 64);
    ASSERT_EQ(m_renderer->Start(&m_target, 1, 64, 64, 0), 1);
    // These are globals, so running the test again in the same process would otherwise find them
    // already set.
    g_osdEntered = false;
    g_stopGaveUp = false;
    g_osdLeft = false;
    // Capturing has to start before the release, which is what writes the awaited line.
    platform::CDebugSink::StartCapture();
    m_renderer->InvalidateOsd(-1);
    ASSERT_TRUE(WaitFor([] { return g_osdEntered.load(); })) << "the render thread is inside the OSD callback";
    // Reads the captured lines while the release waits; lets the OSD draw end
    // once the stop has logged that its wait ran out (or the guard passed).
    std::vector<std::string> lines;
    // A separate thread is needed because ReleaseResources does not return until the draw ends,
    // and the draw waits for g_stopGaveUp.
    std::thread watcher([&] {
        WaitFor([&] {
            // TakeCaptured hands over lines once, so they are collected here for the check after
            // the join.
            for (std::string& line : platform::CDebugSink::TakeCaptured())
                lines.push_back(std::move(line));
            for (const std::string& line : lines)
                if (line.find("still running after 3000 ms; waiting") != std::string::npos)
                    return true;
            return false;
        });
        // Set even if the message never came, so the draw is freed and the test fails on logged
        // instead of hanging.
        g_stopGaveUp = true;
    });
    m_renderer->ReleaseResources(0);
    // Read straight after the release, before the join, because a later look could find the draw
    // finished even if the release had not waited for it.
    const bool osdDone = g_osdLeft.load();
    // The watcher writes to lines, so it must have ended before this thread reads them.
    watcher.join();
    platform::CDebugSink::StopCapture();
    bool logged = false;
    for (const std::string& line : lines)
        logged |= line.find("still running after 3000 ms; waiting") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(osdDone) << "the release returned before the render thread's turn ended";
    EXPECT_FALSE(m_renderer->IsRunning());
    m_renderer.reset();
    platform::SetClockSource(&m_clock);
}

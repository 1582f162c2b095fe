/*
 * Creates the DirectDraw object and, from it, surfaces and clippers. Out pointers are cleared
 * before the later checks, so a failed creation leaves null behind. Each creating or mode call
 * also asks the test hooks for an injected failure and returns it before changing any state. The
 * mutex covers just the cooperative window and flags, which surface creation does not consult.
 */
#include "platform/ddraw/IDirectDraw7.h"

#include <new>

#include "platform/ddraw/CDDrawTestHooks.h"
#include "platform/ddraw/IDirectDrawClipper.h"
#include "platform/ddraw/IDirectDrawSurface7.h"

namespace {
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
}  // namespace

HRESULT DirectDrawCreateEx(const GUID* device, void** directDraw, const IID& iid, IUnknown* outer)
{
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!(iid == IID_IDirectDraw7))
        return E_NOINTERFACE;
    if (device)
        return DDERR_INVALIDPARAMS;  // only the default display exists
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::CreateDirectDraw);
    if (FAILED(injected))
        return injected;
    // A failed allocation becomes a result code instead of an exception passing through the
    // caller.
    auto* object = new (std::nothrow) IDirectDraw7();
    if (!object)
        return DDERR_OUTOFMEMORY;
    *directDraw = object;
    return DD_OK;
}

HRESULT IDirectDraw7::SetCooperativeLevel(HWND window, uint32_t flags)
{
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::SetCooperativeLevel);
    if (FAILED(injected))
        return injected;
    // Other flags may come along and are stored too; a refused call leaves the former window and
    // flags in place.
    if (!(flags & DDSCL_NORMAL))
        return DDERR_INVALIDPARAMS;  // exclusive modes are not offered
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
    m_flags = flags;
    return DD_OK;
}

uint32_t IDirectDraw7::CooperativeFlags() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flags;
}

HWND IDirectDraw7::CooperativeWindow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_window;
}

HRESULT IDirectDraw7::GetDisplayMode(DDSURFACEDESC2* desc)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::GetDisplayMode);
    if (FAILED(injected))
        return injected;
    const DDrawMode mode = CDDrawTestHooks::DisplayMode();
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = kDDrawScreenWidth;
    desc->dwHeight = kDDrawScreenHeight;
    // Rows are reported without padding: 1920 pixels of 4 bytes give 7680.
    desc->lPitch = kDDrawScreenWidth * BytesPerPixelOf(mode);
    desc->lpSurface = nullptr;
    desc->ddpfPixelFormat = PixelFormatOf(mode);
    return DD_OK;
}

HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface,
                                    IUnknown* outer)
{
    if (!desc || !surface)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::CreateSurface);
    if (FAILED(injected))
        return injected;
    // Without this flag the caller has not filled in ddsCaps, so its bits mean nothing.
    if (!(desc->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    const uint32_t caps = desc->ddsCaps.dwCaps;
    const DDrawMode mode = CDDrawTestHooks::DisplayMode();
    // Primary wins when both capability bits are set, and any size in desc is ignored.
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        *surface = IDirectDrawSurface7::CreatePrimary(caps, mode);
        return DD_OK;
    }
    // Both size flags are needed: DDSD_WIDTH alone leaves 0x4, which is not the required 0x6.
    if (!(caps & DDSCAPS_OFFSCREENPLAIN) ||
        (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
        return DDERR_INVALIDPARAMS;
    // Larger values would turn negative in the casts to int below. The tighter limits are
    // CreateOffscreen's, which answers null for a size it refuses.
    if (desc->dwWidth > 0x7FFFFFFFu || desc->dwHeight > 0x7FFFFFFFu)
        return DDERR_INVALIDPARAMS;
    *surface = IDirectDrawSurface7::CreateOffscreen(caps, static_cast<int>(desc->dwWidth),
                                                    static_cast<int>(desc->dwHeight), mode);
    return *surface ? DD_OK : DDERR_INVALIDPARAMS;
}

// The new clipper has no window until SetHWnd gives it one.
HRESULT IDirectDraw7::CreateClipper(uint32_t, IDirectDrawClipper** clipper, IUnknown* outer)
{
    if (!clipper)
        return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::CreateClipper);
    if (FAILED(injected))
        return injected;
    *clipper = IDirectDrawClipper::Create();
    return DD_OK;
}

// Start-up, surfaces and release of the DirectDraw renderer.
#include "media/engine/CD2DVideoRenderer.h"

#include "media/engine/VidruneTypes.h"
#include "platform/core/DebugSink.h"
#include "platform/ddraw/IDirectDraw7.h"
#include "platform/ddraw/IDirectDrawClipper.h"
#include "platform/ddraw/IDirectDrawSurface7.h"

namespace {
constexpr size_t kErrorText = 128;
}

// Only stores the window; no DirectDraw object exists until Init.
CD2DVideoRenderer::CD2DVideoRenderer(HWND parentWindow) : m_parent(parentWindow) {}

CD2DVideoRenderer::~CD2DVideoRenderer()
{
    Release();
}

// Maps a port number to its record, or to null when out of range. Callers turn null into a neutral
// result: 0, false, a null surface or no action.
CD2DVideoRenderer::Port* CD2DVideoRenderer::PortAt(int port)
{
    return port >= 0 && port < kPorts ? &m_ports[static_cast<size_t>(port)] : nullptr;
}

int CD2DVideoRenderer::Init()
{
    // The lock is recursive because CreateFrontSurface and DetectPixelFormat take it again on the
    // same thread.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    void* out = nullptr;
    if (FAILED(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr)) || !out)
        return VIDRUNE_ERR_DDRAW_START;
    m_dd = static_cast<IDirectDraw7*>(out);
    // DirectDraw requires a cooperative level before any surface can be created, so this comes
    // ahead of the front surface.
    if (FAILED(m_dd->SetCooperativeLevel(m_parent, DDSCL_NORMAL | DDSCL_MULTITHREADED)))
        return VIDRUNE_ERR_DDRAW_START;
    CreateFrontSurface();
    return VIDRUNE_OK;
}

// Surfaces go before the DirectDraw object that made them. Each port lock is dropped before the
// next is taken, and the last before m_lock, so no two are held together here.
void CD2DVideoRenderer::Release()
{
    for (Port& p : m_ports) {
        std::lock_guard<std::recursive_mutex> lock(p.lock);
        SafeRelease(p.offscreen);
        SafeRelease(p.decode);
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SafeRelease(m_primary);
    SafeRelease(m_dd);
}

// Replaces the primary surface and ties it to the parent window through a clipper. Returns 1 only
// when the clipper is attached as well; a 0 may still leave a primary surface behind.
int CD2DVideoRenderer::CreateFrontSurface()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_parent || !m_dd)
        return 0;
    SafeRelease(m_primary);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    HRESULT hr = m_dd->CreateSurface(&desc, &m_primary, nullptr);
    if (FAILED(hr)) {
        // Second try without asking for video memory, leaving the placement to DirectDraw.
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        hr = m_dd->CreateSurface(&desc, &m_primary, nullptr);
    }
    if (FAILED(hr)) {
        platform::DebugPrintf(kErrorText, "[Vidrune3] Create Front Surface Failed - hr: 0x%X\n",
                              static_cast<unsigned>(hr));
        return 0;
    }
    // Read again with each new primary surface, since the display mode may have changed in
    // between.
    m_pixelFormat = DetectPixelFormat();

    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(m_dd->CreateClipper(0, &clipper, nullptr)))
        return 0;
    const bool bound =
        SUCCEEDED(clipper->SetHWnd(0, m_parent)) && SUCCEEDED(m_primary->SetClipper(clipper));
    // The primary surface holds its own reference once SetClipper succeeds, so the local one is
    // dropped whether or not the binding worked.
    clipper->Release();
    return bound ? 1 : 0;
}

// Classifies the current display mode by bit depth, and reports unknown without a DirectDraw
// object or for a mode that is not RGB.
int CD2DVideoRenderer::DetectPixelFormat()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    DDSURFACEDESC2 desc;
    if (!m_dd || FAILED(m_dd->GetDisplayMode(&desc)))
        return kPixelFormatUnknown;
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    if (!(pf.dwFlags & DDPF_RGB))
        return kPixelFormatUnknown;
    switch (pf.dwRGBBitCount) {
        case 16:
            // Both 16-bit layouts have the same depth, so the red mask decides: 0xF800 puts red in
            // the top five bits, as in 5-6-5, and another mask is taken as 5-5-5.
            return pf.dwRBitMask == 0xF800 ? kPixelFormatRgb565 : kPixelFormatRgb555;
        case 32:
            return kPixelFormatRgb32;
        case 24:
            return kPixelFormatRgb24;
        default:
            return kPixelFormatUnknown;
    }
}

// Fills the whole surface. The value is a raw pixel in the surface's own format, so 0 is black on
// an RGB surface.
void CD2DVideoRenderer::FillSurface(IDirectDrawSurface7* surface, uint32_t value)
{
    if (!surface)
        return;
    DDBLTFX fx;
    fx.dwFillColor = value;
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

int CD2DVideoRenderer::CreateDecodeSurface(int width, int height, int port)
{
    Port* p = PortAt(port);
    if (!p || width <= 0 || height <= 0)
        return 0;
    // The port lock comes first and m_lock second. CreateOffscreenSurface uses the same order, and
    // reversing it in one place could deadlock.
    std::lock_guard<std::recursive_mutex> portLock(p->lock);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_dd)
        return 0;
    SafeRelease(p->decode);
    // Cleared before the attempt, so a failed creation leaves 0 x 0 rather than the size of the
    // released surface.
    p->decodeWidth = p->decodeHeight = 0;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (FAILED(m_dd->CreateSurface(&desc, &p->decode, nullptr)))
        return 0;
    // New surface memory has undefined contents, so it is cleared before the size is published.
    FillSurface(p->decode, 0);
    p->decodeWidth = width;
    p->decodeHeight = height;
    return 1;
}

int CD2DVideoRenderer::CreateOffscreenSurface(int width, int height, int port)
{
    Port* p = PortAt(port);
    if (!p || width < 1 || height < 1)
        return 0;
    std::lock_guard<std::recursive_mutex> portLock(p->lock);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_dd)
        return 0;
    SafeRelease(p->offscreen);
    p->offscreenWidth = p->offscreenHeight = 0;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    if (FAILED(m_dd->CreateSurface(&desc, &p->offscreen, nullptr))) {
        // Without a memory flag DirectDraw may place the surface in system memory when video
        // memory is short.
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        if (FAILED(m_dd->CreateSurface(&desc, &p->offscreen, nullptr)))
            return 0;
    }
    FillSurface(p->offscreen, 0);
    p->offscreenWidth = width;
    p->offscreenHeight = height;
    return 1;
}

void CD2DVideoRenderer::SetPortWindow(HWND window, int port)
{
    if (Port* p = PortAt(port)) {
        std::lock_guard<std::recursive_mutex> lock(p->lock);
        p->window = window;
    }
}

void CD2DVideoRenderer::SetDestRect(int left, int top, int right, int bottom, int port)
{
    if (Port* p = PortAt(port)) {
        std::lock_guard<std::recursive_mutex> lock(p->lock);
        p->dest = RECT{left, top, right, bottom};
    }
}

// The pointer is borrowed: no reference is added and the lock ends on return. It holds until the
// port's decode surface is recreated or Release runs.
IDirectDrawSurface7* CD2DVideoRenderer::DecodeSurface(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    return p->decode;
}

// Borrowed on the same terms, until CreateOffscreenSurface runs for this port or Release is
// called.
IDirectDrawSurface7* CD2DVideoRenderer::OffscreenSurface(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    return p->offscreen;
}

bool CD2DVideoRenderer::ImageShown(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return false;
    // The flag is read under the port's lock, so it is current only at the moment of the call.
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    return p->imageShown;
}

bool CD2DVideoRenderer::Filled(int port)
{
    Port* p = PortAt(port);
    if (!p)
        return false;
    std::lock_guard<std::recursive_mutex> lock(p->lock);
    return p->filled;
}

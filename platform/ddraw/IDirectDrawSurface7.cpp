/*
 * Keeps an offscreen surface's pixels in one byte buffer that Lock lends as a pointer, GetDC as a
 * painter, and Blt reaches through short-lived QImage views. A blit onto the primary surface
 * builds a 32-bit picture instead and offers it to the registered windows. m_locked marks the
 * buffer as lent, and further Lock, GetDC and Blt calls on it are refused until Unlock or
 * ReleaseDC. Those calls also compare the surface's epochs with the hooks' current ones to notice
 * a loss or mode change.
 */
#include "platform/ddraw/IDirectDrawSurface7.h"

#include <climits>

#include "platform/ddraw/CDDrawBlitter.h"
#include "platform/ddraw/CDDrawWindows.h"
#include "platform/ddraw/IDirectDrawClipper.h"

namespace {

// Larger than any display this program draws to; keeps every size product
// far inside 32 bits.
constexpr int kMaxSide = 16384;

}  // namespace

// The views lie directly on the surface's bytes, so each format must take as many bytes a pixel as
// BytesPerPixelOf says.
QImage::Format ImageFormatOf(DDrawMode mode)
{
    switch (mode) {
        case DDrawMode::Rgb32:
            return QImage::Format_RGB32;
        case DDrawMode::Rgb24:
            return QImage::Format_BGR888;  // blue, green, red in memory
        case DDrawMode::Rgb565:
            return QImage::Format_RGB16;
        case DDrawMode::Rgb555:
            return QImage::Format_RGB555;
        case DDrawMode::Palette8:
            return QImage::Format_Grayscale8;  // storage only; never drawn on
    }
    return QImage::Format_Invalid;
}

IDirectDrawSurface7::IDirectDrawSurface7(uint32_t caps, int width, int height, DDrawMode mode)
    : m_caps(caps),
      m_width(width),
      m_height(height),
      m_mode(mode),
      m_modeEpoch(CDDrawTestHooks::ModeEpoch()),
      m_lossEpoch(CDDrawTestHooks::LossEpoch())
{
    if (!IsPrimary()) {
        // Rows are rounded up to a multiple of 16 bytes: 5 pixels of 4 bytes make 20, and (20 +
        // 15) & ~15 gives 32.
        m_pitch = (width * BytesPerPixelOf(mode) + 15) & ~15;
        // The buffer is never resized after this, so pointers and views into it stay valid while
        // the surface lives.
        m_bits.assign(static_cast<size_t>(m_pitch) * static_cast<size_t>(height), 0);
    }
}

IDirectDrawSurface7::~IDirectDrawSurface7()
{
    // The painter has to end before the image it paints on goes away.
    m_dc.reset();
    m_dcTarget.reset();
    if (m_clipper)
        m_clipper->Release();
}

IDirectDrawSurface7* IDirectDrawSurface7::CreatePrimary(uint32_t caps, DDrawMode mode)
{
    return new IDirectDrawSurface7(caps | DDSCAPS_PRIMARYSURFACE, 0, 0, mode);
}

IDirectDrawSurface7* IDirectDrawSurface7::CreateOffscreen(uint32_t caps, int width, int height,
                                                          DDrawMode mode)
{
    // Checked before construction, because the constructor multiplies the sizes unchecked. The
    // largest surface at 4 bytes a pixel takes 65536 x 16384 bytes, which is 2^30.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    return new IDirectDrawSurface7(caps, width, height, mode);
}

HRESULT IDirectDrawSurface7::StatusLocked() const
{
    // The mode is tested first because Restore can mend a loss but not a mode change.
    if (m_modeEpoch != CDDrawTestHooks::ModeEpoch())
        return IsPrimary() ? DDERR_WRONGMODE : DDERR_SURFACELOST;
    if (m_lossEpoch != CDDrawTestHooks::LossEpoch())
        return DDERR_SURFACELOST;
    return DD_OK;
}

QImage IDirectDrawSurface7::ViewLocked()
{
    return ViewLocked(RECT{0, 0, m_width, m_height});
}

// Wraps the surface's memory without copying, so drawing on the view changes the surface. The
// pitch stays that of the whole surface, which lets a part be addressed: with pitch 32 and 4-byte
// pixels, left 2 and top 3 start at byte 104. A view must not be used once the mutex is released,
// unless m_locked holds the surface.
QImage IDirectDrawSurface7::ViewLocked(const RECT& r)
{
    const int bytes = BytesPerPixelOf(m_mode);
    uint8_t* start =
        m_bits.data() + static_cast<size_t>(r.top) * m_pitch + static_cast<size_t>(r.left) * bytes;
    return QImage(start, RectWidth(r), RectHeight(r), m_pitch, ImageFormatOf(m_mode));
}

bool IDirectDrawSurface7::InsideLocked(const RECT& r) const
{
    // Right and bottom are exclusive, so they may equal the width and height.
    return !IsRectEmpty(r) && r.left >= 0 && r.top >= 0 && r.right <= m_width &&
           r.bottom <= m_height;
}

// Leaves the pointer null; Lock adds it and its flag afterwards. For the primary surface the
// width, height and pitch come out as 0.
void IDirectDrawSurface7::DescribeLocked(const RECT& area, DDSURFACEDESC2* desc) const
{
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_CAPS;
    desc->dwWidth = static_cast<uint32_t>(RectWidth(area));
    desc->dwHeight = static_cast<uint32_t>(RectHeight(area));
    desc->lPitch = m_pitch;
    desc->lpSurface = nullptr;
    desc->ddpfPixelFormat = PixelFormatOf(m_mode);
    desc->ddsCaps.dwCaps = m_caps;
}

// Flags and event are ignored: a busy surface is refused at once, even with DDLOCK_WAIT.
HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* desc, uint32_t, void*)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::Lock);
    if (FAILED(injected))
        return injected;
    std::lock_guard<std::mutex> lock(m_mutex);
    const HRESULT status = StatusLocked();
    if (FAILED(status))
        return status;
    if (IsPrimary())
        return DDERR_GENERIC;  // the screen has no memory here
    if (m_locked)
        return DDERR_SURFACEBUSY;
    const RECT area = rect ? *rect : RECT{0, 0, m_width, m_height};
    if (!InsideLocked(area))
        return DDERR_INVALIDRECT;
    // The mutex is freed on return, so this flag alone keeps blits and other locks off while the
    // caller uses the pointer.
    m_locked = true;
    DescribeLocked(area, desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = m_bits.data() + static_cast<size_t>(area.top) * m_pitch +
                      static_cast<size_t>(area.left) * BytesPerPixelOf(m_mode);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Unlock(RECT*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A surface held by GetDC is not Unlock's to free: its painter would still be active on the
    // memory.
    if (!m_locked || m_dc)
        return DDERR_NOTLOCKED;
    m_locked = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::FillLocked(RECT* destRect, uint32_t value)
{
    const HRESULT status = StatusLocked();
    if (FAILED(status))
        return status;
    if (IsPrimary())
        return DDERR_INVALIDPARAMS;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    const RECT area = destRect ? *destRect : RECT{0, 0, m_width, m_height};
    if (!InsideLocked(area))
        return DDERR_INVALIDRECT;
    QImage view = ViewLocked(area);
    CDDrawBlitter::Fill(view, value);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect,
                                 uint32_t flags, DDBLTFX* fx)
{
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::Blt);
    if (FAILED(injected))
        return injected;
    // A fill looks at neither source nor sourceRect.
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> lock(m_mutex);
        return FillLocked(destRect, fx->dwFillColor);
    }
    if (!source || source->IsPrimary())
        return DDERR_INVALIDPARAMS;
    if (IsPrimary()) {
        // Null would mean the whole surface, but the primary surface has no size of its own.
        if (!destRect)
            return DDERR_INVALIDRECT;
        return BltToScreen(*destRect, *source, sourceRect);
    }

    std::unique_lock<std::mutex> own(m_mutex, std::defer_lock);
    std::unique_lock<std::mutex> other(source->m_mutex, std::defer_lock);
    // std::lock takes both mutexes without deadlock when another thread blits the opposite way. A
    // surface blitted onto itself is locked once, as std::mutex is not recursive.
    if (source == this)
        own.lock();
    else
        std::lock(own, other);
    for (IDirectDrawSurface7* s : {this, source}) {
        const HRESULT status = s->StatusLocked();
        if (FAILED(status))
            return status;
        if (s->m_locked)
            return DDERR_SURFACEBUSY;
    }
    const RECT to = destRect ? *destRect : RECT{0, 0, m_width, m_height};
    const RECT from = sourceRect ? *sourceRect : RECT{0, 0, source->m_width, source->m_height};
    if (!InsideLocked(to) || !source->InsideLocked(from))
        return DDERR_INVALIDRECT;
    QImage out = ViewLocked(to);
    // The copy keeps overlapping rectangles right: without it, later reads could meet pixels
    // already overwritten.
    if (source == this)
        CDDrawBlitter::Stretch(ViewLocked(from).copy(), out);
    else
        CDDrawBlitter::Stretch(source->ViewLocked(from), out);
    return DD_OK;
}

// Takes the two surface mutexes one after the other, never together, and writes to the windows
// with neither held.
HRESULT IDirectDrawSurface7::BltToScreen(const RECT& destRect, IDirectDrawSurface7& source,
                                         const RECT* sourceRect)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const HRESULT status = StatusLocked();
        if (FAILED(status))
            return status;
    }
    // This comes before the source is looked at, so an empty target succeeds even with a lost or
    // locked source.
    if (IsRectEmpty(destRect))
        return DD_OK;  // a window without area shows nothing
    // Bounds the temporary picture, whose size comes straight from the caller's rectangle.
    if (RectWidth(destRect) > kMaxSide || RectHeight(destRect) > kMaxSide)
        return DDERR_INVALIDRECT;

    QImage picture(RectWidth(destRect), RectHeight(destRect), QImage::Format_RGB32);
    {
        std::lock_guard<std::mutex> lock(source.m_mutex);
        const HRESULT status = source.StatusLocked();
        if (FAILED(status))
            return status;
        if (source.m_locked)
            return DDERR_SURFACEBUSY;
        const RECT from = sourceRect ? *sourceRect : RECT{0, 0, source.m_width, source.m_height};
        if (!source.InsideLocked(from))
            return DDERR_INVALIDRECT;
        CDDrawBlitter::Stretch(source.ViewLocked(from), picture);
    }

    // Without a clipper nothing is limited here; each window still cuts the picture to its own
    // client area.
    RECT clip{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    IDirectDrawClipper* clipper = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The extra reference keeps the clipper alive if another thread replaces it through
        // SetClipper meanwhile.
        clipper = m_clipper;
        if (clipper)
            clipper->AddRef();
    }
    if (clipper) {
        HWND window = nullptr;
        clipper->GetHWnd(&window);
        clipper->Release();
        // A window that is on no screen clips nothing away.
        if (const auto surface = CDDrawWindows::Find(window))
            clip = surface->ScreenRect();
    }
    // Each window gets the whole picture and keeps its part. A blit that lands in no window still
    // succeeds.
    for (const auto& window : CDDrawWindows::All()) window->Write(picture, destRect, clip);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetDC(HDC* dc)
{
    if (!dc)
        return DDERR_INVALIDPARAMS;
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::GetDC);
    if (FAILED(injected))
        return injected;
    std::lock_guard<std::mutex> lock(m_mutex);
    const HRESULT status = StatusLocked();
    if (FAILED(status))
        return status;
    if (IsPrimary() || m_mode == DDrawMode::Palette8)
        return DDERR_GENERIC;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    // The painter refers to this image until ReleaseDC, so the image is a member and not a local.
    m_dcTarget = std::make_unique<QImage>(ViewLocked());
    m_dc = std::make_unique<CDeviceContext>(*m_dcTarget);
    m_locked = true;
    *dc = m_dc.get();
    return DD_OK;
}

// The status is not checked, so a context can be returned even after the surface was lost.
HRESULT IDirectDrawSurface7::ReleaseDC(HDC dc)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dc || dc != m_dc.get())
        return DDERR_INVALIDPARAMS;
    m_dc.reset();
    m_dcTarget.reset();
    m_locked = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::IsLost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A primary surface's wrong mode is reported as lost too.
    return FAILED(StatusLocked()) ? DDERR_SURFACELOST : DD_OK;
}

HRESULT IDirectDrawSurface7::Restore()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_modeEpoch != CDDrawTestHooks::ModeEpoch())
        return DDERR_WRONGMODE;
    // Only the epoch is brought up to date; the pixels stay as they were.
    m_lossEpoch = CDDrawTestHooks::LossEpoch();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetClipper(IDirectDrawClipper* clipper)
{
    const HRESULT injected = CDDrawTestHooks::Consume(DDrawCall::SetClipper);
    if (FAILED(injected))
        return injected;
    // The new reference is taken before the old one is dropped, so setting the same clipper again
    // cannot destroy it. Null detaches.
    if (clipper)
        clipper->AddRef();
    IDirectDrawClipper* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_clipper;
        m_clipper = clipper;
    }
    if (old)
        old->Release();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* desc)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_mutex);
    DescribeLocked(RECT{0, 0, m_width, m_height}, desc);
    return DD_OK;
}

QImage IDirectDrawSurface7::Snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (IsPrimary())
        return QImage();
    // The deep copy lets the image outlive the lock and the surface.
    return ViewLocked().copy();
}

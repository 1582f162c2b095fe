// A DirectDraw surface of the software layer. Offscreen-plain surfaces are
// memory with a pitch in the display format of their creation (QImage views
// for drawing); the primary surface has no memory of its own: a blit onto it
// lands in the registered windows it covers, limited by the attached
// clipper's window. Surfaces report themselves lost after the test hooks'
// loss (until restored) or display-mode change (for good).
// Thread-safe: one mutex per surface; a blit between two surfaces takes both
// together. Lock and GetDC keep the surface busy until Unlock or ReleaseDC.
#pragma once

#include <QImage>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/IUnknown.h"
#include "platform/ddraw/CDDrawTestHooks.h"
#include "platform/ddraw/CDeviceContext.h"
#include "platform/ddraw/DDrawTypes.h"

class IDirectDrawClipper;

class IDirectDrawSurface7 : public IUnknown {
public:
    // Layer side: a primary surface, or an offscreen surface of w x h in the
    // given mode (null when the size is out of range).
    static IDirectDrawSurface7* CreatePrimary(uint32_t caps, DDrawMode mode);
    static IDirectDrawSurface7* CreateOffscreen(uint32_t caps, int width, int height,
                                                DDrawMode mode);

    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, uint32_t flags, void* event);
    HRESULT Unlock(RECT* rect);
    // Stretches source's rectangle (whole surface for null) into this one's
    // (for the primary surface, screen coordinates), or fills with
    // DDBLT_COLORFILL and fx->dwFillColor in the surface's pixel format.
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, uint32_t flags,
                DDBLTFX* fx);
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);
    HRESULT IsLost();
    HRESULT Restore();
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);

    // Tests: a copy of the pixels as an image (null for the primary surface).
    QImage Snapshot();

private:
    IDirectDrawSurface7(uint32_t caps, int width, int height, DDrawMode mode);
    ~IDirectDrawSurface7() override;

    bool IsPrimary() const { return (m_caps & DDSCAPS_PRIMARYSURFACE) != 0; }
    HRESULT StatusLocked() const;  // lost, wrong mode or fine; m_mutex held
    QImage ViewLocked();           // m_mutex held
    QImage ViewLocked(const RECT& r);
    bool InsideLocked(const RECT& r) const;
    void DescribeLocked(const RECT& area, DDSURFACEDESC2* desc) const;
    HRESULT FillLocked(RECT* destRect, uint32_t value);
    HRESULT BltToScreen(const RECT& destRect, IDirectDrawSurface7& source, const RECT* sourceRect);

    mutable std::mutex m_mutex;
    const uint32_t m_caps;
    const int m_width;
    const int m_height;
    const DDrawMode m_mode;
    const uint64_t m_modeEpoch;
    uint64_t m_lossEpoch;
    int m_pitch = 0;
    std::vector<uint8_t> m_bits;
    bool m_locked = false;
    std::unique_ptr<QImage> m_dcTarget;
    std::unique_ptr<CDeviceContext> m_dc;
    IDirectDrawClipper* m_clipper = nullptr;
};

// The QImage format that holds a mode's pixels.
QImage::Format ImageFormatOf(DDrawMode mode);

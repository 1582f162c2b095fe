/*
 * Keeps the device state (back buffer, render target, bound texture and stream, render states) and
 * carries out drawing in software on surface memory. ApplyParameters must succeed before there is
 * anything to draw on; it runs at creation and again on Reset. Fills write pixels directly,
 * StretchRect goes to CStretchBlitter, and primitives, like the D3DX objects, paint through
 * PaintOnTarget. DoPresent finally gives the back buffer to a window. Calls that touch this state
 * take the core's recursive lock, since several of them call one another while holding it.
 */
#include "platform/d3d9/IDirect3DDevice9.h"

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/CPresentTarget.h"
#include "platform/d3d9/CStretchBlitter.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DSwapChain9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

#include <cmath>
#include <cstring>

using Guard = std::lock_guard<std::recursive_mutex>;

// The core is a shared object of its own: surfaces are made with it and later compared against it
// to tell whether they belong to this device.
IDirect3DDevice9::IDirect3DDevice9(bool ex) : m_core(std::make_shared<CDeviceCore>(ex)) {}

IDirect3DDevice9::~IDirect3DDevice9()
{
    // After ApplyParameters the render target and the back buffer are the same surface held by two
    // references, so both must be released.
    SafeRelease(m_renderTarget);
    SafeRelease(m_backBuffer);
    SafeRelease(m_texture);
    SafeRelease(m_stream);
}

// Fills defaults into the caller's structure, then makes the new back buffer before letting go of
// the old one. A failure on the way therefore leaves the device's stored parameters, surfaces and
// scene state as they were, though the caller's structure may already be changed.
HRESULT IDirect3DDevice9::ApplyParameters(D3DPRESENT_PARAMETERS* params)
{
    if (!params)
        return D3DERR_INVALIDCALL;
    Guard lock(m_core->Lock());
    if (!params->hDeviceWindow)
        params->hDeviceWindow = m_params.hDeviceWindow;
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0) {
        // A zero size means the window's client size, as for a windowed device.
        const QSize client = params->hDeviceWindow ? params->hDeviceWindow->ClientSize() : QSize();
        // Each side is filled in separately: width 0 and height 480 in a 1024x768 window give
        // 1024x480. The maximum matters because a default QSize is -1 by -1, which would turn into
        // a huge unsigned number.
        if (params->BackBufferWidth == 0)
            params->BackBufferWidth = static_cast<uint32_t>(std::max(client.width(), 0));
        if (params->BackBufferHeight == 0)
            params->BackBufferHeight = static_cast<uint32_t>(std::max(client.height(), 0));
    }
    if (params->BackBufferFormat == D3DFMT_UNKNOWN)
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    if (params->BackBufferFormat != D3DFMT_X8R8G8B8 && params->BackBufferFormat != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* back = IDirect3DSurface9::Make(m_core, params->BackBufferFormat, params->BackBufferWidth,
                                                      params->BackBufferHeight, D3DUSAGE_RENDERTARGET,
                                                      D3DRTYPE_SURFACE);
    // Make answers only null, so the cause is worked out here: an edge above the limit counts as
    // lack of video memory, the rest as a bad call.
    if (!back)
        return params->BackBufferWidth > kD3D9MaxSurfaceEdge || params->BackBufferHeight > kD3D9MaxSurfaceEdge
                   ? D3DERR_OUTOFVIDEOMEMORY
                   : D3DERR_INVALIDCALL;
    m_params = *params;
    SafeRelease(m_backBuffer);
    m_backBuffer = back;
    SafeRelease(m_renderTarget);
    // One surface now fills two roles, and each role needs its own reference, since
    // SetRenderTarget may drop one while the other lives on. A target set earlier by the program
    // is gone after this, and an open scene is closed.
    m_backBuffer->AddRef();
    m_renderTarget = m_backBuffer;
    m_inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::TestCooperativeLevel()
{
    Guard lock(m_core->Lock());
    switch (m_core->CurrentState()) {
    case CDeviceCore::State::Lost:
        // Reading the state and reporting the loss happen under one lock, so no other locked call
        // can slip in between.
        m_core->ReportLoss();
        return D3DERR_DEVICELOST;
    case CDeviceCore::State::NotReset:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

// Coarser than TestCooperativeLevel: a device waiting for its reset is reported as lost too. The
// window is ignored.
HRESULT IDirect3DDevice9::CheckDeviceState(CPresentTarget*)
{
    return m_core->CurrentState() == CDeviceCore::State::Ok ? D3D_OK : D3DERR_DEVICELOST;
}

HRESULT IDirect3DDevice9::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                        D3DFORMAT format, uint32_t, IDirect3DTexture9** texture, void*)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Both 0 and 1 are accepted and give a single level; 0 does not build a mip chain here.
    if (levels > 1)
        return D3DERR_INVALIDCALL;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::CreateTexture);
    if (FAILED(injected))
        return injected;
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    // The surface is handed to the texture without a release here, so the texture takes over this
    // reference.
    IDirect3DSurface9* level0 = IDirect3DSurface9::Make(m_core, format, width, height, usage, D3DRTYPE_TEXTURE);
    if (!level0)
        return width > kD3D9MaxSurfaceEdge || height > kD3D9MaxSurfaceEdge ? D3DERR_OUTOFVIDEOMEMORY
                                                                          : D3DERR_INVALIDCALL;
    *texture = new IDirect3DTexture9(level0);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t,
                                                      IDirect3DSurface9** surface, void*)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::CreateOffscreenPlainSurface);
    if (FAILED(injected))
        return injected;
    // A pixel size of 0 marks a format that cannot be used here, refused before a surface is made.
    if (IDirect3DSurface9::BytesPerPixel(format) == 0)
        return D3DERR_INVALIDCALL;
    *surface = IDirect3DSurface9::Make(m_core, format, width, height, 0, D3DRTYPE_SURFACE);
    if (!*surface)
        return width > kD3D9MaxSurfaceEdge || height > kD3D9MaxSurfaceEdge ? D3DERR_OUTOFVIDEOMEMORY
                                                                          : D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Only the length counts. The vertex format used for drawing comes from SetFVF, not from the
// arguments here.
HRESULT IDirect3DDevice9::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, uint32_t,
                                             IDirect3DVertexBuffer9** buffer, void*)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::CreateVertexBuffer);
    if (FAILED(injected))
        return injected;
    if (length == 0)
        return D3DERR_INVALIDCALL;
    *buffer = new IDirect3DVertexBuffer9(length);
    return D3D_OK;
}

// Writes the colour straight into the pixels, alpha included and without blending. A rectangle
// that is empty or reaches outside the surface is refused, not clipped; Clear clips its rectangles
// before it calls this.
HRESULT IDirect3DDevice9::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    Guard lock(m_core->Lock());
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::ColorFill);
    if (FAILED(injected))
        return injected;
    if (!surface || !surface->BelongsTo(m_core.get()) || !surface->IsRgb32())
        return D3DERR_INVALIDCALL;
    RECT r{0, 0, static_cast<int32_t>(surface->Width()), static_cast<int32_t>(surface->Height())};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            IsRectEmpty(*rect))
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // The pitch counts bytes, so the row is found on the byte pointer first; after the cast,
        // left and right count 32-bit pixels. A left edge of 10 starts 40 bytes into the row.
        auto* row = reinterpret_cast<uint32_t*>(surface->Bits() + static_cast<size_t>(y) * surface->Pitch());
        std::fill(row + r.left, row + r.right, color);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                      IDirect3DSurface9* destination, const RECT* destinationRect, uint32_t)
{
    Guard lock(m_core->Lock());
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::StretchRect);
    if (FAILED(injected))
        return injected;
    // Surfaces of another (older) device cannot be used on this one.
    if (!source || !destination || !source->BelongsTo(m_core.get()) || !destination->BelongsTo(m_core.get()))
        return D3DERR_INVALIDCALL;
    // A null rectangle stands for the whole surface, on either side. The filter argument is
    // ignored.
    const RECT whole{0, 0, static_cast<int32_t>(source->Width()), static_cast<int32_t>(source->Height())};
    const RECT target{0, 0, static_cast<int32_t>(destination->Width()), static_cast<int32_t>(destination->Height())};
    return CStretchBlitter::Stretch(*source, sourceRect ? *sourceRect : whole, *destination,
                                    destinationRect ? *destinationRect : target);
}

HRESULT IDirect3DDevice9::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface)
{
    Guard lock(m_core->Lock());
    if (!surface || index != 0)
        return D3DERR_INVALIDCALL;
    *surface = m_renderTarget;
    if (!m_renderTarget)
        return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and has to release it.
    m_renderTarget->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface)
{
    Guard lock(m_core->Lock());
    if (index != 0 || !surface || !surface->BelongsTo(m_core.get()) || !surface->IsRgb32() ||
        !(surface->Usage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped: setting the current target again
    // could otherwise destroy the surface in between. SetTexture and SetStreamSource keep the same
    // order.
    surface->AddRef();
    SafeRelease(m_renderTarget);
    m_renderTarget = surface;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene()
{
    Guard lock(m_core->Lock());
    // Scenes do not nest. The flag matters to DrawPrimitive, which refuses to draw outside a
    // scene; Clear and ColorFill do not look at it.
    if (m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene()
{
    Guard lock(m_core->Lock());
    if (!m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(uint32_t count, const RECT* rects, uint32_t flags, D3DCOLOR color, float, uint32_t)
{
    Guard lock(m_core->Lock());
    // Only the colour target can be cleared; a request for depth or stencil alone succeeds without
    // doing anything.
    if (!(flags & D3DCLEAR_TARGET) || !m_renderTarget)
        return D3D_OK;
    if (count == 0 || !rects)
        return ColorFill(m_renderTarget, nullptr, color);
    for (uint32_t i = 0; i < count; ++i) {
        RECT r = rects[i];
        // Clipping keeps ColorFill from refusing rectangles that hang over an edge: left -10,
        // right 50 becomes 0 to 50. One that lies wholly outside turns out empty and is skipped.
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min<int32_t>(r.right, static_cast<int32_t>(m_renderTarget->Width()));
        r.bottom = std::min<int32_t>(r.bottom, static_cast<int32_t>(m_renderTarget->Height()));
        if (!IsRectEmpty(r))
            ColorFill(m_renderTarget, &r, color);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(uint32_t stage, IDirect3DTexture9* texture)
{
    Guard lock(m_core->Lock());
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    // Null is allowed and unbinds the texture; DrawPrimitive then fails until another is set.
    if (texture)
        texture->AddRef();
    SafeRelease(m_texture);
    m_texture = texture;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                          uint32_t stride)
{
    Guard lock(m_core->Lock());
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    if (buffer)
        buffer->AddRef();
    SafeRelease(m_stream);
    m_stream = buffer;
    // Offset and stride are in bytes and are stored unchecked; DrawPrimitive tests them against
    // the buffer when it reads.
    m_streamOffset = offset;
    m_streamStride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(uint32_t fvf)
{
    Guard lock(m_core->Lock());
    m_fvf = fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    Guard lock(m_core->Lock());
    // Only what the renderer draws: a textured screen-space fan of
    // pre-transformed vertices, position first in each vertex.
    if (type != D3DPT_TRIANGLEFAN || !(m_fvf & D3DFVF_XYZRHW) || !m_stream || !m_texture || !m_renderTarget ||
        !m_inScene || m_streamStride < 8 || primitiveCount == 0)
        return D3DERR_INVALIDCALL;
    const auto& bytes = m_stream->Bytes();
    // A fan shares its first vertex and each neighbouring edge, so n triangles need n + 2
    // vertices: 2 triangles make a quad of 4.
    const size_t vertices = static_cast<size_t>(primitiveCount) + 2;
    const size_t first = m_streamOffset + static_cast<size_t>(startVertex) * m_streamStride;
    // Of the last vertex only x and y, 8 bytes, have to fit. Four vertices of stride 24 from
    // offset 0 need 3 * 24 + 8 = 80 bytes.
    if (first + (vertices - 1) * m_streamStride + 8 > bytes.size())
        return D3DERR_INVALIDCALL;
    // The fan is reduced to its bounding box and the whole texture is stretched over it; texture
    // coordinates in the vertices are not read, so rotated or partly mapped quads cannot be drawn
    // this way. With x from -0.5 to 639.5 the edges become 0 and 640, and the inclusive right
    // corner 639, for 640 pixels.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t v = 0; v < vertices; ++v) {
        float xy[2];
        // Copied out because offset and stride may leave the floats unaligned.
        std::memcpy(xy, bytes.data() + first + v * m_streamStride, sizeof(xy));
        minX = v == 0 ? xy[0] : std::min(minX, xy[0]);
        maxX = v == 0 ? xy[0] : std::max(maxX, xy[0]);
        minY = v == 0 ? xy[1] : std::min(minY, xy[1]);
        maxY = v == 0 ? xy[1] : std::max(maxY, xy[1]);
    }
    // Pixel centres sit half a pixel in: the -0.5 shift maps texels to pixels.
    const QRect area(QPoint(static_cast<int>(std::lround(minX + 0.5f)), static_cast<int>(std::lround(minY + 0.5f))),
                     QPoint(static_cast<int>(std::lround(maxX + 0.5f)) - 1,
                            static_cast<int>(std::lround(maxY + 0.5f)) - 1));
    IDirect3DSurface9* source = m_texture->Level0();
    // Blending needs both the render state and a format with alpha; the fourth byte of X8R8G8B8
    // carries no alpha.
    const bool blend = RenderState(D3DRS_ALPHABLENDENABLE) != 0 && source->Format() == D3DFMT_A8R8G8B8;
    QImage image = source->View();
    return PaintOnTarget([&](QPainter& painter) {
               painter.setCompositionMode(blend ? QPainter::CompositionMode_SourceOver
                                                : QPainter::CompositionMode_Source);
               painter.drawImage(area, image);
           })
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::SetRenderState(uint32_t state, uint32_t value)
{
    Guard lock(m_core->Lock());
    m_renderStates[state] = value;
    return D3D_OK;
}

uint32_t IDirect3DDevice9::RenderState(uint32_t state) const
{
    // A state that was never set reads as 0, so blending is off until the program turns it on.
    const auto it = m_renderStates.find(state);
    return it == m_renderStates.end() ? 0 : it->second;
}

// Accepted so that callers carry on, but without effect: scaling is left to QPainter.
HRESULT IDirect3DDevice9::SetSamplerState(uint32_t, uint32_t, uint32_t) { return D3D_OK; }

HRESULT IDirect3DDevice9::SetTextureStageState(uint32_t, uint32_t, uint32_t) { return D3D_OK; }

// Runs the callback with a painter on the render target while the device lock is held, and answers
// false without calling it when there is no target or no view of it. The local image has to share
// the surface's pixels for the drawing to outlast this call. The painter is declared after the
// image so that it is destroyed first, as Qt requires. The callback must not keep the painter.
bool IDirect3DDevice9::PaintOnTarget(const std::function<void(QPainter&)>& paint)
{
    Guard lock(m_core->Lock());
    if (!m_renderTarget)
        return false;
    QImage target = m_renderTarget->View();
    if (target.isNull())
        return false;
    QPainter painter(&target);
    paint(painter);
    return true;
}

HRESULT IDirect3DDevice9::DoPresent(const RECT* sourceRect, CPresentTarget* window)
{
    Guard lock(m_core->Lock());
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::Present);
    if (FAILED(injected))
        return injected;
    // Unlike TestCooperativeLevel, this gives one answer for both lost and not yet reset.
    if (m_core->CurrentState() != CDeviceCore::State::Ok)
        return D3DERR_DEVICELOST;
    // A window passed to the call takes precedence over the one from the parameters.
    CPresentTarget* target = window ? window : m_params.hDeviceWindow;
    if (!target || !m_backBuffer)
        return D3DERR_INVALIDCALL;
    const QRect area = sourceRect ? QRect(QPoint(sourceRect->left, sourceRect->top),
                                          QPoint(sourceRect->right - 1, sourceRect->bottom - 1))
                                  : QRect(0, 0, static_cast<int>(m_backBuffer->Width()),
                                          static_cast<int>(m_backBuffer->Height()));
    // A flip hands the whole back buffer over without copying it; the
    // renderer draws every pixel of the next frame anyway.
    const QRect whole(0, 0, static_cast<int>(m_backBuffer->Width()), static_cast<int>(m_backBuffer->Height()));
    // Evaluated left to right: Flip is tried only with the flip swap effect and the full area, and
    // when it answers false the frame still reaches the window through Show.
    if (m_params.SwapEffect != D3DSWAPEFFECT_FLIPEX || area != whole || !target->Flip(*m_backBuffer))
        target->Show(m_backBuffer->View(), area);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT*, CPresentTarget* window, const void*)
{
    // The destination rectangle and the dirty region are ignored.
    return DoPresent(sourceRect, window);
}

HRESULT IDirect3DDevice9::PresentEx(const RECT* sourceRect, const RECT*, CPresentTarget* window, const void*,
                                    uint32_t)
{
    if (!IsEx())
        return D3DERR_INVALIDCALL;
    return DoPresent(sourceRect, window);
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* params)
{
    Guard lock(m_core->Lock());
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::Reset);
    if (FAILED(injected))
        return injected;
    // Takes the lock a second time, which the recursive mutex allows. The core is marked as reset
    // only after success, so a failed attempt leaves the device in its former state and Reset can
    // be tried again.
    const HRESULT hr = ApplyParameters(params);
    if (SUCCEEDED(hr))
        m_core->MarkReset();
    return hr;
}

HRESULT IDirect3DDevice9::ResetEx(D3DPRESENT_PARAMETERS* params, void*)
{
    if (!IsEx())
        return D3DERR_INVALIDCALL;
    // The full-screen mode argument is ignored; beyond the check of the device kind this is a
    // plain Reset.
    return Reset(params);
}

HRESULT IDirect3DDevice9::GetSwapChain(uint32_t index, IDirect3DSwapChain9** chain)
{
    // There is a single chain, index 0. Each successful call makes a new object, so two calls do
    // not give the same pointer.
    if (!chain || index != 0)
        return D3DERR_INVALIDCALL;
    *chain = nullptr;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::GetSwapChain);
    if (FAILED(injected))
        return injected;
    *chain = new IDirect3DSwapChain9();
    return D3D_OK;
}

// A software Direct3D 9 / 9Ex device. Owns the back buffer (a 32-bit surface
// of the presentation size) and the pipeline state the renderer sets; draws
// into the current render target with QPainter on QImage views; Present and
// PresentEx copy the back buffer to the device window, a CPresentTarget.
// Every call holds the device's one recursive lock for its duration, so the
// device is safe from any number of threads (as a multithreaded device).
// The loss state follows CD3D9TestHooks::LoseDevices: TestCooperativeLevel
// reports lost once, then not-reset until Reset or ResetEx.
#pragma once

#include "platform/d3d9/CDeviceCore.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/IUnknown.h"

#include <QPainter>

#include <functional>
#include <map>
#include <memory>

class IDirect3DSurface9;
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;
class IDirect3DSwapChain9;

class IDirect3DDevice9 : public IUnknown {
public:
    HRESULT TestCooperativeLevel();
    HRESULT CheckDeviceState(CPresentTarget* window);

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                          uint32_t pool, IDirect3DTexture9** texture, void* sharedHandle);
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t pool,
                                        IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               IDirect3DVertexBuffer9** buffer, void* sharedHandle);

    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color);
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destinationRect, uint32_t filter);

    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface);
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil);

    HRESULT SetTexture(uint32_t stage, IDirect3DTexture9* texture);
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride);
    HRESULT SetFVF(uint32_t fvf);
    HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    HRESULT SetRenderState(uint32_t state, uint32_t value);
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);

    HRESULT Present(const RECT* sourceRect, const RECT* destRect, CPresentTarget* window, const void* dirtyRegion);
    HRESULT PresentEx(const RECT* sourceRect, const RECT* destRect, CPresentTarget* window, const void* dirtyRegion,
                      uint32_t flags);
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* params, void* fullscreenMode);
    HRESULT GetSwapChain(uint32_t index, IDirect3DSwapChain9** chain);

    // Layer side.
    explicit IDirect3DDevice9(bool ex);
    bool IsEx() const { return m_core->IsEx(); }
    const std::shared_ptr<CDeviceCore>& Core() const { return m_core; }
    // Creates the back buffer for params; used by creation and reset.
    HRESULT ApplyParameters(D3DPRESENT_PARAMETERS* params);
    // Runs paint on a painter over the current render target, under the
    // device lock. False when there is no drawable target.
    bool PaintOnTarget(const std::function<void(QPainter&)>& paint);
    uint32_t RenderState(uint32_t state) const;

private:
    ~IDirect3DDevice9() override;
    HRESULT DoPresent(const RECT* sourceRect, CPresentTarget* window);

    std::shared_ptr<CDeviceCore> m_core;
    D3DPRESENT_PARAMETERS m_params;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DSurface9* m_renderTarget = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DVertexBuffer9* m_stream = nullptr;
    uint32_t m_streamOffset = 0;
    uint32_t m_streamStride = 0;
    uint32_t m_fvf = 0;
    bool m_inScene = false;
    std::map<uint32_t, uint32_t> m_renderStates;
};

// A one-level texture of the software device: owns its level-0 surface, which
// the renderer draws into (render targets) and samples when it draws the
// screen quad or a sprite. Created by IDirect3DDevice9::CreateTexture.
#pragma once

#include "platform/d3d9/IDirect3DSurface9.h"

class IDirect3DTexture9 : public IUnknown {
public:
    // Level 0 only; the caller gets its own reference.
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface);
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc);

    // Layer side: takes over the given surface reference.
    explicit IDirect3DTexture9(IDirect3DSurface9* level0) : m_level0(level0) {}
    IDirect3DSurface9* Level0() const { return m_level0; }

private:
    ~IDirect3DTexture9() override { SafeRelease(m_level0); }

    IDirect3DSurface9* m_level0;
};

// The D3DX sprite of the software layer: draws a texture rectangle at a
// position on the device's current render target, blended by its alpha when
// begun with D3DXSPRITE_ALPHABLEND. Holds a reference to its device. Calls
// run under the device lock; each draw is logged for tests.
#pragma once

#include "platform/d3d9/CD3DXObject.h"

class IDirect3DTexture9;

class ID3DXSprite : public CD3DXObject {
public:
    HRESULT Begin(uint32_t flags);
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color);
    HRESULT End() { return EndBatch(); }

    explicit ID3DXSprite(IDirect3DDevice9* device) : CD3DXObject(device) {}

private:
    ~ID3DXSprite() override = default;

    uint32_t m_flags = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

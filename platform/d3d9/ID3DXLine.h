// The D3DX line of the software layer: draws a polyline of one-pixel (or
// wider) aliased segments on the device's current render target. Holds a
// reference to its device; each draw is logged for tests.
#pragma once

#include "platform/d3d9/CD3DXObject.h"

class ID3DXLine : public CD3DXObject {
public:
    HRESULT SetWidth(float width);
    HRESULT Begin() { return BeginBatch(); }
    HRESULT Draw(const D3DXVECTOR2* points, uint32_t count, D3DCOLOR color);
    HRESULT End() { return EndBatch(); }

    explicit ID3DXLine(IDirect3DDevice9* device) : CD3DXObject(device) {}

private:
    ~ID3DXLine() override = default;

    float m_width = 1.f;
};

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);

// A vertex buffer of the software device: plain bytes that Lock hands out and
// DrawPrimitive reads. Created by IDirect3DDevice9::CreateVertexBuffer.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/IUnknown.h"

#include <vector>

class IDirect3DVertexBuffer9 : public IUnknown {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT Unlock();

    explicit IDirect3DVertexBuffer9(uint32_t length) : m_bytes(length, 0) {}
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    ~IDirect3DVertexBuffer9() override = default;

    std::vector<uint8_t> m_bytes;
};

/*
 * Hands out pointers straight into the buffer's bytes and keeps no lock state.
 */
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

HRESULT IDirect3DVertexBuffer9::Lock(uint32_t offset, uint32_t size, void** data, uint32_t)
{
    // Comparing size with the bytes left avoids the 32-bit wraparound of offset + size.
    if (!data || offset > m_bytes.size() || size > m_bytes.size() - offset)
        return D3DERR_INVALIDCALL;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock() { return D3D_OK; }

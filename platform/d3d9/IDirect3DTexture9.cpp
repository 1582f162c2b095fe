/*
 * Answers level-0 requests from the texture's single surface; GetLevelDesc goes through the
 * surface's GetDesc, so a failure injected there shows up here too.
 */
#include "platform/d3d9/IDirect3DTexture9.h"

#include "platform/d3d9/CD3D9TestHooks.h"

HRESULT IDirect3DTexture9::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface)
{
    if (!surface || level != 0)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::GetSurfaceLevel);
    if (FAILED(injected))
        return injected;
    // This reference belongs to the caller, who must release it.
    m_level0->AddRef();
    *surface = m_level0;
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc)
{
    if (level != 0)
        return D3DERR_INVALIDCALL;
    return m_level0->GetDesc(desc);
}

/*
 * Keeps a counted reference to the device for a helper's whole life, and one flag that stops draw
 * batches from nesting or ending unopened.
 */
#include "platform/d3d9/CD3DXObject.h"

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"

CD3DXObject::CD3DXObject(IDirect3DDevice9* device) : m_device(device) { m_device->AddRef(); }

CD3DXObject::~CD3DXObject() { m_device->Release(); }

HRESULT CD3DXObject::BeginBatch()
{
    if (m_begun)
        return D3DERR_INVALIDCALL;
    m_begun = true;
    return D3D_OK;
}

HRESULT CD3DXObject::EndBatch()
{
    if (!m_begun)
        return D3DERR_INVALIDCALL;
    m_begun = false;
    return D3D_OK;
}

HRESULT CD3DXObject::OnLostDevice()
{
    // A loss drops an open batch, so BeginBatch works again without a matching EndBatch.
    m_begun = false;
    return D3D_OK;
}

HRESULT D3DXCreateCheck(IDirect3DDevice9* device, void** out, int call)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device)
        return D3DERR_INVALIDCALL;
    return CD3D9TestHooks::Consume(static_cast<D3D9Call>(call));
}

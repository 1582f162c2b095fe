// Common part of the D3DX helpers (sprite, line, font): a reference to the
// device they draw on, and the begin/end bracket of a batch of draws.
// Callers use one helper from one thread at a time, as with D3DX itself.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/IUnknown.h"

class IDirect3DDevice9;

class CD3DXObject : public IUnknown {
public:
    HRESULT OnLostDevice();
    HRESULT OnResetDevice() { return D3D_OK; }
    IDirect3DDevice9* Device() const { return m_device; }

protected:
    explicit CD3DXObject(IDirect3DDevice9* device);
    ~CD3DXObject() override;
    HRESULT BeginBatch();
    HRESULT EndBatch();
    bool InBatch() const { return m_begun; }

    IDirect3DDevice9* const m_device;

private:
    bool m_begun = false;
};

// Shared front of the D3DXCreate functions: checks the arguments and the
// injected failure of this kind; S_OK means go on and create.
HRESULT D3DXCreateCheck(IDirect3DDevice9* device, void** out, int call);

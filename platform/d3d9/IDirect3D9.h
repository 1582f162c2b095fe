// The Direct3D object of the software layer: answers the adapter's
// capabilities and display mode and creates devices. Made by Direct3DCreate9
// or, where the 9Ex interface is available, Direct3DCreate9Ex; an object from
// the latter also creates devices with CreateDeviceEx. Thread-safe (no state
// beyond its kind).
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/IUnknown.h"

class IDirect3DDevice9;

class IDirect3D9 : public IUnknown {
public:
    HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS9* caps);
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode);
    HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, CPresentTarget* focusWindow, uint32_t behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device);
    // 9Ex objects only.
    HRESULT CreateDeviceEx(uint32_t adapter, uint32_t deviceType, CPresentTarget* focusWindow,
                           uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* params, void* fullscreenMode,
                           IDirect3DDevice9** device);

    bool IsEx() const { return m_ex; }
    explicit IDirect3D9(bool ex) : m_ex(ex) {}

private:
    ~IDirect3D9() override = default;
    HRESULT MakeDevice(bool ex, uint32_t adapter, CPresentTarget* focusWindow, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** device);

    const bool m_ex;
};

// Null when Direct3D is not available.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);
// D3DERR_NOTAVAILABLE when the 9Ex interface is not available.
HRESULT Direct3DCreate9Ex(uint32_t sdkVersion, IDirect3D9** object);

/*
 * Answers adapter queries with fixed values and creates devices, with no real adapter behind it.
 * The creation functions fix whether the object is of the 9Ex kind, and both device calls meet in
 * MakeDevice. Each entry point asks CD3D9TestHooks for an injected failure after its first checks,
 * so tests can make a chosen call fail.
 */
#include "platform/d3d9/IDirect3D9.h"

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"

namespace {
// The software adapter's desktop mode.
constexpr uint32_t kModeWidth = 1920;
constexpr uint32_t kModeHeight = 1080;
}  // namespace

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion)
{
    // The tests run left to right, so the injected result is asked for only when the version
    // matches and Direct3D is available. An injected failure shows up as null, as there is no
    // result code to carry it.
    if (sdkVersion != D3D_SDK_VERSION || !CD3D9TestHooks::Direct3DAvailable() ||
        FAILED(CD3D9TestHooks::Consume(D3D9Call::CreateDirect3D)))
        return nullptr;
    return new IDirect3D9(false);
}

HRESULT Direct3DCreate9Ex(uint32_t sdkVersion, IDirect3D9** object)
{
    if (!object)
        return D3DERR_INVALIDCALL;
    *object = nullptr;
    // A wrong version gets the same answer as a missing interface.
    if (sdkVersion != D3D_SDK_VERSION || !CD3D9TestHooks::Direct3DAvailable() || !CD3D9TestHooks::ExAvailable())
        return D3DERR_NOTAVAILABLE;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::CreateDirect3D);
    if (FAILED(injected))
        return injected;
    *object = new IDirect3D9(true);
    return D3D_OK;
}

HRESULT IDirect3D9::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS9* caps)
{
    if (!caps || adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::GetDeviceCaps);
    if (FAILED(injected))
        return injected;
    // Only these four fields are written; the rest of the caller's structure keeps its contents.
    caps->DeviceType = deviceType;
    caps->AdapterOrdinal = adapter;
    caps->MaxTextureWidth = kD3D9MaxSurfaceEdge;
    caps->MaxTextureHeight = kD3D9MaxSurfaceEdge;
    return D3D_OK;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode)
{
    if (!mode || adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::GetAdapterDisplayMode);
    if (FAILED(injected))
        return injected;
    mode->Width = kModeWidth;
    mode->Height = kModeHeight;
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT IDirect3D9::CreateDevice(uint32_t adapter, uint32_t, CPresentTarget* focusWindow, uint32_t,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    // The device is a plain one even when this object is of the 9Ex kind; only CreateDeviceEx
    // passes true.
    return MakeDevice(false, adapter, focusWindow, params, device);
}

HRESULT IDirect3D9::CreateDeviceEx(uint32_t adapter, uint32_t, CPresentTarget* focusWindow, uint32_t,
                                   D3DPRESENT_PARAMETERS* params, void*, IDirect3DDevice9** device)
{
    if (!m_ex)
        return D3DERR_INVALIDCALL;
    return MakeDevice(true, adapter, focusWindow, params, device);
}

HRESULT IDirect3D9::MakeDevice(bool ex, uint32_t adapter, CPresentTarget* focusWindow,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!params || adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::CreateDevice);
    if (FAILED(injected))
        return injected;
    // The choice is written into the caller's structure, so the caller sees which window was
    // taken. Without either window creation fails.
    if (!params->hDeviceWindow)
        params->hDeviceWindow = focusWindow;
    if (!params->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DDevice9(ex);
    // The constructor makes no back buffer; this step does, and it may also fill in size and
    // format in params.
    const HRESULT hr = made->ApplyParameters(params);
    if (FAILED(hr)) {
        // Gives up the half-made device; the caller's pointer is still null from above.
        made->Release();
        return hr;
    }
    *device = made;
    return D3D_OK;
}

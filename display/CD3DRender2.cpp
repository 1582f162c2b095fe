// Device, render thread, device loss and window size of the tile renderer.
#include "display/CD3DRender2.h"

#include "display/CRenderThread.h"
#include "display/CSwsBoundScaler.h"
#include "display/IDisplayOwner.h"
#include "platform/core/DebugSink.h"
#include "platform/core/WinTime.h"
#include "platform/d3d9/CPresentTarget.h"
#include "platform/d3d9/ID3DXLine.h"
#include "platform/d3d9/ID3DXSprite.h"
#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DSwapChain9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"
#include "platform/core/CAutoLock.h"

#include <cstring>

#define TRACE(...) platform::DebugPrintf(2048, __VA_ARGS__)

namespace {

// The order of the fields in QuadVertex has to follow these flags: pre-transformed position with
// rhw, then the diffuse colour, then one pair of texture coordinates.
constexpr uint32_t kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
// Four position floats, one 32-bit colour and two texture floats give 16 + 4 + 8 = 28 bytes. The
// stride goes to SetStreamSource, so it has to change together with QuadVertex and kQuadFvf.
constexpr uint32_t kQuadStride = 28;
constexpr uint32_t kRenderSleepMs = 30;
constexpr uint32_t kStopWaitMs = 3000;
// Exclusive limit for either edge: SetWindowSize accepts 5119 and ignores 5120.
constexpr uint32_t kMaxWindowEdge = 5120;
// The back buffer when neither the caller nor the screen gives a size.
constexpr uint32_t kDefaultScreenWidth = 1920;
constexpr uint32_t kDefaultScreenHeight = 1080;

struct QuadVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(QuadVertex) == kQuadStride);

// Maps a tile count to the layout number that Start uses when the caller does not keep the current
// one. The first upper bound that fits wins: 12 tiles give 4, 13 give 7, and 36 or more give 15.
int DefaultLayoutFor(uint32_t tiles)
{
    if (tiles <= 3)
        return 0;
    if (tiles <= 7)
        return 1;
    if (tiles <= 12)
        return 4;
    if (tiles <= 14)
        return 7;
    if (tiles <= 35)
        return 8;
    return 15;
}

}  // namespace

CD3DRender2::CD3DRender2() = default;

// The render thread's function captures this object, so the full release, which also stops that
// thread, has to finish before the members go away.
CD3DRender2::~CD3DRender2()
{
    ReleaseResources(0);
    TRACE("D3DRender2 Destroyed!!!!!\n");
}

// Takes the renderer lock before it looks at m_tiles, because Start and ReleaseResources replace
// the array under that lock. Callers such as HandleDeviceLost go on to methods that take m_lock
// again on the same thread, so the lock has to be recursive.
void CD3DRender2::Lock(bool withTiles)
{
    m_lock.Lock();
    if (withTiles && m_tiles)
        for (uint32_t i = 0; i < m_tileCount; ++i)
            m_tiles[i].lock.Lock();
}

// Lets go in the reverse order of Lock. Pass the same withTiles value as to Lock, and do not
// replace the tile array or its count in between, or the tile locks would no longer pair up.
void CD3DRender2::Unlock(bool withTiles)
{
    if (withTiles && m_tiles)
        for (uint32_t i = m_tileCount; i-- > 0;)
            m_tiles[i].lock.Unlock();
    m_lock.Unlock();
}

// Without an owner the code is dropped; callers still learn of a failed start from the 0 that
// Start returns.
void CD3DRender2::PostError(int32_t code)
{
    if (m_owner)
        m_owner->PostError(code);
}

void CD3DRender2::PostNotify(int32_t code, int32_t tile, int32_t layout)
{
    if (!m_owner)
        return;
    DisplayNotify record;
    record.window = m_owner->NotifyWindow();
    record.code = code;
    record.tile = tile;
    record.layout = layout;
    m_owner->PostNotify(record);
}

// Only raises an atomic flag, so it needs no lock. RenderCycle takes the flag and does the drawing
// on its own turn.
void CD3DRender2::MarkOsdDirty() { m_osdDirty = 1; }

// Tries the 9Ex object first if the setting asks for it, and falls back to plain Direct3D 9. The
// m_bExtMode value set here later decides the swap effect, the way of presenting, and how a resize
// or a lost device is handled. Call it only while m_pd3d is null, since the pointer is overwritten
// without a release.
HRESULT CD3DRender2::CreateDirect3D()
{
    HRESULT result = E_FAIL;
    m_bExtMode = 0;
    if (m_preferExMode) {
        IDirect3D9* object = nullptr;
        const HRESULT hr = Direct3DCreate9Ex(D3D_SDK_VERSION, &object);
        if (SUCCEEDED(hr) && object) {
            m_pd3d = object;
            m_bExtMode = 1;
            result = hr;
        }
    }
    if (!m_bExtMode) {
        m_pd3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (m_pd3d)
            result = S_OK;
    }
    return result;
}

// Builds the device first, then the tiles, then the layout, and starts the render thread last, so
// that on a first start no cycle runs before all of these exist. Returns 1, or 0 after posting an
// error code. A later start keeps a render thread that already exists.
int CD3DRender2::Start(CPresentTarget* window, uint32_t tileCount, uint32_t backBufferWidth,
                       uint32_t backBufferHeight, int keepLayout)
{
    ReleaseResources(1);
    // Tile stretches go through swscale when the engine has bound it.
    CSwsBoundScaler::InstallIfBound();
    // One missing dimension replaces both: 800 x 0 becomes 1920 x 1080, not 800 x 1080.
    if (backBufferWidth == 0 || backBufferHeight == 0) {
        backBufferWidth = kDefaultScreenWidth;
        backBufferHeight = kDefaultScreenHeight;
    }
    const QSize client = window ? window->ClientSize() : QSize();
    {
        CAutoLock lock(m_lock);
        m_clientRect = RECT{0, 0, client.width(), client.height()};
    }
    if (!keepLayout)
        m_layout = DefaultLayoutFor(tileCount);
    // A device-only release keeps m_pd3d, so a restart uses the same object and the same mode. A
    // changed Ex setting therefore takes effect only once the object has been released and is
    // created again.
    if (!m_pd3d && FAILED(CreateDirect3D())) {
        PostError(kErrorDirect3D);
        return 0;
    }
    if (!InitD3DDevices(window, backBufferWidth, backBufferHeight, 0)) {
        PostError(kErrorDeviceCreate);
        ReleaseResources(0);
        return 0;
    }
    {
        CAutoLock lock(m_lock);
        // A second start with another count must not leave a shorter array.
        if (m_tiles && m_tileCount != tileCount) {
            for (uint32_t i = 0; i < m_tileCount; ++i)
                SafeRelease(m_tiles[i].surface);
            m_tiles.reset();
        }
        // With an unchanged count the existing array is kept, and the state of its tiles survives
        // the restart.
        m_tileCount = tileCount;
        if (!m_tiles)
            m_tiles = std::make_unique<TileState[]>(tileCount);
    }
    m_window = window;
    m_initialised = 1;
    m_running = 1;
    ApplyLayout(m_layout);
    if (!m_renderThread && !m_manualLoop) {
        // m_running is tested after the sleep, so a stop that arrives during those 30 ms skips the
        // cycle.
        m_renderThread = std::make_unique<CRenderThread>([this] {
            Sleep(kRenderSleepMs);
            if (m_running)
                RenderCycle();
        });
        m_renderThread->Start();
    }
    return 1;
}

// Needs m_bExtMode to be settled already. Flip-model presentation requires at least two back
// buffers, hence 4 in Ex mode. Plain mode uses the copy effect with a single buffer, because only
// that effect lets Present take source and destination rectangles, which RenderCycle passes.
void CD3DRender2::FillPresentParameters(CPresentTarget* window, uint32_t width, uint32_t height)
{
    m_presentParams = D3DPRESENT_PARAMETERS();
    m_presentParams.BackBufferWidth = width;
    m_presentParams.BackBufferHeight = height;
    m_presentParams.BackBufferFormat = D3DFMT_UNKNOWN;
    m_presentParams.BackBufferCount = m_bExtMode ? 4 : 1;
    m_presentParams.SwapEffect = m_bExtMode ? D3DSWAPEFFECT_FLIPEX : D3DSWAPEFFECT_COPY;
    m_presentParams.hDeviceWindow = window;
    m_presentParams.Windowed = 1;
    m_presentParams.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
}

// Call it after the device exists: Direct3D replaces the D3DFMT_UNKNOWN in the present parameters
// with the real format while creating the device, and the texture takes its format from there. On
// failure, objects already made stay in the members; InitD3DDevices frees them through its fail
// path.
bool CD3DRender2::CreateCompositeTarget(uint32_t width, uint32_t height)
{
    HRESULT hr = m_pd3dDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, m_presentParams.BackBufferFormat,
                                             D3DPOOL_DEFAULT, &m_pCompositeTexture, nullptr);
    if (FAILED(hr)) {
        TRACE("CreateTexture Error: %d\n", hr);
        return false;
    }
    hr = m_pCompositeTexture->GetSurfaceLevel(0, &m_pCompositeSurface);
    if (FAILED(hr)) {
        TRACE("<InitD3DDevices> GetSurfaceLevel %d\r\n", hr);
        return false;
    }
    // A new render target has undefined contents, so it is filled before a cycle can show it.
    m_pd3dDevice->ColorFill(m_pCompositeSurface, nullptr, m_backgroundColour);
    return true;
}

// The format is fixed to one with alpha instead of following the back buffer, because this layer
// is blended over the composite.
bool CD3DRender2::CreateOsdTarget(uint32_t width, uint32_t height)
{
    HRESULT hr = m_pd3dDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                             D3DPOOL_DEFAULT, &m_pOsdTexture, nullptr);
    if (FAILED(hr)) {
        TRACE("<InitD3DDevices> CreateTexture hr = %d\r\n", hr);
        return false;
    }
    hr = m_pOsdTexture->GetSurfaceLevel(0, &m_pOsdSurface);
    if (FAILED(hr)) {
        TRACE("<InitD3DDevices> GetSurfaceLevel hr = %d\r\n", hr);
        return false;
    }
    // Zero is fully transparent, so the composite shows through until something is drawn on the
    // layer.
    m_pd3dDevice->ColorFill(m_pOsdSurface, nullptr, 0);
    return true;
}

// Fills the quad that stretches the composite texture over the whole back buffer. The corners run
// clockwise from the top left, so a triangle fan makes two triangles of them, 0-1-2 and 0-2-3.
HRESULT CD3DRender2::InitVertices(uint32_t width, uint32_t height)
{
    HRESULT hr = m_pd3dDevice->CreateVertexBuffer(4 * kQuadStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kQuadFvf,
                                                  D3DPOOL_DEFAULT, &m_pScreenQuad, nullptr);
    if (FAILED(hr))
        return hr;
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
    // make texels meet pixels one to one. A width of 1920 spans -0.5 to 1919.5; without the shift,
    // linear filtering would blur the picture.
    const float w = static_cast<float>(width) - 0.5f;
    const float h = static_cast<float>(height) - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.f, 1.f, 0xFFFFFFFFu, 0.f, 0.f},
                                {w, -0.5f, 0.f, 1.f, 0xFFFFFFFFu, 1.f, 0.f},
                                {w, h, 0.f, 1.f, 0xFFFFFFFFu, 1.f, 1.f},
                                {-0.5f, h, 0.f, 1.f, 0xFFFFFFFFu, 0.f, 1.f}};
    void* data = nullptr;
    hr = m_pScreenQuad->Lock(0, sizeof(quad), &data, 0);
    if (FAILED(hr))
        return hr;
    std::memcpy(data, quad, sizeof(quad));
    return m_pScreenQuad->Unlock();
}

// These states belong to the device and are gone with it, so InitD3DDevices sets them again for
// each device it creates.
void CD3DRender2::SetDeviceStates()
{
    IDirect3DDevice9* d = m_pd3dDevice;
    // Clamping keeps linear filtering at the border from mixing in texels of the opposite edge.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_DITHERENABLE, 1);
    d->SetRenderState(D3DRS_STENCILENABLE, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    // Texture colour is multiplied by the vertex colour. The quad's vertices are white, so the
    // composite keeps its colours.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// Creates the device and everything that depends on it, and returns 1 or 0. With reset at 0 it
// calls the created callback itself. With reset at 1 it refreshes the tiles instead and leaves
// that callback to the caller, as HandleDeviceLost and SetWindowSize do. Callers of the second
// kind already hold the renderer lock and all tile locks.
int CD3DRender2::InitD3DDevices(CPresentTarget* window, uint32_t width, uint32_t height, int reset)
{
    CAutoLock lock(m_lock);
    // Only the device objects go here, under the lock; after a failed first
    // start, Start releases the rest once the lock is left.
    auto fail = [&] {
        ReleaseResources(1);
        return 0;
    };
    // A failed query released the object; recovery creates it again.
    if (!m_pd3d && reset)
        CreateDirect3D();
    if (!m_pd3d) {
        TRACE("<InitD3DDevices> Error m_pd3d = NULL\n");
        return 0;
    }
    D3DCAPS9 caps;
    HRESULT hr = m_pd3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    if (FAILED(hr)) {
        SafeRelease(m_pd3d);
        TRACE("<InitD3DDevices> Failed GetDeviceCaps hr = %d\r\n", hr);
        return fail();
    }
    D3DDISPLAYMODE mode;
    hr = m_pd3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    if (FAILED(hr)) {
        SafeRelease(m_pd3d);
        TRACE("<InitD3DDevices> Failed GetAdapterDisplayMode hr = %d\r\n", hr);
        return fail();
    }
    FillPresentParameters(window, width, height);
    if (m_bExtMode) {
        // The multithreaded flag is needed because the render thread, the window thread and the
        // upload workers all call this device.
        hr = m_pd3d->CreateDeviceEx(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                    D3DCREATE_ENABLE_PRESENTSTATS | D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                        D3DCREATE_MULTITHREADED,
                                    &m_presentParams, nullptr, &m_pd3dDevice);
        TRACE("<InitD3DDevices> CreateDeviceEx hr = %d\r\n", hr);
        // A failed swap chain query is only traced; the device stays in use.
        if (SUCCEEDED(hr)) {
            const HRESULT chain = m_pd3dDevice->GetSwapChain(0, &m_pSwapChainEx);
            if (FAILED(chain))
                TRACE("<InitD3DDevices> Failed GetSwapChain hr = %d\r\n", chain);
        }
    } else {
        hr = m_pd3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &m_presentParams,
                                  &m_pd3dDevice);
    }
    if (FAILED(hr) || !m_pd3dDevice) {
        TRACE("CreateDevice Error: %d\n", hr);
        return fail();
    }
    if (!CreateCompositeTarget(width, height))
        return fail();
    hr = D3DXCreateSprite(m_pd3dDevice, &m_pSprite);
    if (FAILED(hr)) {
        TRACE("<InitD3DDevices> D3DXCreateSprite hr = %d\r\n", hr);
        return fail();
    }
    hr = D3DXCreateLine(m_pd3dDevice, &m_pLine);
    if (FAILED(hr)) {
        TRACE("<InitD3DDevices> D3DXCreateLine hr = %d\r\n", hr);
        return fail();
    }
    if (!CreateOsdTarget(width, height))
        return fail();
    hr = InitVertices(width, height);
    if (FAILED(hr)) {
        TRACE("<InitD3DDevices> InitVertices hr = %d\r\n", hr);
        return fail();
    }
    SetDeviceStates();
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.f, 0);
    // HandleDeviceLost reads this size to build the next device as large as the current one.
    m_szBackbufferSize = SIZE{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    D3DSURFACE_DESC description;
    m_pCompositeSurface->GetDesc(&description);
    if (!reset) {
        if (m_pOnDeviceCreated)
            m_pOnDeviceCreated(m_pd3dDevice, m_pSprite, &description, m_callbackUser);
    } else {
        // The user's objects follow this device from now on, so the final
        // release must tell it the device is gone.
        m_initialised = 1;
        // The new composite holds nothing but the background colour, so each tile is refreshed
        // into it.
        for (uint32_t i = 0; m_tiles && i < m_tileCount; ++i)
            RefreshTile(static_cast<int32_t>(i));
    }
    TRACE("<InitD3DDevices> Initialized\n");
    return 1;
}

// Leaves m_pd3d, the window and the tiles alone, so that a new device can be built from them. The
// surfaces go before the textures they belong to.
void CD3DRender2::ReleaseDeviceObjects()
{
    CAutoLock lock(m_lock);
    SafeRelease(m_pScreenQuad);
    SafeRelease(m_pCompositeSurface);
    SafeRelease(m_pCompositeTexture);
    SafeRelease(m_pOsdSurface);
    SafeRelease(m_pOsdTexture);
    SafeRelease(m_pSprite);
    SafeRelease(m_pLine);
    SafeRelease(m_pd3dDevice);
    SafeRelease(m_pSwapChainEx);
}

// Do not call it with the renderer lock held: a running cycle waits for that lock, and the wait
// here would never end. For the same reason the render thread itself must not call it. The first,
// limited wait exists so that a slow stop shows up in the trace.
void CD3DRender2::StopRenderThread()
{
    if (!m_renderThread)
        return;
    m_renderThread->Stop(kStopWaitMs);
    if (m_renderThread->HasThread()) {
        // A thread cannot be ended safely from outside; it never blocks for
        // long in this layer, so wait on.
        TRACE("[D3DRender2] render thread still running after %u ms; waiting\n", kStopWaitMs);
        m_renderThread->Stop(INFINITE);
    }
    m_renderThread.reset();
}

// With deviceOnly set, only the device objects go, and the thread, tiles, window and Direct3D
// object stay for a rebuild. With 0 everything goes, and the order matters: the thread is stopped
// before any lock is taken, and the tile array is freed only after its locks have been let go.
void CD3DRender2::ReleaseResources(int deviceOnly)
{
    if (!deviceOnly) {
        m_running = 0;
        StopRenderThread();
        Lock(true);
        const uint32_t count = m_tileCount;
        for (uint32_t i = 0; m_tiles && i < count; ++i)
            SafeRelease(m_tiles[i].surface);
        Unlock(true);
        CAutoLock lock(m_lock);
        m_tileCount = 0;
        m_tiles.reset();
    }
    ReleaseDeviceObjects();
    if (!deviceOnly) {
        SafeRelease(m_pd3d);
        m_window = nullptr;
        // Only a full release calls the destroyed callback from here; callers that rebuild the
        // device call it themselves. As m_initialised is cleared below, a second full release,
        // such as the one in the destructor, does not call it again.
        if (m_initialised && m_pOnDeviceDestroyed)
            m_pOnDeviceDestroyed(m_callbackUser);
    }
    m_initialised = 0;
}

// Under the renderer lock it draws the composite, lays the OSD texture over it and presents. A
// failed cooperative level, or a missing device or quad, leads to HandleDeviceLost instead.
void CD3DRender2::RenderCycle()
{
    // Stays S_OK when there is no device to ask. HandleDeviceLost tests the device pointer too, so
    // after a failed rebuild each further cycle tries again.
    HRESULT level = S_OK;
    {
        CAutoLock lock(m_lock);
        if (m_pd3dDevice && m_pScreenQuad) {
            level = m_pd3dDevice->TestCooperativeLevel();
            if (SUCCEEDED(level)) {
                if (SUCCEEDED(m_pd3dDevice->BeginScene())) {
                    m_pd3dDevice->SetTexture(0, m_pCompositeTexture);
                    m_pd3dDevice->SetStreamSource(0, m_pScreenQuad, 0, kQuadStride);
                    m_pd3dDevice->SetFVF(kQuadFvf);
                    m_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
                    // Cleared before the redraw so that an invalidation
                    // arriving meanwhile is not lost.
                    if (m_osdDirty.exchange(0) && !RedrawOsd())
                        m_osdDirty = 1;
                    if (m_pSprite && m_pOsdTexture) {
                        m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
                        const D3DXVECTOR3 position{0.f, 0.f, 0.f};
                        // The client rectangle is used as the source, so the OSD is drawn unscaled
                        // from the top left. In plain mode the texture can be larger than the
                        // window, and the rest of it is left out.
                        m_pSprite->Draw(m_pOsdTexture, &m_clientRect, nullptr, &position, 0xFFFFFFFFu);
                        m_pSprite->End();
                    }
                    m_pd3dDevice->EndScene();
                }
                // In Ex mode the whole back buffer is presented, so SetWindowSize keeps it at the
                // window's size. In plain mode the back buffer may be larger, and just the client
                // part is copied.
                if (m_bExtMode)
                    m_pd3dDevice->PresentEx(nullptr, nullptr, nullptr, nullptr, D3DPRESENT_FORCEIMMEDIATE);
                else
                    m_pd3dDevice->Present(&m_clientRect, &m_clientRect, nullptr, nullptr);
                return;
            }
        }
    }
    HandleDeviceLost(level);
}

// In plain mode recovery takes two stages. While the device is lost, the helpers and the user are
// only told to let go of their resources. Once the level becomes D3DERR_DEVICENOTRESET, the second
// branch replaces the whole device instead of resetting it.
void CD3DRender2::HandleDeviceLost(HRESULT result)
{
    // The tile locks keep uploads away from the tiles while the device under them is replaced.
    Lock(true);
    if (result == D3DERR_DEVICELOST) {
        if (m_pSprite)
            m_pSprite->OnLostDevice();
        if (m_pLine)
            m_pLine->OnLostDevice();
        if (m_pOnDeviceLost)
            m_pOnDeviceLost(m_callbackUser);
    } else if (!m_bExtMode || !m_pd3dDevice) {
        // A device-only release calls no user callback, and neither does InitD3DDevices with reset
        // at 1, so the destroyed and created calls are made here around the rebuild.
        ReleaseResources(1);
        if (m_pOnDeviceDestroyed)
            m_pOnDeviceDestroyed(m_callbackUser);
        InitD3DDevices(m_window, static_cast<uint32_t>(m_szBackbufferSize.cx),
                       static_cast<uint32_t>(m_szBackbufferSize.cy), 1);
        if (m_pd3dDevice && m_pOnDeviceCreated) {
            D3DSURFACE_DESC description;
            m_pCompositeSurface->GetDesc(&description);
            m_pOnDeviceCreated(m_pd3dDevice, m_pSprite, &description, m_callbackUser);
        }
    } else if (result == D3DERR_DEVICENOTRESET) {
        if (SUCCEEDED(m_pd3dDevice->ResetEx(&m_presentParams, nullptr))) {
            if (m_pSprite)
                m_pSprite->OnResetDevice();
            if (m_pLine)
                m_pLine->OnResetDevice();
        }
        if (m_pOnDeviceResetd) {
            D3DSURFACE_DESC description;
            if (m_pCompositeSurface)
                m_pCompositeSurface->GetDesc(&description);
            m_pOnDeviceResetd(m_pd3dDevice, m_pSprite, &description, m_callbackUser);
        }
    }
    // A rebuilt OSD texture starts out transparent, so the next cycle has to draw it again.
    MarkOsdDirty();
    Unlock(true);
}

// Fits the back buffer to a new client size: Ex mode resets the device in place, plain mode
// replaces it. Calls before Start or after a full release are ignored, as are a zero edge and an
// edge of 5120 or more.
void CD3DRender2::SetWindowSize(uint32_t width, uint32_t height)
{
    if (!m_running)
        return;
    if (width == 0 || height == 0 || width >= kMaxWindowEdge || height >= kMaxWindowEdge) {
        TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝1>> dwWidth: %d, dwHeight: %d\r\n", width, height);
        return;
    }
    // The same size needs no device work, so only the layout is applied again.
    if (static_cast<int32_t>(width) == RectWidth(m_clientRect) &&
        static_cast<int32_t>(height) == RectHeight(m_clientRect)) {
        ApplyLayout(m_layout);
        TRACE("Current Rect: %dx%d\n", RectWidth(m_clientRect), RectHeight(m_clientRect));
        TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝2>> dwWidth: %d, dwHeight: %d\r\n", width, height);
        return;
    }
    TRACE("SetWindowSize: %dx%d\n", width, height);
    bool failed = false;
    Lock(true);
    if (m_bExtMode) {
        TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝3>> m_bExtMode : TRUE \r\n");
        // Stays zero unless the reset succeeds, after which the new size is stored.
        m_szBackbufferSize = SIZE{0, 0};
        if (m_pd3dDevice) {
            HRESULT hr = m_pd3dDevice->CheckDeviceState(m_window);
            m_presentParams.BackBufferWidth = width;
            m_presentParams.BackBufferHeight = height;
            m_presentParams.hDeviceWindow = m_window;
            TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝4>> CheckDeviceState(), hr = 0x%X \r\n", hr);
            hr = m_pd3dDevice->ResetEx(&m_presentParams, nullptr);
            if (FAILED(hr)) {
                failed = true;
                PostError(kErrorResize);
                TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝6>> ResetEx() 실패, hr = 0x%X \r\n", hr);
            } else {
                // ResetEx, unlike a plain Reset, lets existing resources live on, so the targets
                // and the quad can be replaced after it. They have to be, because their dimensions
                // are still those of the old window.
                SafeRelease(m_pCompositeSurface);
                SafeRelease(m_pCompositeTexture);
                SafeRelease(m_pOsdSurface);
                SafeRelease(m_pOsdTexture);
                SafeRelease(m_pScreenQuad);
                CreateCompositeTarget(width, height);
                CreateOsdTarget(width, height);
                hr = InitVertices(width, height);
                m_szBackbufferSize = SIZE{static_cast<int32_t>(width), static_cast<int32_t>(height)};
                if (m_pSprite)
                    m_pSprite->OnResetDevice();
                if (m_pLine)
                    m_pLine->OnResetDevice();
                TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝5>> ResetEx(), hr = 0x%X \r\n", hr);
            }
        }
    } else {
        TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝7>> m_bExtMode : FALSE, m_szBackbufferSize = %dx%d \r\n",
              m_szBackbufferSize.cx, m_szBackbufferSize.cy);
        // In plain mode the back buffer only grows. From 1920 x 1080, a window of 800 x 1200 gives
        // 1920 x 1200, and the client rectangle selects the part that is shown.
        const uint32_t maxWidth = std::max(static_cast<uint32_t>(m_szBackbufferSize.cx), width);
        const uint32_t maxHeight = std::max(static_cast<uint32_t>(m_szBackbufferSize.cy), height);
        TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝8>> nMaxWidth: %d, nMaxHeight:%d, m_szBackbufferSize: %dx%d \r\n",
              maxWidth, maxHeight, m_szBackbufferSize.cx, m_szBackbufferSize.cy);
        ReleaseResources(1);
        TRACE("m_pOnDeviceDestroyed = %08x\n", m_pOnDeviceDestroyed ? 1u : 0u);
        // The user has to drop objects made on the old device before the new one is created and
        // announced.
        if (m_pOnDeviceDestroyed)
            m_pOnDeviceDestroyed(m_callbackUser);
        TRACE("InitD3DDevices %08x, %d, %d\n", m_window ? 1u : 0u, maxWidth, maxHeight);
        if (!InitD3DDevices(m_window, maxWidth, maxHeight, 1)) {
            failed = true;
            TRACE("[ D3DRender2::SetWindowSize() ] <<스텝11>> InitD3DDevices Failed \r\n");
        } else if (m_pd3dDevice && m_pOnDeviceCreated) {
            TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝9>> (m_pd3dDevice && m_pOnDeviceCreated) \r\n");
            D3DSURFACE_DESC description;
            const HRESULT hr = m_pCompositeSurface->GetDesc(&description);
            if (FAILED(hr)) {
                failed = true;
                TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝10>> GetDesc hr = %d\r\n", hr);
            }
            m_pOnDeviceCreated(m_pd3dDevice, m_pSprite, &description, m_callbackUser);
            m_szBackbufferSize = SIZE{static_cast<int32_t>(maxWidth), static_cast<int32_t>(maxHeight)};
        } else {
            failed = true;
            TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝10>> (m_pd3dDevice && m_pOnDeviceResetd) \r\n");
        }
    }
    Unlock(true);
    if (failed) {
        PostError(kErrorResize);
        CAutoLock lock(m_lock);  // the render thread presents the client rectangle
        // An empty rectangle never equals a valid request, so a later call with the same size gets
        // past the early return and tries the resize again.
        m_clientRect = RECT{};
    } else {
        {
            // Both sizes change under the lock, so a cycle does not draw and present with a
            // half-written rectangle.
            CAutoLock lock(m_lock);
            m_szWindow = SIZE{static_cast<int32_t>(width), static_cast<int32_t>(height)};
            m_clientRect = RECT{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        }
        ApplyLayout(m_layout);
    }
    TRACE("\r[ D3DRender2::SetWindowSize() ] <<스텝12>>  m_szWindow.cx: %d, m_szWindow.cy: %d \r\n", m_szWindow.cx,
          m_szWindow.cy);
}

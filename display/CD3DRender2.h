// The tile renderer: draws every video tile of the main view into one device
// that presents to the display window. It owns the device and its objects
// (composite texture that uploads stretch pictures into, OSD texture with
// alpha laid on top, screen quad, sprite, line), the tiles, and a render
// thread that looks every 30 ms, composes and presents when the composite or
// the OSD layer changed since the last present (nothing while the picture
// stands still), and recovers a lost device.
//
// Threads: the window thread (start, resize, layout, selection, stop), the
// render thread, and the channels' render workers (uploads, frame times).
// Locks, always in this order: the renderer lock, then tile locks in index
// order. Layout and the render thread take the renderer lock; device reset and
// re-creation take it with every tile lock; an upload takes only its tile's
// lock and relies on the device's own lock for device calls. Plain values
// that several threads touch are atomic.
#pragma once

#include "display/DisplayCallbacks.h"
#include "display/DisplayNotify.h"
#include "display/TileState.h"
#include "display/VideoPicture.h"
#include "platform/core/CLock.h"

#include <atomic>
#include <memory>

class CPresentTarget;
class CRenderThread;
class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DSwapChain9;
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;
class ID3DXLine;
class ID3DXSprite;
class IDisplayOwner;

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

class CD3DRender2 {
public:
    CD3DRender2();
    virtual ~CD3DRender2();
    CD3DRender2(const CD3DRender2&) = delete;
    CD3DRender2& operator=(const CD3DRender2&) = delete;

    // Setting: use Direct3D 9Ex where available (default). Off keeps plain 9.
    void SetExModeSetting(bool on) { m_preferExMode = on; }
    // Test seam: Start runs no thread; the test calls RenderCycle itself.
    void SetManualRenderLoop(bool on) { m_manualLoop = on; }

    int Start(CPresentTarget* window, uint32_t tileCount, uint32_t backBufferWidth, uint32_t backBufferHeight,
              int keepLayout);
    void ReleaseResources(int deviceOnly);
    void SetWindowSize(uint32_t width, uint32_t height);
    void Lock(bool withTiles);
    void Unlock(bool withTiles);

    void SetOwner(IDisplayOwner* owner) { m_owner = owner; }
    void SetCallbackUser(void* user) { m_callbackUser = user; }
    void SetDeviceCreatedCallback(DeviceCreatedCallback fn) { m_pOnDeviceCreated = fn; }
    void SetDeviceDestroyedCallback(DeviceEventCallback fn) { m_pOnDeviceDestroyed = fn; }
    void SetDeviceLostCallback(DeviceEventCallback fn) { m_pOnDeviceLost = fn; }
    void SetDeviceResetCallback(DeviceResetCallback fn) { m_pOnDeviceResetd = fn; }
    void SetOsdDrawCallback(OsdDrawCallback fn) { m_pOnOsdDraw = fn; }

    HRESULT CreateDirect3D();
    int InitD3DDevices(CPresentTarget* window, uint32_t width, uint32_t height, int reset);
    // One turn of the render thread without its 30 ms sleep.
    void RenderCycle();
    void HandleDeviceLost(HRESULT result);

    // Picture upload and OSD layer.
    int UploadFrame(const VideoPicture* picture);
    int UploadPackedFrame(const VideoPicture* picture);
    // 0, -1 for a refused picture, -12 when the YV12 surface cannot be
    // created or locked (the caller then converts pictures itself).
    int UploadPlanarFrame(const VideoPicture* picture);
    int RefreshTile(int32_t tile);
    void SetBrightnessContrast(int brightness, int contrast);
    void InvalidateOsd(int32_t tile);
    int RedrawOsd();

    // Layouts, selection and geometry.
    void ApplyLayout(int32_t layout);
    int GetLayout() const { return m_layout; }
    int GetLayoutTileCount() const;
    void GetLayoutGrid(int* columns, int* rows) const;
    int SelectTile(int32_t tile);
    int HitTestSelect(int32_t x, int32_t y);
    int TileAtPoint(int32_t x, int32_t y);
    int GetSelectedTile() const { return m_selectedTile; }
    void FlashTile(int32_t tile);
    int GetTileRect(int32_t tile, RECT* rect);
    int GetPictureRect(int32_t tile, RECT* rect);
    void SetKeepAspect(int32_t tile, int keep);
    int GetKeepAspect(int32_t tile) const;
    void SetZoomSource(int32_t tile, int on, const RECT* rect);
    int IsZoomOn(int32_t tile) const;
    void SetDragZoomMode(int32_t tile, int on);
    int GetDragZoomMode(int32_t tile) const;
    void ComputeAspectRect(int32_t tile);
    int GetPictureSize(int32_t tile, SIZE* size);
    void ClearTile(int32_t tile);
    void ResetTileFrameTime(int32_t tile);
    void SetTileFrameTimes(int32_t tile, LocalSeconds time1, FrameTime time2);
    LocalSeconds GetTileFrameTime(int32_t tile) const;
    FrameTime GetTileFrameTime2(int32_t tile) const;
    void DrawGrid(int forDisplay);

    // Observation (tests, the display window).
    bool IsExtMode() const { return m_bExtMode; }
    bool IsRunning() const { return m_running != 0; }
    bool IsOsdDirty() const { return m_osdDirty != 0; }
    // Changes made so far (pictures, fills, layouts, OSD invalidations), and
    // whether the window shows the first `changes` of them: a test waits
    // until a change it made is on the screen.
    uint64_t ChangeCount() const { return m_changes; }
    bool Shows(uint64_t changes) const { return m_presentedChanges >= changes; }
    uint32_t TileCount() const { return m_tileCount; }
    IDirect3DDevice9* Device() const { return m_pd3dDevice; }
    IDirect3DSurface9* CompositeSurface() const { return m_pCompositeSurface; }
    IDirect3DSurface9* OsdSurface() const { return m_pOsdSurface; }
    RECT ClientRect() const { return m_clientRect; }
    SIZE WindowSize() const { return m_szWindow; }
    SIZE BackbufferSize() const { return m_szBackbufferSize; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_presentParams; }
    int FlashingTile() const { return m_flashingTile; }
    // The corner rectangle and zoom source of a tile (zeros out of range).
    RECT CornerRect(int32_t tile);
    RECT ZoomSource(int32_t tile);

private:
    bool ValidTile(int32_t tile) const { return m_tiles && static_cast<uint32_t>(tile) < m_tileCount; }
    void FillPresentParameters(CPresentTarget* window, uint32_t width, uint32_t height);
    bool CreateCompositeTarget(uint32_t width, uint32_t height);
    bool CreateOsdTarget(uint32_t width, uint32_t height);
    HRESULT InitVertices(uint32_t width, uint32_t height);
    void SetDeviceStates();
    void ReleaseDeviceObjects();
    void StopRenderThread();
    void PostError(int32_t code);
    void PostNotify(int32_t code, int32_t tile, int32_t layout);
    void MarkOsdDirty();
    // The composite surface or the window changed: the next cycle presents.
    void MarkSceneDirty()
    {
        m_sceneDirty = 1;
        ++m_changes;
    }
    // The OSD layer may be drawn again (at most every 90 ms, or at once for
    // a tile whose picture time changed).
    bool OsdRedrawDue() const;
    // A picture of other frame times went into the tile: its OSD time is
    // drawn in the cycle that presents it.
    void NoteTileFrameTimes(TileState& tile, LocalSeconds time1, FrameTime time2);
    int UploadTile(const VideoPicture* picture, bool planar);
    // The zoom source of a tile from a picture's zoom fractions (x, y,
    // width, height of the picture), over the tile's picture rectangle.
    void ApplyPictureZoom(int32_t tile, const double zoom[4]);
    int StretchTile(TileState& tile, int32_t index, bool refresh);
    void ComputeCornerRect(TileState& tile);
    bool MapWindowToPicture(const TileState& tile, const RECT& frame, RECT& rect) const;
    void OutlineRect(const RECT& rect, int inset, bool closedShape, D3DCOLOR color);
    void DrawFlashing(int firstInset, int lastInset);

    IDisplayOwner* m_owner = nullptr;
    CPresentTarget* m_window = nullptr;
    std::atomic<int32_t> m_initialised{0};
    std::atomic<uint32_t> m_tileCount{0};
    CLock m_lock;
    std::unique_ptr<TileState[]> m_tiles;
    D3DPRESENT_PARAMETERS m_presentParams;
    IDirect3D9* m_pd3d = nullptr;
    IDirect3DDevice9* m_pd3dDevice = nullptr;
    IDirect3DSwapChain9* m_pSwapChainEx = nullptr;
    IDirect3DVertexBuffer9* m_pScreenQuad = nullptr;
    IDirect3DTexture9* m_pCompositeTexture = nullptr;
    IDirect3DSurface9* m_pCompositeSurface = nullptr;
    ID3DXSprite* m_pSprite = nullptr;
    SIZE m_szBackbufferSize;
    ID3DXLine* m_pLine = nullptr;
    IDirect3DTexture9* m_pOsdTexture = nullptr;
    IDirect3DSurface9* m_pOsdSurface = nullptr;
    std::atomic<int32_t> m_layout{1};
    RECT m_clientRect;
    SIZE m_szWindow;
    std::unique_ptr<CRenderThread> m_renderThread;
    std::atomic<int32_t> m_running{0};
    std::atomic<int32_t> m_selectedTile{0};
    std::atomic<int32_t> m_flashingTile{-1};
    std::atomic<int32_t> m_flashCounter{0};
    D3DCOLOR m_gridColour = 0xFF000000u;
    D3DCOLOR m_selectionColour = 0xFF0892EDu;
    D3DCOLOR m_backgroundColour = 0xFF1F1F1Fu;
    D3DCOLOR m_emptyCellColour = 0xFF1F1F1Fu;
    void* m_callbackUser = nullptr;
    DeviceCreatedCallback m_pOnDeviceCreated = nullptr;
    DeviceEventCallback m_pOnDeviceDestroyed = nullptr;
    DeviceEventCallback m_pOnDeviceLost = nullptr;
    DeviceResetCallback m_pOnDeviceResetd = nullptr;
    OsdDrawCallback m_pOnOsdDraw = nullptr;
    std::atomic<int32_t> m_osdDirty{0};
    std::atomic<int32_t> m_sceneDirty{1};
    // Each mark raises its flag, then counts; the render thread reads the
    // count before it takes the flags, so what it then shows includes every
    // change counted up to that read.
    std::atomic<uint64_t> m_changes{0};
    std::atomic<uint64_t> m_presentedChanges{0};
    std::atomic<uint32_t> m_lastOsdRedraw{0};
    // A tile's frame times changed since the OSD layer was last drawn.
    std::atomic<int32_t> m_osdTimesChanged{0};
    std::atomic<int32_t> m_bExtMode{0};
    float m_brightness = 0.f;
    float m_contrast = 0.f;
    bool m_preferExMode = true;
    bool m_manualLoop = false;
};

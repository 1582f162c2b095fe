// The tile window of the main view: a QWidget that holds the tile display
// (CDisplayLib) sized to fill it, draws every tile's OSD through one
// CCustomOsd panel per tile, refreshes the panels ten times a second from the
// channel each tile shows (the OSD layer is redrawn only when a panel's
// content changed), reports the shown picture's time to the viewer,
// turns the display's notifications into viewer calls, moves the selection
// with the arrow keys and keeps one zoom rectangle per tile. It is the
// channel pipeline's ITileDisplay. Owns the display, the 16 panels and the
// resource manager; the file groups and the viewer are the caller's.
//
// Threads: the widget, the tick and the notifications run on the GUI thread.
// The device callbacks and OnFrameRender run on the renderer's thread;
// OnFrameRender holds the resource manager's lock around all panels (each
// panel guards its texts). The ITileDisplay calls come from render workers:
// file groups are atomics, and the zoom rectangles sit under m_zoomLock so a
// reader sees the five values of one write.
#pragma once

#include "display/CDX3DResourceManager.h"
#include "ui/tiles/CDisplayLib.h"
#include "display/ITileGroups.h"
#include "display/ZoomRect.h"
#include "playback/ITileDisplay.h"
#include "playback/TileCount.h"

#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class CCustomOsd;
class CFileGroup;
class IViewerCore;

class CDisplay : public QWidget, public ITileDisplay, public ITileGroups {
public:
    static constexpr uint32_t kOsdTimer = 30000;
    static constexpr int kOsdPeriodMs = 100;

    explicit CDisplay(IViewerCore* owner);
    ~CDisplay() override;

    // The window's creation: panels, the display's callbacks, the OSD timer.
    // False when it has a window already.
    bool Create(QWidget* parent);
    bool HasWindow() const { return m_hasWindow; }
    bool CreateDisplayWindow(int32_t tileCount, const RECT* rect, int32_t layout);

    int SelectTile(int32_t tile);
    int GetSelectedTile() const;
    int GetSelectedChannel() const { return GetSelectedTile(); }
    void FlashTile(int32_t tile);
    void SetLayout(int32_t layout);
    int GetTilesPerLayout();
    void SetTileFileGroup(int32_t tile, CFileGroup* group);
    CFileGroup* GetTileFileGroup(int32_t tile) const override;
    int GetTileKeepAspect(int32_t tile) const;
    void GetZoomRect(double* x, double* y, double* w, double* h, int32_t* percent) const;
    void GetTileZoomRect(int32_t tile, double* x, double* y, double* w, double* h, int32_t* percent) const;
    // 0 and nothing stored while no tile is selected.
    int SetZoomRect(double x, double y, double w, double h, int32_t percent);
    void SetTileZoomRect(int32_t tile, double x, double y, double w, double h, int32_t percent);
    void StartOsdTimer();
    void StopOsdTimer();
    bool OsdTimerRunning() const { return m_osdTimerId != 0; }
    CDisplayLib* GetDisplayLib() { return &m_display; }
    IViewerCore* GetOwner() const { return m_owner; }
    LocalSeconds GetShownTime() const { return m_shownTime; }
    CCustomOsd* Panel(int32_t tile) const;
    DX3DUTIL::CDX3DResourceManager& Resources() { return m_resources; }

    // ITileDisplay, for the render workers.
    LocalSeconds GetTileFrameTime(int32_t tile) override;
    void GetTileZoomRect(int32_t tile, VideoPicture* picture) override;
    void SetTileText(int32_t tile, const char* text) override;
    TileRect GetTileRect(int32_t tile) override;
    void ClearTile(int32_t tile) override;
    void ResetTileFrameTime(int32_t tile) override;
    void SetKeepAspect(int32_t tile, int32_t on) override;
    int32_t RenderFrame(const VideoPicture& picture) override;

    // Window-procedure entries (also reached directly by tests).
    void OnTimer(uint32_t id);
    void OnDisplayNotify(const DisplayNotify& record);

    // The display's callbacks.
    virtual HRESULT OnDeviceCreated(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC* desc);
    virtual void OnDeviceDestroyed();
    virtual void OnDeviceLost();
    virtual void OnDeviceReset(IDirect3DDevice9* device, ID3DXSprite* sprite, const D3DSURFACE_DESC* desc);
    virtual void OnFrameRender(const OsdDrawContext* context);
    virtual int HandleHookMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Free hooks; nothing calls them.
    virtual std::string GetHostText() { return {}; }
    virtual int OnHostCommand(uintptr_t, intptr_t) { return 0; }
    virtual void OnControlEvent(int, int) {}
    virtual void OnFrameIdle(void*, double, float) {}

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool InRange(int32_t tile) { return tile >= 0 && tile < kTileCount; }
    void OnArrowKey(uint32_t key);
    void OnKeyUp(const DisplayNotify& record);
    void SendToParent(uint32_t message, uint32_t key, uint32_t keyData);
    void RefreshTileOsd(int32_t tile, bool* reported);
    static void ShowDateTime(CCustomOsd& panel, LocalSeconds shown);
    void ApplyZoom(int32_t tile, const ZoomRect& zoom);
    void RegisterResources();

    DX3DUTIL::CDX3DResourceManager m_resources;
    std::array<std::unique_ptr<CCustomOsd>, kTileCount> m_panels;
    CDisplayLib m_display;
    std::atomic<int32_t> m_tileCount{kTileCount};
    std::array<std::atomic<CFileGroup*>, kTileCount> m_groups{};
    IViewerCore* m_owner;
    std::atomic<LocalSeconds> m_shownTime{0};
    std::atomic<FrameTime> m_shownTime2{0};
    mutable std::mutex m_zoomLock;
    std::array<ZoomRect, kTileCount> m_zoom;
    int m_osdTimerId = 0;
    bool m_hasWindow = false;
};

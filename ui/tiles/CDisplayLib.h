// The tile display window: a QWidget that hosts one tile renderer, presents
// what it draws, turns Qt keyboard and mouse input into DisplayNotify records
// for its parent (window-message numbers and values kept), posts errors to the
// parent, and forwards the tile operations to the renderer.
//
// Threads: everything here runs on the GUI thread except RenderFrame, the
// frame-time calls and PostError/PostNotify, which the render workers and
// the render thread call; those touch only the renderer (its own locks) and
// post events (thread-safe). The present target hands frames across threads.
#pragma once

#include "display/CD3DRender2.h"
#include "display/IDisplayOwner.h"
#include "platform/d3d9/CPresentTarget.h"

#include <QWidget>

#include <atomic>
#include <memory>

class CDisplayLib : public QWidget, public IDisplayOwner {
public:
    using MessageHook = int (*)(CDisplayLib* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                void* user);
    using DoubleClickCallback = void (*)(int tile, void* user, int x, int y);

    CDisplayLib();
    ~CDisplayLib() override;

    // Creates the window 100 x 100 inside parent and starts the renderer.
    bool Create(uint32_t tileCount, uint32_t style, const RECT* rect, void* instance, QWidget* parent,
                uint32_t value);
    void Destroy();
    bool HasWindow() const { return m_hasWindow; }

    // IDisplayOwner
    void PostError(int32_t code) override;
    void PostNotify(const DisplayNotify& record) override;
    void* NotifyWindow() const override { return const_cast<CDisplayLib*>(this); }
    int32_t LastError() const { return m_lastError; }

    // Setting for the renderer created next: Direct3D 9Ex where available.
    void SetExModeSetting(bool on) { m_exMode = on; }
    void SetDeviceCreatedCallback(DeviceCreatedCallback fn);
    void SetDeviceDestroyedCallback(DeviceEventCallback fn);
    void SetDeviceLostCallback(DeviceEventCallback fn);
    void SetDeviceResetCallback(DeviceResetCallback fn);
    void SetOsdDrawCallback(OsdDrawCallback fn);
    void SetCallbackUser(void* user);
    void SetMessageHook(MessageHook hook) { m_hook = hook; }
    void SetDoubleClickCallback(DoubleClickCallback fn) { m_doubleClick = fn; }

    // Tile operations, forwarded to the renderer.
    void SetLayout(int32_t layout);
    int GetLayout() const;
    int GetLayoutTileCount() const;
    void GetLayoutGrid(int* columns, int* rows) const;
    int SelectTile(int32_t tile);
    int GetSelectedTile() const;
    void FlashTile(int32_t tile);
    int GetTileRect(int32_t tile, RECT* rect);
    int GetPictureRect(int32_t tile, RECT* rect);
    void SetKeepAspect(int32_t tile, int keep);
    int GetKeepAspect(int32_t tile) const;
    void SetZoomRect(int32_t tile, int on, const RECT* rect);
    void SetDragZoomMode(int32_t tile, int on);
    int GetPictureSize(int32_t tile, SIZE* size);
    int RefreshTile(int32_t tile);
    void ClearTile(int32_t tile);
    void ResetTileFrameTime(int32_t tile);
    void SetTileFrameTimes(int32_t tile, LocalSeconds time1, FrameTime time2);
    LocalSeconds GetTileFrameTime(int32_t tile) const;
    FrameTime GetTileFrameTime2(int32_t tile) const;
    void InvalidateOsd(int32_t tile);
    void SetBrightnessContrast(int brightness, int contrast);
    void GetBrightnessContrast(int* brightness, int* contrast) const;

    CD3DRender2* Renderer() const { return m_renderer.get(); }
    CPresentTarget& PresentTarget() { return m_present; }
    RECT DragRect() const { return m_dragRect; }

    friend int RenderFrame(const VideoPicture* picture, CDisplayLib* display);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int OnCreate();
    bool Hooked(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void Send(DisplayNotify record);
    // Sends code with the point relative to the tile's picture rectangle.
    RECT SendRelative(int32_t code, int32_t tile, intptr_t lParam);
    DisplayNotify Record(int32_t code) const;
    void OnKey(QKeyEvent* event, bool down);
    RECT PictureRectOf(int32_t tile);

    std::atomic<bool> m_hasWindow{false};
    void* m_instance = nullptr;
    std::atomic<uint32_t> m_tileCount{0};
    uint32_t m_value = 0;
    std::unique_ptr<CD3DRender2> m_renderer;
    CPresentTarget m_present;
    QObject* m_parentObject = nullptr;
    DeviceCreatedCallback m_onCreated = nullptr;
    DeviceEventCallback m_onDestroyed = nullptr;
    DeviceEventCallback m_onLost = nullptr;
    DeviceResetCallback m_onReset = nullptr;
    OsdDrawCallback m_onOsdDraw = nullptr;
    MessageHook m_hook = nullptr;
    DoubleClickCallback m_doubleClick = nullptr;
    void* m_callbackUser = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_buttonDown = false;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    RECT m_pressedRect;
    RECT m_dragRect;
    int32_t m_brightness = 0;
    int32_t m_contrast = 0;
    std::atomic<int32_t> m_lastError{0};
    bool m_exMode = true;
};

// The virtual-key code and key data of a key event, as WM_KEYDOWN/WM_KEYUP
// carry them.
void KeyMessageOf(const QKeyEvent& event, bool down, uint32_t* key, uint32_t* data);

// Draws one picture into its tile; see CD3DRender2::UploadFrame for results.
int RenderFrame(const VideoPicture* picture, CDisplayLib* display);

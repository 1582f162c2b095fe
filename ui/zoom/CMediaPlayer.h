// The digital-zoom panel's view: shows the selected tile's whole picture
// through an engine port of its own, with the tile's zoom rectangle drawn as a
// frame over it that the user drags. A drawing thread takes the newest picture
// from a one-picture queue every 300 ms. Owns the port, the queue (with its
// copies), the placeholder bitmap and the thread.
// Threads: render workers call PushPicture (the queue's own lock); the view's
// thread takes the copy under the queue lock and draws under m_renderLock; the
// user-interface thread does everything else, drawing and redrawing under
// m_renderLock. The queue lock and m_renderLock are never held together. The
// values the thread reads (state, preview tile, port) are atomics; the layout
// it asks for is posted to the user-interface thread.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>

#include "platform/core/CEvent.h"
#include "platform/core/CLock.h"
#include "platform/core/WinTypes.h"
#include "ui/tiles/CDDrawWindow.h"
#include "platform/core/CThreadLauncher.h"
#include "ui/zoom/CZoomPictureQueue.h"

class CDigitalZoomDlg;
class CMedia;
class IZoomViewer;
struct OsdRectItem;

constexpr uint32_t WM_ZOOMVIEW_REDRAW = 1124;  // WM_USER + 100, posted to itself

class CMediaPlayer : public CDDrawWindow, public CThreadLauncher {
public:
    static constexpr int kTemplateId = 239;
    static constexpr int kZoomSteps = 100;
    static constexpr int32_t kStateNothing = 0;
    static constexpr int32_t kStateWaiting = 1;
    static constexpr int32_t kStateDrawn = 2;

    // manual: StartPreview starts no thread; tests call RunTurn.
    explicit CMediaPlayer(bool manual = false);
    ~CMediaPlayer() override;

    // Keeps the viewer and the panel, loads the placeholder, becomes the
    // panel's child and makes the port with its frame item.
    bool CreateView(IZoomViewer* viewer, int templateId, CDigitalZoomDlg* panel);
    void StartPreview(int32_t tile);
    // Stops the drawing thread and gives the port back to the engine, before
    // the engine goes: the view converts and draws through it. Nothing is
    // drawn afterwards; a later StartPreview starts no thread.
    void ReleasePort();
    // Any thread; never waits for a draw.
    void PushPicture(const VideoPicture& picture, int32_t force);
    // Shows this picture at once (planar pictures with their own pixel
    // format). The record stays the caller's.
    void DrawNow(const VideoPicture* picture);
    void SetPictureSize(int32_t width, int32_t height);
    void LayoutView(const RECT& pictureRect, const RECT& area);
    void SetPreviewRect(double x, double y, double width, double height);
    void SetZoomPercent(int32_t percent);
    // The new zoom in percent (the current one when nothing changes).
    int32_t ZoomAt(int32_t x, int32_t y, int32_t delta);
    void ResetZoom();
    // The view lost its content: erase by state, then paint.
    void Invalidate();

    // One turn of the drawing thread after its rest: takes the waiting copy
    // and draws it. True when it drew.
    bool RunTurn();

    int32_t GetPercent() const { return m_percent; }
    void SetPercent(int32_t percent) { m_percent = percent; }
    void SetDragMode(int32_t on) { m_dragMode = on; }
    int32_t GetState() const { return m_state.load(); }
    int32_t GetPreviewTile() const { return m_previewTile.load(); }
    RECT GetPictureRect() const { return m_pictureRect; }
    bool IsDragging() const { return m_dragging != 0; }
    CMedia* Port() const { return m_port.load(); }
    OsdRectItem* FrameItem() const { return m_frameItem; }
    CZoomPictureQueue& Queue() { return m_queue; }

    // Entry i is 1 / sqrt(i + 1) to six significant digits: a square of that
    // side shows (i + 1) x 100 % of the picture area. Out of range: clamped.
    static double ZoomTable(int index);

protected:
    void Run() override;
    void WakeForStop() override;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Draws a picture whose first stride is above 0 (packed as it is, planar
    // converted to BGRA from pixelFormat) and asks for its layout.
    void DrawPicture(const VideoPicture& picture, int32_t pixelFormat);
    // The thread's layout request goes to the user-interface thread once per
    // size.
    void RequestPictureSize(int32_t width, int32_t height);
    void EraseBackground();
    void PaintPicture();
    void Redraw();
    void EndDrag();

    int32_t m_dragging = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    IZoomViewer* m_viewer = nullptr;
    CDigitalZoomDlg* m_panel = nullptr;
    std::atomic<int32_t> m_previewTile{-1};
    std::atomic<CMedia*> m_port{nullptr};
    RECT m_pictureRect{0, 0, 352, 288};
    std::atomic<int32_t> m_state{kStateNothing};
    QImage m_placeholder;
    QImage m_banner;
    CLock m_renderLock;
    CZoomPictureQueue m_queue;
    OsdRectItem* m_frameItem = nullptr;
    int32_t m_dragMode = 0;
    int32_t m_percent = 100;
    double m_zoomX = 0, m_zoomY = 0, m_zoomW = 1, m_zoomH = 1;

    const bool m_manual;
    CEvent m_wake{false, false};
    std::atomic<uint64_t> m_requestedSize{0};
};

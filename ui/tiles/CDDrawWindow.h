// A window that shows what DirectDraw blits into it: registers a window
// surface under a fresh handle, keeps the surface's screen rectangle in step
// with its own geometry, and paints the surface's front image. Blits arrive
// on any thread; the repaint is queued to the GUI thread.
// GUI thread only (the surface guards itself).
#pragma once

#include <QWidget>
#include <memory>

#include "platform/ddraw/CWindowSurface.h"

class CDDrawWindow : public QWidget {
public:
    explicit CDDrawWindow(QWidget* parent = nullptr);
    ~CDDrawWindow() override;

    HWND Handle() const { return m_handle; }
    CWindowSurface& Surface() { return *m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceSurface();

    std::shared_ptr<CWindowSurface> m_surface;
    HWND m_handle = nullptr;
};

// The digital-zoom panel: a small frameless tool window over the main window
// with a heading, the zoom in percent, the zoom view (CMediaPlayer) and one
// row of zoom-out, slider, zoom-in and 1x under it, plus a close box. The
// main dialog owns it, creates it hidden and forwards the viewer
// controller's zoom calls to it. Owns the view, the controls and, when made
// from the controller itself, the adapter the view calls it through.
// Threads: PushPicture is called on render workers (it only reaches the
// view's locked queue); everything else on the user-interface thread. The
// view pointer that PushPicture reads is set before any worker runs and
// cleared before the view goes, so the panel must outlive the controller's
// workers.
#pragma once

#include <QFont>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/WinTypes.h"
#include "ui/tiles/CDDrawWindow.h"

class CBitmapSlider;
class CMediaPlayer;
class CSimpleButton;
class CViewerCore;
class CZoomViewerAdapter;
class IZoomViewer;
struct VideoPicture;

class CDigitalZoomDlg : public CDDrawWindow {
public:
    static constexpr int kTemplateId = 235;
    static constexpr int kCloseId = 1045;
    static constexpr int kZoomInId = 1048;
    static constexpr int kClearId = 1049;
    static constexpr int kZoomOutId = 1050;
    static constexpr int kSliderId = 1051;
    static constexpr int kWidth = 230;
    static constexpr int kHeight = 230;

    CDigitalZoomDlg();
    ~CDigitalZoomDlg() override;

    // Creates the hidden panel over parent, its view and controls, and starts
    // the view's preview of tile 0. manualView: the view starts no thread.
    bool Create(CViewerCore* viewer, QWidget* parent, bool manualView = false);
    bool Create(IZoomViewer* viewer, QWidget* parent, bool manualView = false);

    int32_t IsEnabled() const { return m_enabled; }
    void Enable(int32_t flag);
    void SetZoomRect(double x, double y, double width, double height, int32_t percent);
    // Shows the picture at once; the record stays the caller's.
    void DrawPicture(const VideoPicture* picture);
    // Any thread.
    void PushPicture(const VideoPicture& picture, int32_t force);
    void ClosePanel();
    // Stops the view's drawing thread and frees its engine port; called before
    // the engine shuts down.
    void ReleaseView();

    int32_t IsShown() const { return m_shown; }
    // Where the view is laid out, in the panel's client coordinates.
    RECT ViewArea() const;
    QString PercentText() const { return m_percentText; }
    void setVisible(bool visible) override;

    CMediaPlayer* View() const { return m_view; }
    CSimpleButton* ZoomInButton() const { return m_zoomInButton; }
    CSimpleButton* ZoomOutButton() const { return m_zoomOutButton; }
    CSimpleButton* ClearButton() const { return m_clearButton; }
    CSimpleButton* CloseButton() const { return m_closeButton; }
    CBitmapSlider* Slider() const { return m_slider; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnInitDialog(bool manualView);
    void PlaceControls();
    void OnZoomOut();
    void OnZoomIn();
    void OnClear();
    void OnSliderMoving(int position);
    void OnSliderMoved(int position);
    void RefreshPercent();
    void RebuildPercentText();
    void EnableControls(bool on);

    CSimpleButton* m_zoomInButton = nullptr;
    CSimpleButton* m_zoomOutButton = nullptr;
    CSimpleButton* m_closeButton = nullptr;
    CBitmapSlider* m_slider = nullptr;
    CSimpleButton* m_clearButton = nullptr;
    int32_t m_enabled = 1;
    int32_t m_shown = 0;
    IZoomViewer* m_viewer = nullptr;
    CMediaPlayer* m_view = nullptr;
    std::atomic<CMediaPlayer*> m_pictureView{nullptr};  // what render workers reach
    QFont m_headingFont;
    QString m_percentText;
    std::unique_ptr<CZoomViewerAdapter> m_adapter;
};

// Base of a dialog whose child windows are laid out in a binary tree of panes
// inside a margin. It owns the tree (CSplitPane, deleted with the dialog; the
// windows in it are not), lets the user drag the splitter bar between two
// side-by-side children (a rubber band shows where the bar will go; Esc
// cancels), and keeps the window at least 1024 x 768 once the tree exists.
// Derived dialogs call the base's resize, mouse and event handlers from their
// own overrides. GUI thread only; no lock.
#pragma once

#include <QDialog>
#include <QRect>
#include <memory>

#include "platform/core/WinTypes.h"
#include "ui/dialogs/CSplitPane.h"

class QRubberBand;

// The edge being dragged in a sizing request, under the platform's names.
enum : int {
    WMSZ_LEFT = 1,
    WMSZ_RIGHT = 2,
    WMSZ_TOP = 3,
    WMSZ_TOPLEFT = 4,
    WMSZ_TOPRIGHT = 5,
    WMSZ_BOTTOM = 6,
    WMSZ_BOTTOMLEFT = 7,
    WMSZ_BOTTOMRIGHT = 8,
};

class CSplitDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinWindowWidth = 1024;
    static constexpr int kMinWindowHeight = 768;
    enum DragMode { kDragFirst, kDragMove, kDragLast };

    explicit CSplitDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Dialog);
    ~CSplitDialog() override;

    // slot 1 or 2 of parent; a null parent makes (or replaces) the root.
    CSplitPane* CreatePane(int orientation, CSplitPane* parent, int slot, bool barEnabled);
    int AttachWindow(CSplitPane* pane, QWidget* window, int slot, int minWidth, int minHeight,
                     int width, int height);
    int ShowPaneChild(CSplitPane* pane, bool show, int slot);
    void SetMargins(int left, int top, int right, int bottom);
    void SetTopMargin(int top);
    void SetBottomMargin(int bottom);

    // The window rectangle a sizing request ends with: a proposed rectangle
    // below 1024 x 768 grows from the edge being dragged; the other edges stay.
    static RECT ApplyMinimumSize(int edge, RECT proposed);
    // The sizing request: applies the rule above once the tree exists.
    void OnSizing(int edge, RECT& proposed) const;

    CSplitPane* Root() const { return m_root.get(); }
    bool IsDragging() const { return m_dragging; }
    CSplitPane* DragPane() const { return m_dragPane; }
    int MarginLeft() const { return m_marginLeft; }
    int MarginTop() const { return m_marginTop; }
    int MarginRight() const { return m_marginRight; }
    int MarginBottom() const { return m_marginBottom; }
    QRect LastDragRect() const { return m_lastDragRect; }
    // The band standing for the drag rectangle; shown only during a drag.
    const QRubberBand* DragBand() const { return m_band; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawDragRect(DragMode mode, const QPoint& point);
    void EraseDragRect();
    void CancelDrag();

    std::unique_ptr<CSplitPane> m_root;
    bool m_dragging = false;
    CSplitPane* m_dragPane = nullptr;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    QRect m_lastDragRect;
    QRect m_newDragRect;
    QRubberBand* m_band;  // child of the dialog
    bool m_barCursorShown = false;
};

// One node of a split dialog's pane tree: two slots, each empty, a child pane
// (owned) or a child window (not owned; the tree only moves, shows and hides
// it), laid out stacked or side by side with a 5-pixel splitter bar between
// side-by-side children. Made and deleted only by CSplitDialog; deleting a
// pane deletes its pane children. GUI thread only; no lock.
#pragma once

#include <QRect>
#include <memory>

class QPoint;
class QWidget;

class CSplitPane {
public:
    enum Orientation { kStacked = 0, kSideBySide = 1 };
    enum ChildKind { kNone = 0, kPane = 1, kWindow = 2 };
    static constexpr int kBarWidth = 5;

    // What a hit test found: the pane whose bar is under the point and the
    // cursor for dragging it; pane is null when nothing was hit.
    struct Hit {
        CSplitPane* pane = nullptr;
        Qt::CursorShape cursor = Qt::ArrowCursor;
    };

    ~CSplitPane();
    CSplitPane(const CSplitPane&) = delete;
    CSplitPane& operator=(const CSplitPane&) = delete;

    void Layout(int x, int y, int w, int h, bool keep);
    void Relayout(bool keep);

    int MinWidth() const;
    int MinHeight() const;
    int FirstChildMinWidth() const;
    int FirstChildMinHeight() const;
    int SecondChildMinWidth() const;
    int SecondChildMinHeight() const;
    int FirstWidth() const;
    int FirstHeight() const;
    int SecondHeight() const;
    bool IsFirstVisible() const;
    bool IsSecondVisible() const;

    Hit HitTest(const QPoint& point);
    bool CanDragTo(const QPoint& point) const;
    void EndDrag(const QPoint& point);
    void SetFirstWidth(int w);
    void SetFirstHeight(int h);

    void ShowFirst(bool show);
    void ShowSecond(bool show);
    void ShowAll(bool show);

    void SetFirstMinWidth(int w) { m_first.minWidth = w; }
    void SetFirstMinHeight(int h) { m_first.minHeight = h; }

    int Orientation() const { return m_orientation; }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsVisible() const { return m_visible; }
    bool IsBarEnabled() const { return m_barEnabled; }
    // The bar in client coordinates; empty when there is none.
    QRect BarRect() const { return m_barRect; }
    int SavedFirstSize() const { return m_savedFirstSize; }

private:
    friend class CSplitDialog;

    struct Child {
        int kind = kNone;
        std::unique_ptr<CSplitPane> pane;
        QWidget* window = nullptr;
        int minWidth = 0;  // of a window child
        int minHeight = 0;
        bool visible = true;
    };

    CSplitPane(int orientation, bool barEnabled);

    Child& Slot(int slot) { return slot == 2 ? m_second : m_first; }
    void SetPlace(int x, int y, int w, int h);
    // width: the width, else the height.
    static int ChildMin(const Child& child, bool width);
    int FirstSize(bool width) const;
    void SetFirstSize(bool width, int size);
    static bool IsChildVisible(const Child& child);
    static void ShowChild(Child& child, bool show);
    static void PlaceChild(Child& child, int x, int y, int w, int h);

    Child m_first;
    Child m_second;
    int m_orientation;
    int m_width = 0;
    int m_height = 0;
    int m_x = 0;
    int m_y = 0;
    bool m_visible = true;
    int m_savedFirstSize = 0;
    QRect m_barRect;
    bool m_barEnabled;
};

/*
 * Lays out a tree of panes inside the dialog's margins and moves splitter bars by mouse. Margin
 * changes, resizes and shown or hidden children lead to a new layout from the root. A press on a
 * bar starts a drag that only moves a rubber band; the release hands the position to the pane,
 * which resizes its children, while Esc drops the band and leaves the layout alone. The root must
 * exist before margins are set, as they are ignored without it.
 */
#include "ui/dialogs/CSplitDialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QRubberBand>

CSplitDialog::CSplitDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_band(new QRubberBand(QRubberBand::Rectangle, this))
{
    // The bar's cursor must follow the mouse without a button held.
    setMouseTracking(true);
    m_band->hide();
}

CSplitDialog::~CSplitDialog() = default;

CSplitPane* CSplitDialog::CreatePane(int orientation, CSplitPane* parent, int slot, bool barEnabled)
{
    std::unique_ptr<CSplitPane> pane(new CSplitPane(orientation, barEnabled));
    CSplitPane* made = pane.get();
    if (parent) {
        CSplitPane::Child& child = parent->Slot(slot);
        child.kind = CSplitPane::kPane;
        // Assigning the new pane below deletes the subtree this slot held; a window in it is only
        // let go.
        child.window = nullptr;
        child.pane = std::move(pane);
        return made;
    }
    // A running drag points into the old tree, so it ends and m_dragPane is cleared before the
    // root is replaced.
    if (m_dragging)
        CancelDrag();
    m_dragPane = nullptr;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;
    m_root = std::move(pane);
    // The root has no children yet, so its first layout stores nothing; it
    // takes the client area as its place here, or the margins set next would
    // be measured from an empty root.
    m_root->SetPlace(0, 0, width(), height());
    m_root->Layout(0, 0, width(), height(), true);
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    return made;
}

// Puts a window in a slot in place of whatever was there, without a layout: the window gets its
// place at the next one. A non-zero size matters for a first child, whose current size the pane
// reads as the wanted one; if either number is 0, the window keeps its size.
int CSplitDialog::AttachWindow(CSplitPane* pane, QWidget* window, int slot, int minWidth,
                               int minHeight, int width, int height)
{
    if (width != 0 && height != 0)
        window->setGeometry(0, 0, width, height);
    CSplitPane::Child& child = pane->Slot(slot);
    child.pane.reset();
    child.kind = CSplitPane::kWindow;
    child.window = window;
    child.minWidth = minWidth;
    child.minHeight = minHeight;
    child.visible = true;
    return 1;
}

int CSplitDialog::ShowPaneChild(CSplitPane* pane, bool show, int slot)
{
    if (slot == 2)
        pane->ShowSecond(show);
    else
        pane->ShowFirst(show);
    // Hiding or showing a child can change the room of its neighbours, so the whole tree is laid
    // out again.
    if (m_root)
        m_root->Relayout(true);
    return 1;
}

// The arguments are edges in client coordinates, while the stored right and bottom margins are
// distances from the window's edge. In a client area 1200 wide, left 10 and right 1190 store 10
// and 10, and a resize to 1300 gives the root 1300 - 10 - 10 = 1280.
void CSplitDialog::SetMargins(int left, int top, int right, int bottom)
{
    if (!m_root)
        return;
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = width() - right;
    m_marginBottom = height() - bottom;
    m_root->Layout(left, top, right - left, bottom - top, true);
}

void CSplitDialog::SetTopMargin(int top)
{
    if (!m_root)
        return;
    const CSplitPane& r = *m_root;
    // The other three edges are taken from the root's present place, so only its top moves.
    SetMargins(r.X(), top, r.X() + r.Width(), r.Y() + r.Height());
}

void CSplitDialog::SetBottomMargin(int bottom)
{
    if (!m_root)
        return;
    const CSplitPane& r = *m_root;
    // Here bottom is a distance from the window's lower edge, turned into the coordinate
    // SetMargins expects.
    SetMargins(r.X(), r.Y(), r.X() + r.Width(), height() - bottom);
}

RECT CSplitDialog::ApplyMinimumSize(int edge, RECT proposed)
{
    RECT r = proposed;
    if (RectHeight(r) < kMinWindowHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            r.top = r.bottom - kMinWindowHeight;
        else if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
            r.bottom = r.top + kMinWindowHeight;
    }
    if (RectWidth(r) < kMinWindowWidth) {
        // Dragging the left edge to 500 with the right at 1300 proposes a width of 800, so left
        // becomes 1300 - 1024 = 276. An edge that does not belong to the short dimension leaves it
        // as proposed.
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            r.left = r.right - kMinWindowWidth;
        else if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
            r.right = r.left + kMinWindowWidth;
    }
    return r;
}

void CSplitDialog::OnSizing(int edge, RECT& proposed) const
{
    if (m_root)
        proposed = ApplyMinimumSize(edge, proposed);
}

void CSplitDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    if (cx > 0 && cy > 0 && m_root)
        m_root->Layout(m_root->X(), m_root->Y(), cx - m_marginRight - m_marginLeft,
                       cy - m_marginBottom - m_marginTop, true);
}

void CSplitDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_root) {
        const QPoint point = event->position().toPoint();
        const CSplitPane::Hit hit = m_root->HitTest(point);
        if (hit.pane) {
            // With the mouse grabbed, moves and the release reach the dialog even over child
            // windows or outside it.
            grabMouse();
            // Esc must reach the dialog wherever the focus is.
            grabKeyboard();
            setCursor(hit.cursor);
            m_barCursorShown = true;
            m_dragPane = hit.pane;
            m_dragging = true;
            DrawDragRect(kDragFirst, point);
        }
    }
    QDialog::mousePressEvent(event);
}

void CSplitDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_root) {
        const QPoint point = event->position().toPoint();
        const CSplitPane::Hit hit = m_root->HitTest(point);
        if (hit.pane) {
            setCursor(hit.cursor);
            m_barCursorShown = true;
        } else if (!m_dragging && m_barCursorShown) {
            // Only the bar's own cursor is taken back; a derived dialog may show others.
            unsetCursor();
            m_barCursorShown = false;
        }
        // Beyond the pane's limits the band stays at its last allowed place.
        if (m_dragging && m_dragPane->CanDragTo(point))
            DrawDragRect(kDragMove, point);
    }
    QDialog::mouseMoveEvent(event);
}

void CSplitDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        const QPoint point = event->position().toPoint();
        // The band is finished before EndDrag, because the layout there replaces the bar rectangle
        // it is computed from.
        DrawDragRect(kDragLast, point);
        m_dragging = false;
        m_dragPane->EndDrag(point);
        releaseKeyboard();
        releaseMouse();
        EraseDragRect();
    }
    QDialog::mouseReleaseEvent(event);
}

bool CSplitDialog::event(QEvent* event)
{
    // Taken before QDialog sees the key, as it would close the dialog on Escape.
    if (m_dragging && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        CancelDrag();
        return true;
    }
    return QDialog::event(event);
}

void CSplitDialog::CancelDrag()
{
    EraseDragRect();
    m_dragging = false;
    releaseKeyboard();
    releaseMouse();
}

void CSplitDialog::DrawDragRect(DragMode mode, const QPoint& point)
{
    const QRect bar = m_dragPane->BarRect();
    // The bar moves along one axis only: a bar at x 300 with the pointer at 350 shifts by 50, so
    // its left edge meets the pointer.
    if (m_dragPane->Orientation() == CSplitPane::kStacked)
        m_newDragRect = bar.translated(0, point.y() - bar.y());
    else
        m_newDragRect = bar.translated(point.x() - bar.x(), 0);
    // The band stands for the exclusive-or bar: moving it erases the old place.
    if (mode == kDragLast) {
        m_band->hide();
    } else {
        m_band->setGeometry(m_newDragRect);
        m_band->show();
        m_band->raise();
    }
    m_lastDragRect = m_newDragRect;
}

void CSplitDialog::EraseDragRect()
{
    m_band->hide();
    update(m_lastDragRect);
}

/*
 * One node of the layout tree, with two slots that are empty or hold a window or another pane.
 * Minimum sizes are gathered upwards from the slots, and Layout passes rectangles downwards. The
 * wanted size of the first child is not stored apart: it is read from the window itself, so
 * dragging and restoring first resize that window and then need a layout to settle the rest.
 */
#include "ui/dialogs/CSplitPane.h"

#include <QPoint>
#include <QWidget>
#include <algorithm>

CSplitPane::CSplitPane(int orientation, bool barEnabled)
    : m_orientation(orientation), m_barEnabled(barEnabled)
{
}

CSplitPane::~CSplitPane() = default;

void CSplitPane::SetPlace(int x, int y, int w, int h)
{
    m_x = x;
    m_y = y;
    m_width = w;
    m_height = h;
}

int CSplitPane::ChildMin(const Child& child, bool width)
{
    switch (child.kind) {
        case kPane:
            return width ? child.pane->MinWidth() : child.pane->MinHeight();
        case kWindow:
            return width ? child.minWidth : child.minHeight;
        default:
            return 0;
    }
}

// A nested pane carries its own flag, a window's is kept in the slot, and an empty slot counts as
// hidden.
bool CSplitPane::IsChildVisible(const Child& child)
{
    switch (child.kind) {
        case kPane:
            return child.pane->m_visible;
        case kWindow:
            return child.visible;
        default:
            return false;
    }
}

// Children add up along the split and the larger one counts across it. Minimums of 200 and 300
// give 500 plus the bar side by side, and 300 plus the bar when stacked. Hidden children count as
// well.
int CSplitPane::MinWidth() const
{
    const int a = ChildMin(m_first, true);
    const int b = ChildMin(m_second, true);
    return (m_orientation == kSideBySide ? a + b : std::max(a, b)) + kBarWidth;
}

int CSplitPane::MinHeight() const
{
    const int a = ChildMin(m_first, false);
    const int b = ChildMin(m_second, false);
    return (m_orientation == kStacked ? a + b : std::max(a, b)) + kBarWidth;
}

int CSplitPane::FirstChildMinWidth() const
{
    return ChildMin(m_first, true);
}

int CSplitPane::FirstChildMinHeight() const
{
    return ChildMin(m_first, false);
}

int CSplitPane::SecondChildMinWidth() const
{
    return ChildMin(m_second, true);
}

int CSplitPane::SecondChildMinHeight() const
{
    return ChildMin(m_second, false);
}

// For a nested pane this follows the first slots down to a window and gives that window's size; an
// empty slot on the way gives 0.
int CSplitPane::FirstSize(bool width) const
{
    switch (m_first.kind) {
        case kPane:
            return m_first.pane->FirstSize(width);
        case kWindow:
            return width ? m_first.window->width() : m_first.window->height();
        default:
            return 0;
    }
}

int CSplitPane::FirstWidth() const
{
    return FirstSize(true);
}

int CSplitPane::FirstHeight() const
{
    return FirstSize(false);
}

int CSplitPane::SecondHeight() const
{
    // A pane in the second slot counts as 0, so a stacked layout with keep set falls back to that
    // pane's minimum height.
    return m_second.kind == kWindow ? m_second.window->height() : 0;
}

bool CSplitPane::IsFirstVisible() const
{
    return IsChildVisible(m_first);
}

bool CSplitPane::IsSecondVisible() const
{
    return IsChildVisible(m_second);
}

void CSplitPane::PlaceChild(Child& child, int x, int y, int w, int h)
{
    if (child.kind == kPane) {
        // Nested panes are laid out with keep set even during a drag further up, so their stacked
        // second windows hold their height.
        child.pane->Layout(x, y, w, h, true);
    } else if (child.kind == kWindow) {
        child.window->setGeometry(x, y, w, h);
        child.window->repaint();
    }
}

// Places the pane and then its visible children. With keep set, a stacked pane preserves the
// second child's height; without it, the first child's current height decides, which is what a
// drag needs. Side by side, the first child's width decides in both cases.
void CSplitPane::Layout(int x, int y, int w, int h, bool keep)
{
    const bool firstShown = IsFirstVisible();
    const bool secondShown = IsSecondVisible();
    // With nothing to show, the pane's last place stays as it was.
    if (!firstShown && !secondShown)
        return;
    SetPlace(x, y, std::max(w, MinWidth()), std::max(h, MinHeight()));
    // The place may have been raised to the minimum, so the rest must use the stored size and not
    // the arguments.
    w = m_width;
    h = m_height;

    QRect firstRect;
    QRect secondRect(x, y, w, h);
    if (m_orientation == kStacked) {
        int h1 = keep ? h - SecondHeight() : FirstHeight();
        // In a height of 700, a first child of 600 leaves 100; if the second needs 150, the first
        // is cut to 550.
        if (h - h1 < SecondChildMinHeight())
            h1 = h - SecondChildMinHeight();
        if (firstShown) {
            // A child that is alone takes the whole pane.
            if (!secondShown)
                h1 = h;
            firstRect = QRect(x, y, w, h1);
            secondRect = QRect(x, y + h1, w, h - h1);
        }
        // The bar has no height here, so HitTest cannot find it and a stacked pane is not dragged
        // by mouse.
        m_barRect = QRect(x, y + h1, w, 0);
    } else {
        // The first child keeps its width; the second takes any change.
        int w1 = FirstWidth();
        if (w - w1 < SecondChildMinWidth())
            w1 = w - SecondChildMinWidth();
        if (firstShown) {
            if (!secondShown)
                w1 = w;
            firstRect = QRect(x, y, w1, h);
            secondRect = QRect(x + w1 + kBarWidth, y, w - w1 - kBarWidth, h);
        }
        m_barRect = QRect(secondRect.x() - kBarWidth, y, kBarWidth, h);
    }
    // An empty rectangle contains no point, which switches the bar off.
    if (!firstShown || !secondShown || !m_barEnabled)
        m_barRect = QRect();

    if (firstShown)
        PlaceChild(m_first, firstRect.x(), firstRect.y(), firstRect.width(), firstRect.height());
    if (secondShown)
        PlaceChild(m_second, secondRect.x(), secondRect.y(), secondRect.width(),
                   secondRect.height());
}

void CSplitPane::Relayout(bool keep)
{
    Layout(m_x, m_y, m_width, m_height, keep);
}

CSplitPane::Hit CSplitPane::HitTest(const QPoint& point)
{
    if (m_barRect.contains(point))
        return {this, m_orientation == kStacked ? Qt::SizeVerCursor : Qt::SizeHorCursor};
    // A hidden pane keeps the bar of its last layout; it must not be draggable.
    for (Child* child : {&m_first, &m_second}) {
        if (child->kind == kPane && child->pane->m_visible) {
            const Hit hit = child->pane->HitTest(point);
            if (hit.pane)
                return hit;
        }
    }
    return {};
}

// Both limits are allowed. For a pane at x 0, 1000 wide, with minimums of 200 and 300, the pointer
// may be from 200 to 700.
bool CSplitPane::CanDragTo(const QPoint& point) const
{
    if (m_orientation == kSideBySide)
        return point.x() >= m_x + FirstChildMinWidth() &&
               point.x() <= m_x + m_width - SecondChildMinWidth();
    if (m_orientation == kStacked)
        return point.y() >= m_y + FirstChildMinHeight() &&
               point.y() <= m_y + m_height - SecondChildMinHeight();
    return true;
}

// The release point may lie outside the limits, so it is brought back to the nearest one: with
// those numbers 900 becomes 700. Subtracting the pane's origin turns the position into the first
// child's size.
void CSplitPane::EndDrag(const QPoint& point)
{
    if (m_orientation == kSideBySide) {
        int x = std::max(point.x(), m_x + FirstChildMinWidth());
        x = std::min(x, m_x + m_width - SecondChildMinWidth());
        SetFirstWidth(x - m_x);
    } else if (m_orientation == kStacked) {
        int y = std::max(point.y(), m_y + FirstChildMinHeight());
        y = std::min(y, m_y + m_height - SecondChildMinHeight());
        SetFirstHeight(y - m_y);
    }
    // keep is false so that a stacked pane takes the height just set instead of computing it from
    // the second child.
    Relayout(false);
}

// Goes down the same first slots as FirstSize, so the size written here is the one the next layout
// reads.
void CSplitPane::SetFirstSize(bool width, int size)
{
    if (m_first.kind == kPane) {
        (width ? m_first.pane->m_width : m_first.pane->m_height) = size;
        m_first.pane->SetFirstSize(width, size);
    } else if (m_first.kind == kWindow) {
        QWidget* w = m_first.window;
        w->resize(width ? size : w->width(), width ? w->height() : size);
    }
}

void CSplitPane::SetFirstWidth(int w)
{
    SetFirstSize(true, w);
}

void CSplitPane::SetFirstHeight(int h)
{
    SetFirstSize(false, h);
}

void CSplitPane::ShowChild(Child& child, bool show)
{
    if (child.kind == kWindow)
        child.window->setVisible(show);
    else if (child.kind == kPane)
        child.pane->ShowAll(show);
}

void CSplitPane::ShowFirst(bool show)
{
    m_first.visible = show;
    ShowChild(m_first, show);
}

void CSplitPane::ShowSecond(bool show)
{
    // Without this return, hiding twice would save the first child's enlarged size over the one to
    // be restored.
    if (m_second.visible == show)
        return;
    m_second.visible = show;
    ShowChild(m_second, show);
    // The first child takes the room while the second is away and gives it
    // back when the second returns.
    const bool sideBySide = m_orientation == kSideBySide;
    // If the first child was 300 wide when the second was hidden, it gets 300 back here. The size
    // is saved before the caller's layout widens the first child, so the layout must come after
    // this call.
    if (show)
        SetFirstSize(sideBySide, m_savedFirstSize);
    else
        m_savedFirstSize = FirstSize(sideBySide);
}

// Showing a pane also brings back a child that had been hidden on its own before.
void CSplitPane::ShowAll(bool show)
{
    m_visible = show;
    ShowFirst(show);
    ShowSecond(show);
}

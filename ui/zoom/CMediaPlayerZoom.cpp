// The zoom view's geometry: its place in the panel, the zoom table and the
// zoom steps, the frame over the picture and its drag, and the view's keys.
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "media/engine/Vidrune.h"
#include "ui/zoom/CMediaPlayer.h"
#include "ui/zoom/IZoomViewer.h"

namespace {

constexpr COLORREF kFrameColour = RGB(1, 1, 1);

// v + 0.5 cut to a whole number.
int32_t Round(double v)
{
    // The cast cuts toward zero, so this rounds to the nearest number only from zero up: 2.5 gives
    // 3, while -1.7 gives -1.
    return static_cast<int32_t>(v + 0.5);
}

// Keeps a w x h rectangle at (x, y) inside the picture (0..1 both ways).
void KeepInside(double* x, double* y, double w, double h)
{
    // The near edges come first and the far edges last. With sides of at most 1, as in the zoom
    // table, 1 - w is never negative, so the second step cannot undo the first: x = 0.8 with w =
    // 0.5 becomes 0.5.
    if (*x < 0)
        *x = 0;
    if (*y < 0)
        *y = 0;
    if (*x + w > 1)
        *x = 1 - w;
    if (*y + h > 1)
        *y = 1 - h;
}

std::array<double, CMediaPlayer::kZoomSteps> MakeZoomTable()
{
    std::array<double, CMediaPlayer::kZoomSteps> table{};
    for (int i = 0; i < CMediaPlayer::kZoomSteps; ++i) {
        char text[32];
        // Printing and parsing back leaves six significant digits: i = 1 gives 0.707107. Both
        // calls follow the same C locale, so a decimal comma survives the round trip.
        std::snprintf(text, sizeof text, "%.6g", 1.0 / std::sqrt(double(i + 1)));
        table[size_t(i)] = std::strtod(text, nullptr);
    }
    return table;
}

}  // namespace

double CMediaPlayer::ZoomTable(int index)
{
    static const std::array<double, kZoomSteps> table = MakeZoomTable();
    return table[size_t(std::clamp(index, 0, kZoomSteps - 1))];
}

// Fits the picture into the area at one scale, centres it and sets the view inside a small margin.
// An empty picture rectangle leaves the geometry as it was. For 704 x 576 in a 400 x 300 area at
// (0, 0) the scale is 300 / 576, the fitted size 367 x 300, and the view lands at (20, 2) with 363
// x 296.
void CMediaPlayer::LayoutView(const RECT& pictureRect, const RECT& area)
{
    const int32_t pw = RectWidth(pictureRect);
    int32_t ph = RectHeight(pictureRect);
    if (pw <= 0 || ph <= 0)
        return;
    // Pictures wider than 2:1 are half-height fields of a 4:3 picture.
    if (pw > 2 * ph)
        ph = 2 * ph;
    const int32_t aw = RectWidth(area);
    const int32_t ah = RectHeight(area);
    const double sx = double(aw) / pw;
    const double sy = double(ah) / ph;
    // The smaller scale is the one at which both sides fit; the min calls below catch a side that
    // rounding pushes past the area.
    const double s = sy >= sx ? sx : sy;
    const int32_t w = std::min(Round(pw * s), aw);
    const int32_t h = std::min(Round(ph * s), ah);
    const int32_t left = area.left + std::abs(aw - w) / 2 + 4;
    const int32_t top = area.top + std::abs(ah - h) / 2 + 2;
    setGeometry(left, top, std::max(0, w - 4), std::max(0, h - 4));
}

void CMediaPlayer::SetPreviewRect(double x, double y, double width, double height)
{
    // The fractions are kept because the mouse handlers work out the frame's place from them
    // again.
    m_zoomX = x;
    m_zoomY = y;
    m_zoomW = width;
    m_zoomH = height;
    CMedia* port = m_port.load();
    // The whole picture needs no frame, so the item gets zeros. ResetZoom passes exactly these
    // values.
    if (x == 0 && y == 0 && width == 1 && height == 1) {
        Vidrune_update_osd_rect(port, m_frameItem, 0, 0, 0, 0, 0, 0, 0);
    } else {
        const int32_t w = this->width();
        const int32_t h = this->height();
        Vidrune_update_osd_rect(port, m_frameItem, Round(w * x), Round(h * y), Round(w * width),
                                Round(h * height), kFrameColour, 1, 1);
    }
    Redraw();
}

void CMediaPlayer::SetZoomPercent(int32_t percent)
{
    if (percent == m_percent || percent < 100 || percent > 10000)
        return;
    // The difference must be taken before m_percent changes, and m_percent must be set before
    // ZoomAt, which hands it to the viewer. From 100 to 250 the difference is 150, m_percent
    // becomes 200, and ZoomAt also ends at 200 when the tile was at 100.
    const int32_t delta = percent - m_percent;
    m_percent = percent / 100 * 100;
    ZoomAt(width() / 2, height() / 2, delta);
}

int32_t CMediaPlayer::ZoomAt(int32_t px, int32_t py, int32_t delta)
{
    double x0 = 0, y0 = 0, w0 = 1, h0 = 1;
    int32_t tilePercent = 100;
    if (m_viewer)
        m_viewer->GetZoomRect(&x0, &y0, &w0, &h0, &tilePercent);
    const int32_t viewW = width();
    const int32_t viewH = height();
    if (viewW == 0 || viewH == 0) {
        // A tile rectangle without area has no zoom to report.
        if (w0 == 0 || h0 == 0)
            return 100;
        return Round(100 / (w0 * h0));
    }
    double cx = 0, cy = 0, cw = 1, ch = 1;
    if (m_viewer)
        m_viewer->GetZoomRect(&cx, &cy, &cw, &ch, &tilePercent);
    // A side of 0 counts as 1, which keeps the division below from dividing by zero.
    if (cw == 0)
        cw = 1;
    if (ch == 0)
        ch = 1;
    // The zoom is an area ratio: sides of 0.5 give 400. Adding 150 makes 550, which the
    // whole-number division turns into index 4, or 500 %. The clamp holds the result between 100 %
    // and 10000 %.
    const int32_t current = Round(100 / (cw * ch));
    const int32_t index = std::clamp((current + delta) / 100 - 1, 0, kZoomSteps - 1);
    // The point is read as a fraction of the current rectangle, and the new square is centred
    // there. With x0 = 0.5 and w0 = 0.5, the middle of the view is 0.75, so a square of side
    // 0.333333 starts at about 0.583.
    const double w = ZoomTable(index);
    const double h = w;
    // The point keeps its place in the picture.
    double x = double(px) / viewW * w0 + x0 - w / 2;
    double y = double(py) / viewH * h0 + y0 - h / 2;
    KeepInside(&x, &y, w, h);
    // m_percent is passed on as it stands and is not updated here; the zoom reached goes back in
    // the return value.
    if (m_viewer)
        m_viewer->SetZoomRect(x, y, w, h, m_percent);
    SetPreviewRect(x, y, w, h);
    return Round(100 / (w * h));
}

void CMediaPlayer::ResetZoom()
{
    // This resets the selected tile through SetZoomRect, not every tile as the viewer's own
    // ResetZoom does.
    m_percent = 100;
    if (m_viewer)
        m_viewer->SetZoomRect(0, 0, 1, 1, 100);
    SetPreviewRect(0, 0, 1, 1);
}

// ---- Frame drag ----

void CMediaPlayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dragMode != 1) {
        CDDrawWindow::mousePressEvent(event);
        return;
    }
    const int32_t w = width();
    const int32_t h = height();
    // The same rounding as in SetPreviewRect makes the area tested match the frame drawn.
    const int32_t fx = Round(w * m_zoomX), fy = Round(h * m_zoomY);
    const int32_t fw = Round(w * m_zoomW), fh = Round(h * m_zoomH);
    const QPoint at = event->position().toPoint();
    if (at.x() >= fx && at.x() <= fx + fw && at.y() >= fy && at.y() <= fy + fh) {
        m_dragging = 1;
        m_lastX = at.x();
        m_lastY = at.y();
        // The press grabs the mouse until the release (Qt's implicit grab).
    } else {
        m_dragging = 0;
    }
}

void CMediaPlayer::mouseMoveEvent(QMouseEvent* event)
{
    const int32_t w = width();
    const int32_t h = height();
    if (!m_dragging || w == 0 || h == 0)
        return;
    const QPoint at = event->position().toPoint();
    // The step is added to the frame's rounded pixel position, so repeated moves gather no
    // fractions: in a view 352 wide, x = 0.25 is pixel 88, and 10 pixels to the right give 98 /
    // 352.
    double x = double(Round(w * m_zoomX) + at.x() - m_lastX) / w;
    double y = double(Round(h * m_zoomY) + at.y() - m_lastY) / h;
    // The last point follows the mouse even when KeepInside stops the frame, so the frame moves
    // back as soon as the mouse turns round.
    m_lastX = at.x();
    m_lastY = at.y();
    KeepInside(&x, &y, m_zoomW, m_zoomH);
    const double zoomW = m_zoomW, zoomH = m_zoomH;
    if (m_viewer)
        m_viewer->SetZoomRect(x, y, zoomW, zoomH, m_percent);
    SetPreviewRect(x, y, zoomW, zoomH);
}

void CMediaPlayer::EndDrag()
{
    m_dragging = 0;
}

void CMediaPlayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        EndDrag();
    CDDrawWindow::mouseReleaseEvent(event);
}

void CMediaPlayer::leaveEvent(QEvent* event)
{
    EndDrag();
    CDDrawWindow::leaveEvent(event);
}

// ---- Keys ----

void CMediaPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
            // A view inside a panel must not close it or press its buttons.
            event->accept();
            return;
        case Qt::Key_Delete:
            if (m_viewer)
                m_viewer->RemoveSelectedChannel();
            break;
        default:
            break;
    }
    // Delete goes on to the base class as well, after the removal.
    CDDrawWindow::keyPressEvent(event);
}

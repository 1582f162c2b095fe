/*
 * Draws a slider from skin bitmaps and turns mouse and key input into a position within the range.
 * Input ends in SetPos, which clamps, repaints and can post WM_SLIDER_MOVING to the parent;
 * WM_SLIDER_MOVED follows on release or after a key. Pixel and position are converted through the
 * centre of the thumb, so the bitmap sizes and margins must be set before the geometry is
 * meaningful. Painting reads only the current state, so a change shows at the next repaint.
 */
#include "ui/controls/CBitmapSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

// Loads a bitmap and, when transparent, turns its key colour into alpha.
QImage LoadKeyed(int id, bool transparent, const QColor& colour, int x, int y)
{
    QImage image = LoadSkinBitmap(id);
    if (image.isNull() || !transparent)
        return image;
    return KeyColourToAlpha(image, colour, x, y);
}

// Loads an image and its optional active form; false (and nothing kept) when
// either does not load.
bool LoadPair(int id, int activeId, bool transparent, const QColor& colour, int x, int y,
              QImage& image, QImage& active)
{
    // Both images are loaded into locals first, so if the active form fails the caller's current
    // pair stays in use.
    QImage loaded = LoadKeyed(id, transparent, colour, x, y);
    if (loaded.isNull())
        return false;
    QImage loadedActive;
    if (activeId != 0) {
        loadedActive = LoadKeyed(activeId, transparent, colour, x, y);
        if (loadedActive.isNull())
            return false;
    }
    image = std::move(loaded);
    active = std::move(loadedActive);
    return true;
}

}  // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent)
{
    // Focus by click and by Tab is needed for the key handling below.
    setFocusPolicy(Qt::StrongFocus);
}

// Id 0 removes the channel. Otherwise the widget takes the bitmap's size, and that size becomes
// the track for the pixel conversions. A failed load returns before any of this state changes.
bool CBitmapSlider::SetBitmapChannel(int channelId, int activeId, bool transparent,
                                     const QColor& colour, int x, int y)
{
    if (channelId == 0) {
        m_channelLoaded = 0;
        m_channel = m_activeChannel = QImage();
        return true;
    }
    if (!LoadPair(channelId, activeId, transparent, colour, x, y, m_channel, m_activeChannel))
        return false;
    m_hasActiveChannel = activeId != 0;
    m_width = m_channel.width();
    m_height = m_channel.height();
    resize(m_width, m_height);
    m_controlRect = rect();
    m_transparentChannel = transparent;
    m_channelLoaded = 1;
    return true;
}

bool CBitmapSlider::SetBitmapThumb(int thumbId, int activeId, bool transparent,
                                   const QColor& colour, int x, int y)
{
    if (thumbId == 0) {
        m_thumbLoaded = 0;
        m_thumb = m_activeThumb = QImage();
        return true;
    }
    if (!LoadPair(thumbId, activeId, transparent, colour, x, y, m_thumb, m_activeThumb))
        return false;
    m_hasActiveThumb = activeId != 0;
    m_thumbWidth = m_thumb.width();
    m_thumbHeight = m_thumb.height();
    // Without a channel bitmap the widget's own size is the track. It is copied at this moment, so
    // the widget needs its size before the thumb is set.
    if (!m_channelLoaded) {
        m_controlRect = rect();
        m_width = width();
        m_height = height();
    }
    m_transparentThumb = transparent;
    m_thumbLoaded = 1;
    return true;
}

void CBitmapSlider::SetRange(int minimum, int maximum, bool redraw)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (redraw)
        repaint();
}

void CBitmapSlider::GetRange(int& minimum, int& maximum) const
{
    minimum = m_minimum;
    maximum = m_maximum;
}

void CBitmapSlider::SetPos(int position, bool notify)
{
    // Clamping here lets callers pass a target beyond either end: 107 in a range of 0 to 100 is
    // stored, and posted, as 100.
    m_position = std::max(std::min(position, m_maximum), m_minimum);
    repaint();
    if (notify)
        PostWindowMessage(parentWidget(), WM_SLIDER_MOVING, static_cast<uintptr_t>(ControlId(this)),
                          m_position);
}

int CBitmapSlider::SetPageSize(int size)
{
    const int old = m_pageSize;
    m_pageSize = size;
    return old;
}

void CBitmapSlider::SetDrawFocusRect(bool on, bool redraw)
{
    m_drawFocusRect = on;
    if (redraw)
        repaint();
}

void CBitmapSlider::Enable(bool on)
{
    m_enabled = on;
    // Disabling ends a drag at once. The later button release is ignored while disabled, so no
    // WM_SLIDER_MOVED follows for that drag.
    if (!on && m_dragging) {
        m_dragging = 0;
        releaseMouse();
    }
    repaint();
}

void CBitmapSlider::SetToolTipText(const QString& text)
{
    m_tooltipCreated = true;
    setToolTip(text);
}

void CBitmapSlider::UpdateToolTipText(const QString& text)
{
    // Only a slider that was given a tooltip through SetToolTipText is updated.
    if (!m_tooltipCreated)
        return;
    setToolTip(text);
    // A tooltip on show follows the value as it moves.
    if (QToolTip::isVisible() && underMouse())
        QToolTip::showText(QCursor::pos(), text, this);
}

// The distance the thumb's centre can travel. A width of 200 with margins of 5 on both sides and a
// thumb 20 wide leaves 170.
int CBitmapSlider::UsableLength() const
{
    return m_vertical ? m_height - m_marginTop - m_marginBottom - m_thumbHeight
                      : m_width - m_marginLeft - m_marginRight - m_thumbWidth;
}

// Gives the pixel of the thumb's centre. With 170 usable pixels, a margin of 5, a thumb 20 wide
// and a range of 0 to 100, position 50 lies at 85 + 5 + 10 = 100.
int CBitmapSlider::PixelOfPosition(int position) const
{
    // The subtraction is done in double because the span of two ints can exceed an int.
    const double range = static_cast<double>(m_maximum) - m_minimum;
    const double usable = UsableLength();
    // An empty range or no room to travel: the thumb stands at the start.
    const double share = range > 0 && usable > 0 ? (position - m_minimum) / range : 0.0;
    if (m_vertical)
        return m_thumbHeight / 2 + m_marginTop + static_cast<int>(share * usable);
    return static_cast<int>(usable * share) + m_marginLeft + m_thumbWidth / 2;
}

// The inverse of PixelOfPosition: in the same example pixel 100 is 85 past the start at 15, and 85
// / 170 of the range is 50. The result is cut to a whole number, so a round trip through both
// functions can lose a unit.
int CBitmapSlider::PositionOfPixel(int pixel) const
{
    const double range = static_cast<double>(m_maximum) - m_minimum;
    const double usable = UsableLength();
    if (range <= 0 || usable <= 0)
        return m_minimum;
    const double start =
        m_vertical ? m_marginTop + m_thumbHeight / 2 : m_marginLeft + m_thumbWidth / 2;
    return static_cast<int>(m_minimum + (pixel - start) / usable * range);
}

int CBitmapSlider::TooltipPercent(int position) const
{
    // Widened before subtracting and multiplying, so neither step overflows an int.
    const long long range = static_cast<long long>(m_maximum) - m_minimum;
    return range > 0 ? static_cast<int>(position * 100LL / range) : 0;
}

void CBitmapSlider::MoveTo(int coordinate)
{
    // Taking off the grab offset gives the wanted thumb centre, which is then kept half a thumb
    // inside the margins.
    int v = coordinate - m_grabOffset;
    if (m_vertical) {
        v = std::min(v, m_height - m_marginBottom - m_thumbHeight / 2);
        v = std::max(v, m_thumbHeight / 2 + m_marginTop);
    } else {
        v = std::max(v, m_thumbWidth / 2 + m_marginLeft);
        v = std::min(v, m_width - m_marginRight - m_thumbWidth / 2);
    }
    // Compares pixels, not positions: while the centre stays on its pixel nothing is set or
    // posted. This also keeps a plain click on the thumb from changing the value through rounding.
    if (v != PixelOfPosition(m_position))
        SetPos(PositionOfPixel(v), true);
}

void CBitmapSlider::PostMoved()
{
    PostWindowMessage(parentWidget(), WM_SLIDER_MOVED, static_cast<uintptr_t>(ControlId(this)),
                      m_position);
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_dragging = 1;
    const QPoint p = event->position().toPoint();
    const int coordinate = m_vertical ? p.y() : p.x();
    const int d = coordinate - PixelOfPosition(m_position);
    const int halfThumb = (m_vertical ? m_thumbHeight : m_thumbWidth) / 2;
    // A press beside the thumb makes its centre jump to the press point.
    m_grabOffset = std::abs(d) > halfThumb ? 0 : d;
    MoveTo(coordinate);
    repaint();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_enabled)
        return;
    const QPoint p = event->position().toPoint();
    MoveTo(m_vertical ? p.y() : p.x());
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    // Cleared before the repaint, so the thumb is drawn in its normal form again.
    m_dragging = 0;
    repaint();
    PostMoved();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event)
{
    if (!m_enabled) {
        // The base class ignores the key, which lets the parent widget have it.
        QWidget::keyPressEvent(event);
        return;
    }
    int target = 0;
    switch (event->key()) {
        case Qt::Key_PageUp:
            target = m_position + m_pageSize;
            break;
        case Qt::Key_PageDown:
            target = m_position - m_pageSize;
            break;
        case Qt::Key_End:
            target = m_maximum;
            break;
        case Qt::Key_Home:
            target = m_minimum;
            break;
        case Qt::Key_Up:
        case Qt::Key_Right:
            target = m_position + 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            target = m_position - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // A key press is a complete change, so the parent gets the moving message and then the moved
    // one. Steps past an end are clamped by SetPos.
    SetPos(target, true);
    PostMoved();
}

void CBitmapSlider::focusInEvent(QFocusEvent* event)
{
    m_hasFocus = 1;
    repaint();
    QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event)
{
    m_hasFocus = 0;
    repaint();
    QWidget::focusOutEvent(event);
}

void CBitmapSlider::DrawChannel(QPainter& painter)
{
    if (!m_channelLoaded)
        return;
    // Without an active form, or when disabled, the plain channel is drawn whole and shows no
    // filled part.
    if (!m_hasActiveChannel || !m_enabled) {
        painter.drawImage(QPoint(0, 0), m_channel);
        return;
    }
    const int pixel = PixelOfPosition(m_position);
    if (m_vertical) {
        // The active image fills the part above the thumb's centre, the plain one the rest.
        painter.drawImage(QPoint(0, pixel), m_channel, QRect(0, pixel, m_width, m_height - pixel));
        painter.drawImage(QPoint(0, 0), m_activeChannel, QRect(0, 0, m_width, pixel));
        return;
    }
    // Rounds the end of the filled part up to a multiple of 3: pixel 99 stays 99, pixel 100
    // becomes 102. The active image is drawn second, so it covers the up to two pixels where the
    // parts overlap.
    const int activeEnd = (pixel + 2) / 3 * 3;
    painter.drawImage(QPoint(pixel, 0), m_channel, QRect(pixel, 0, m_width - pixel, m_height));
    painter.drawImage(QPoint(0, 0), m_activeChannel, QRect(0, 0, activeEnd, m_height));
}

void CBitmapSlider::DrawThumb(QPainter& painter)
{
    // A disabled slider shows no thumb at all.
    if (!m_thumbLoaded || !m_enabled)
        return;
    const QImage& image = m_dragging && m_hasActiveThumb ? m_activeThumb : m_thumb;
    const int pixel = PixelOfPosition(m_position);
    // Steps back half a thumb from the centre to the image's corner. Across the direction of
    // travel the left or top margin places it.
    const QPoint at = m_vertical ? QPoint(m_marginLeft, pixel - m_thumbHeight / 2)
                                 : QPoint(pixel - m_thumbWidth / 2, m_marginTop);
    painter.drawImage(at, image);
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    // Qt repaints the whole control over its parent's background, so the
    // saved thumb background and the exclusive-or focus removal of a partial
    // repaint become simply drawing the current state.
    QPainter painter(this);
    DrawChannel(painter);
    DrawThumb(painter);
    if (m_drawFocusRect && m_hasFocus && m_enabled) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
        // so it is shrunk to keep the right and bottom edges visible.
        painter.drawRect(m_controlRect.adjusted(0, 0, -1, -1));
    }
    if (m_showValue) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(m_controlRect, Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(m_position));
    }
}

/*
 * Keeps a range, a position and colours, and paints them as a bar with a caption that changes
 * colour where the bar covers it. Callers use the methods directly or go through SendMessage,
 * which unpacks numeric arguments and calls the same methods; setters that affect the picture
 * repaint at once. In marquee mode a timer moves the position one unit per tick, back and forth.
 * The direction is shared by all bars of the process, so one bar turning round turns the others as
 * well.
 */
#include "ui/controls/CTextProgressCtrl.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

#include "ui/controls/CMemDC2.h"

namespace {

// One marquee direction for every bar of the process.
int g_marqueeDirection = 1;

// Red is the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor FromColorRef(uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {}

intptr_t CTextProgressCtrl::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    const auto w = static_cast<int>(wParam);
    const auto colour = static_cast<uint32_t>(lParam);
    switch (message) {
        case 0x401:
            return SetRange(static_cast<uint32_t>(lParam));
        case 0x402:
            return SetPos(w);
        case 0x403:
            return DeltaPos(w);
        case 0x404:
            return SetStep(w);
        case 0x405:
            return StepIt();
        case 0x406:
            return SetRange32(w, static_cast<int>(lParam));
        case 0x407: {
            // Here lParam is the address of two ints, minimum first; with null only the return
            // value is delivered.
            auto* pair = reinterpret_cast<int*>(lParam);
            return GetRange(w != 0, pair, pair ? pair + 1 : nullptr);
        }
        case 0x408:
            return GetPos();
        case 0x409:
            return SetBarColour(colour);
        case 0x2001:
            return SetBkColour(colour);
        case 0x40A:
            return SetMarquee(w != 0, static_cast<int>(lParam));
        case 0x464:
            return GetBarColour();
        case 0x465:
            return GetBkColour();
        case 0x466:
            return SetTextColour(colour);
        case 0x467:
            return GetTextColour();
        case 0x468:
            return SetTextBkColour(colour);
        case 0x469:
            return GetTextBkColour();
        case 0x46A:
            return SetShowPercent(w != 0);
        case 0x46B:
            return SetTextAlign(w);
        case 0x46C:
            return SetMarqueeSize(w);
        default:
            return 0;
    }
}

void CTextProgressCtrl::Redraw()
{
    repaint();
}

uint32_t CTextProgressCtrl::SwapColour(uint32_t& field, uint32_t colour)
{
    // After the swap the parameter holds the previous colour, which is what the setters return.
    // That can be the system colour marker instead of a real colour.
    std::swap(field, colour);
    Redraw();
    return colour;
}

intptr_t CTextProgressCtrl::SetRange(uint32_t packedRange)
{
    // The 16-bit casts keep the sign: 0x0064FFF6 means -10 to 100.
    return SetRange32(static_cast<int16_t>(packedRange & 0xFFFF),
                      static_cast<int16_t>(packedRange >> 16));
}

intptr_t CTextProgressCtrl::SetRange32(int minimum, int maximum)
{
    // The old limits are packed into 16 bits each, so larger values come back cut; GetRange gives
    // them in full. The position is not adjusted to the new range here.
    const intptr_t old = (m_minimum & 0xFFFF) | ((m_maximum & 0xFFFF) << 16);
    m_minimum = minimum;
    m_maximum = maximum;
    Redraw();
    return old;
}

int CTextProgressCtrl::GetRange(bool wantMinimum, int* low, int* high) const
{
    if (low)
        *low = m_minimum;
    if (high)
        *high = m_maximum;
    return wantMinimum ? m_minimum : m_maximum;
}

int CTextProgressCtrl::MarqueeEnd() const
{
    // The position at which the block has just left the bar. With maximum 100 and size 40 this is
    // 140: the block then spans 100 to 140.
    return static_cast<int>(((m_marqueeSize + 100.0) * m_maximum + 0.5) / 100.0);
}

int CTextProgressCtrl::SetPos(int position)
{
    const int old = m_position;
    const int top = m_marquee ? MarqueeEnd() : m_maximum;
    // Out-of-range positions are clamped, not rejected. Marquee mode allows positions beyond the
    // maximum so that the block can run out of view.
    m_position = std::min(std::max(position, m_minimum), top);
    Redraw();
    return old;
}

int CTextProgressCtrl::DeltaPos(int delta)
{
    return SetPos(m_position + delta);
}

int CTextProgressCtrl::SetStep(int step)
{
    const int old = m_step;
    m_step = step;
    return old;
}

int CTextProgressCtrl::StepIt()
{
    int p = m_position + m_step;
    // Stepping past one end wraps round to the other: in 0 to 100, position 95 with step 10 gives
    // 105 and so 5. SetPos clamps what is still outside after a step longer than the range.
    if (p < m_minimum)
        p = m_maximum - (m_minimum - p);
    else if (p > m_maximum)
        p = m_minimum + (p - m_maximum);
    return SetPos(p);
}

uint32_t CTextProgressCtrl::SetBarColour(uint32_t colour)
{
    return SwapColour(m_barColour, colour);
}

uint32_t CTextProgressCtrl::SetBkColour(uint32_t colour)
{
    return SwapColour(m_backColour, colour);
}

uint32_t CTextProgressCtrl::SetTextColour(uint32_t colour)
{
    return SwapColour(m_textColour, colour);
}

uint32_t CTextProgressCtrl::SetTextBkColour(uint32_t colour)
{
    return SwapColour(m_textBackColour, colour);
}

uint32_t CTextProgressCtrl::GetBarColour() const
{
    // The marker is resolved on each read, so an unset colour follows later palette changes; the
    // other colour getters do the same.
    return m_barColour == kSystemColour ? ToColorRef(palette().color(QPalette::Highlight))
                                        : m_barColour;
}

uint32_t CTextProgressCtrl::GetBkColour() const
{
    return m_backColour == kSystemColour ? ToColorRef(palette().color(QPalette::Button))
                                         : m_backColour;
}

uint32_t CTextProgressCtrl::GetTextColour() const
{
    return m_textColour == kSystemColour ? ToColorRef(palette().color(QPalette::WindowText))
                                         : m_textColour;
}

uint32_t CTextProgressCtrl::GetTextBkColour() const
{
    return m_textBackColour == kSystemColour ? ToColorRef(palette().color(QPalette::Base))
                                             : m_textBackColour;
}

bool CTextProgressCtrl::SetMarquee(bool on, int periodMs)
{
    // Switching the marquee on or off also drops the percentage, so the caption becomes the window
    // title again.
    m_showPercent = 0;
    m_marquee = on;
    // The period is kept at 1 ms or more, as a zero timer would fire on each pass of the event
    // loop.
    if (on)
        m_marqueeTimer.start(std::max(periodMs, 1), this);
    else
        m_marqueeTimer.stop();
    Redraw();
    return on;
}

bool CTextProgressCtrl::SetShowPercent(bool on)
{
    const bool old = m_showPercent;
    m_showPercent = on;
    Redraw();
    return old;
}

int CTextProgressCtrl::SetTextAlign(int align)
{
    const int old = m_textAlign;
    m_textAlign = align;
    Redraw();
    return old;
}

void CTextProgressCtrl::SetVertical(bool on)
{
    m_vertical = on;
    Redraw();
}

void CTextProgressCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window title serves as the caption, so a new title needs a repaint.
    if (event->type() == QEvent::WindowTitleChange)
        Redraw();
}

int CTextProgressCtrl::SetMarqueeSize(int percent)
{
    m_marqueeSize = percent;
    Redraw();
    return percent;
}

void CTextProgressCtrl::MarqueeStep()
{
    const int p = m_position;
    // The turn and the first step back happen in the same tick: at an end of 140 the next position
    // is 139.
    if (g_marqueeDirection == 1 && p >= MarqueeEnd())
        g_marqueeDirection = -1;
    else if (g_marqueeDirection == -1 && p <= m_minimum)
        g_marqueeDirection = 1;
    SetPos(p + g_marqueeDirection);
}

void CTextProgressCtrl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_marqueeTimer.timerId())
        MarqueeStep();
    else
        QWidget::timerEvent(event);
}

double CTextProgressCtrl::Fraction() const
{
    // Callers must rule out an empty range first, since it would divide by zero. In marquee mode
    // the result can exceed 1.
    return (m_position - m_minimum) / (static_cast<double>(m_maximum) - m_minimum);
}

QString CTextProgressCtrl::DisplayText() const
{
    if (!m_showPercent)
        return windowTitle();
    if (m_minimum >= m_maximum)
        return QString();
    // Adding 0.5 rounds to the nearest percent: 2 of 3 shows 67%.
    return QStringLiteral("%1%").arg(static_cast<int>(Fraction() * 100 + 0.5));
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    if (m_minimum >= m_maximum)
        return;
    QPainter target(this);
    // Declared after the target painter, so it is destroyed first and can still copy its image
    // there, on the early return below too.
    CMemDC2 dc(&target, rect());
    QPainter& painter = dc.Painter();
    // A flat sunken edge; the bar lives inside it.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const double fraction = Fraction();
    const int length = m_vertical ? inner.height() : inner.width();
    const int filled = static_cast<int>(length * fraction);
    // The marquee block is a rounded percentage of the length: 200 pixels at size 40 give 80. An
    // ordinary bar is one block from the start.
    const int block = m_marquee ? (length * m_marqueeSize + 50) / 100 : filled;
    // The bar as [start, end) along the length, measured from the far end for
    // a vertical bar.
    const int end = std::min(filled, length);
    // Zero while the block is still coming in: 50 filled with a block of 80 would start at -30, so
    // only 50 pixels show.
    const int start = std::max(m_marquee ? filled - block : 0, 0);
    QRect bar;
    if (m_vertical)
        bar =
            QRect(inner.left(), inner.bottom() + 1 - end, inner.width(), std::max(end - start, 0));
    else
        bar = QRect(inner.left() + start, inner.top(), std::max(end - start, 0), inner.height());
    if (m_marquee && m_vertical) {
        // The vertical marquee hangs down from the bar's top.
        const int top = inner.bottom() + 1 - filled;
        // The top may lie above the edge, and the intersection cuts that part off. With rows 1 to
        // 100, 120 filled and a block of 40, the top is -19 and rows 1 to 20 remain.
        bar = QRect(inner.left(), top, inner.width(), std::min(block, inner.bottom() + 1 - top)) &
              inner;
    }
    painter.fillRect(inner, FromColorRef(GetBkColour()));
    painter.fillRect(bar, FromColorRef(GetBarColour()));

    const QString text = DisplayText();
    if (text.isEmpty())
        return;
    // The control's font, which Qt inherits from the parent unless set.
    const QFont font = this->font();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    QPoint origin;  // top-left of the text box before any turn
    if (m_vertical) {
        // Vertical text runs upwards, so y is its lower end, where the first letter starts.
        // Alignment 0 begins at the bottom, 2 ends near the top, and other values centre it.
        int y = m_textAlign == 0   ? inner.bottom() - 3
                : m_textAlign == 2 ? inner.top() + textWidth + 2
                                   : inner.top() + textWidth + (inner.height() - textWidth) / 2;
        origin = QPoint(inner.left() + (inner.width() - textHeight) / 2, y);
    } else {
        int x = m_textAlign == 0   ? inner.left() + 2
                : m_textAlign == 2 ? inner.right() + 1 - textWidth - 3
                                   : inner.left() + (inner.width() - textWidth) / 2;
        origin = QPoint(x, inner.top() + (inner.height() - textHeight) / 2);
    }
    auto drawPart = [&](const QRegion& part, uint32_t colour) {
        painter.save();
        // The clip must be set before the translation and rotation, because the region is in the
        // widget's coordinates. The save and restore keep both from affecting the next part.
        painter.setClipRegion(part);
        painter.setPen(FromColorRef(colour));
        if (m_vertical) {
            painter.translate(origin);
            // A quarter turn anticlockwise makes the text's x axis point up.
            painter.rotate(-90);
            painter.drawText(QRect(0, 0, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop,
                             text);
        } else {
            painter.drawText(QRect(origin, QSize(textWidth, textHeight)),
                             Qt::AlignLeft | Qt::AlignTop, text);
        }
        painter.restore();
    };
    // The same text is drawn twice in the same place through complementary clips, so a letter
    // crossed by the bar's edge shows both colours.
    drawPart(QRegion(inner).subtracted(QRegion(bar)), GetTextColour());
    drawPart(QRegion(bar), GetTextBkColour());
}

/*
 * Paints a flat button in layers: background by checked state, caption coloured by pressed and
 * hovered state, then the two edge lines. The text and check setters store their value and trigger
 * the redraw.
 */
#include "ui/controls/CScrollButton.h"

#include <QPainter>

CScrollButton::CScrollButton(QWidget* parent)
    : CHoverButton(parent), m_font(QStringLiteral("Arial"))
{
    m_font.setPixelSize(11);
    m_font.setWeight(QFont::Bold);
}

void CScrollButton::SetText(const QString& text)
{
    m_text = text;
    update();
}

void CScrollButton::SetCheck(bool checked)
{
    m_checked = checked;
    // Redraws before returning, where update() would wait for the event loop.
    repaint();
}

int CScrollButton::TextLeft() const
{
    return m_text.size() == 1 ? 2 : 0;
}

QColor CScrollButton::TextColour() const
{
    if (isDown())
        return QColor(0, 110, 224);
    if (IsHovered())
        return QColor(0, 209, 255);
    return Qt::white;
}

void CScrollButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect item = rect();
    painter.fillRect(item, m_checked ? m_checkedBrush : m_normalBrush);
    if (!m_text.isEmpty()) {
        QRect textRect = item;
        // Moves the left edge only; the right edge stays, so the rectangle gets narrower instead
        // of shifting.
        textRect.setLeft(TextLeft());
        painter.setFont(m_font);
        painter.setPen(TextColour());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }
    // Drawn last so that the edge lines lie over the background and the text.
    painter.fillRect(QRect(item.left(), item.top(), item.width(), 1), m_topLineBrush);
    painter.fillRect(QRect(item.left(), item.bottom(), item.width(), 1), m_bottomLineBrush);
}

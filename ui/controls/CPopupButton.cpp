/*
 * Draws a button of any width from three strips that hold the four states side by side, with the
 * caption on top. CurrentState supplies the index that selects the part of each strip and the text
 * colour.
 */
#include "ui/controls/CPopupButton.h"

#include <QPainter>

#include "ui/skin/SkinImages.h"

CPopupButton::CPopupButton(QWidget* parent) : CHoverButton(parent) {}

void CPopupButton::SetImages(int leftId, int middleId, int rightId, const QString& caption)
{
    m_leftImage = LoadSkinBitmap(leftId);
    m_middleImage = LoadSkinBitmap(middleId);
    m_rightImage = LoadSkinBitmap(rightId);
    m_caption = caption;
    m_loaded = 1;
    update();
}

int CPopupButton::CurrentState() const
{
    if (IsDisabled())
        return 3;
    if (isDown())
        return 2;
    return IsHovered() ? 1 : 0;
}

void CPopupButton::paintEvent(QPaintEvent*)
{
    if (!m_loaded)
        return;
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int s = CurrentState();
    // Each state takes three pixels of a cap strip, so pressed (2) reads from x = 6.
    painter.drawImage(QRect(0, 0, 3, h), m_leftImage, QRect(3 * s, 0, 3, h));
    painter.drawImage(QRect(w - 3, 0, 3, h), m_rightImage, QRect(3 * s, 0, 3, h));
    // The middle strip has one column per state. At a width of 6 or less the caps leave no room
    // for it.
    if (w > 6)
        painter.drawImage(QRect(3, 0, w - 6, h), m_middleImage, QRect(s, 0, 1, h));
    painter.setPen(s == 3 ? QColor(154, 154, 154) : QColor(86, 86, 86));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

/*
 * Loads a strip of equally wide frames and draws the one that fits the button's state, unscaled,
 * at the top left. SetPng stores the frame size that paintEvent needs to cut a frame out, and the
 * loaded flag keeps paintEvent from drawing while there is no strip.
 */
#include "ui/controls/CPngButton.h"

#include <QPainter>

#include "ui/skin/SkinImages.h"

CPngButton::CPngButton(QWidget* parent) : CHoverButton(parent) {}

void CPngButton::SetPng(int id, int frameCount)
{
    if (id == m_pngId)
        return;
    // Stored before loading, so after a failed load the same id is not tried again.
    m_pngId = id;
    m_image = QImage();
    m_loaded = 0;
    QImage strip = LoadSkinPng(id);
    if (strip.isNull())
        return;
    m_image = std::move(strip);
    m_frameCount = frameCount < 1 ? 1 : frameCount;
    m_frameWidth = StripFrameWidth(m_image, m_frameCount);
    m_frameHeight = m_image.height();
    m_loaded = 1;
    update();
}

void CPngButton::SetCheck(bool checked)
{
    m_checked = checked;
    update();
}

int CPngButton::FrameFor(int frameCount, bool disabled, bool checked, bool pressed, bool hovered)
{
    // Checked has its own frame 4 when the strip has five or more frames; with four it shares
    // frame 2 with pressed.
    int four = 0;
    if (disabled)
        four = 3;
    else if (checked)
        four = frameCount >= 5 ? 4 : 2;
    else if (pressed)
        four = 2;
    else if (hovered)
        four = 1;
    return StripFrame(frameCount, disabled, checked, pressed, hovered, four);
}

int CPngButton::CurrentFrame() const
{
    return FrameFor(m_frameCount, IsDisabled(), m_checked, isDown(), IsHovered());
}

void CPngButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backgroundBrush.style() != Qt::NoBrush)
        painter.fillRect(rect(), m_backgroundBrush);
    if (!m_loaded)
        return;
    const QRect source(CurrentFrame() * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    painter.drawImage(QPoint(0, 0), m_image, source);
}

/*
 * Shows one frame of a bitmap strip according to the button's state and can report the left button
 * going down and up to the parent. SetBitmap loads the strip, works out the frame size and resizes
 * the widget to it; paintEvent then cuts out the frame that CurrentFrame names. The mouse handlers
 * post their message first and then let the base class do the normal button work, so clicks still
 * happen in notify mode.
 */
#include "ui/controls/CSimpleButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

CSimpleButton::CSimpleButton(QWidget* parent) : CHoverButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CSimpleButton::SetBitmap(int id, int frameCount)
{
    if (id == m_bitmapId)
        return;
    // Remembered even if loading fails: the button then stays blank, and asking for the same id
    // again returns early.
    m_bitmapId = id;
    m_bitmap = QImage();
    m_loaded = 0;
    QImage strip = LoadSkinBitmap(id);
    if (strip.isNull())
        return;
    m_bitmap = std::move(strip);
    // At least 1, because the frame width is worked out from this count.
    m_frameCount = frameCount < 1 ? 1 : frameCount;
    m_frameWidth = StripFrameWidth(m_bitmap, m_frameCount);
    m_frameHeight = m_bitmap.height();
    resize(m_frameWidth, m_frameHeight);
    m_loaded = 1;
    update();
}

void CSimpleButton::SetCheck(bool checked)
{
    m_checked = checked;
    update();
}

int CSimpleButton::FrameFor(int frameCount, bool disabled, bool checked, bool pressed, bool hovered)
{
    // Checked outranks pressed and shares frame 2 with hovered, so a checked button looks the same
    // while it is held down. StripFrame uses this value only for 4 or more frames other than 8.
    int four = 0;
    if (disabled)
        four = 3;
    else if (checked)
        four = 2;
    else if (pressed)
        four = 1;
    else if (hovered)
        four = 2;
    return StripFrame(frameCount, disabled, checked, pressed, hovered, four);
}

int CSimpleButton::CurrentFrame() const
{
    return FrameFor(m_frameCount, IsDisabled(), m_checked, isDown(), IsHovered());
}

void CSimpleButton::paintEvent(QPaintEvent*)
{
    if (!m_loaded)
        return;
    QPainter painter(this);
    const QRect source(CurrentFrame() * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    // Stretching fills the whole widget if it was resized after loading; otherwise the frame keeps
    // its own size.
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_bitmap, source);
    } else {
        painter.drawImage(QPoint(0, 0), m_bitmap, source);
    }
    // Limited to the strips where checked and hovered share a frame, so the outline tells them
    // apart; an 8-frame strip has separate checked frames.
    if (m_outline && m_checked && m_frameCount >= 4 && m_frameCount != 8) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // hence the -1. The second outline lies one pixel further in.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(QColor(0, 168, 255));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

uintptr_t CSimpleButton::NotifyWParam() const
{
    // Low half: the control id; high half: the low bits of the button's
    // identity, standing in for its window handle.
    const auto self = reinterpret_cast<uintptr_t>(this) & 0xFFFF;
    // Control id 5 and low identity bits 0x1234 give 0x12340005.
    return (static_cast<uintptr_t>(ControlId(this)) & 0xFFFF) | (self << 16);
}

void CSimpleButton::mousePressEvent(QMouseEvent* event)
{
    if (m_notifyMode && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        const QPoint p = event->position().toPoint();
        // The position is packed as x in the low and y in the high 16 bits: (3, 2) becomes
        // 0x00020003.
        PostWindowMessage(parentWidget(), WM_BUTTON_PRESSED, NotifyWParam(),
                          static_cast<intptr_t>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
        m_pressed = 1;
    }
    CHoverButton::mousePressEvent(event);
}

void CSimpleButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release is reported only after a reported press. It may lie outside the button, and a
    // negative coordinate is then cut to 16 bits, -1 becoming 0xFFFF.
    if (m_notifyMode && event->button() == Qt::LeftButton && m_pressed) {
        const QPoint p = event->position().toPoint();
        PostWindowMessage(parentWidget(), WM_BUTTON_RELEASED, NotifyWParam(),
                          static_cast<intptr_t>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
        m_pressed = 0;
    }
    CHoverButton::mouseReleaseEvent(event);
}

void CSimpleButton::keyPressEvent(QKeyEvent* event)
{
    // Character keys stop here (no mnemonics, nothing typed through to the
    // dialog); Space still clicks and Enter and Escape reach the dialog.
    const QString text = event->text();
    // Space is printable too, so it is let through by its key code; Enter and Escape carry control
    // characters, which isPrint rejects.
    if (event->key() != Qt::Key_Space && !text.isEmpty() && text.at(0).isPrint()) {
        event->accept();
        return;
    }
    CHoverButton::keyPressEvent(event);
}

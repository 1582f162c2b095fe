/*
 * Turns enter and leave events into a hover flag, a call of the OnHover hook and a repaint, and
 * maps a button's state to a frame number in an image strip.
 */
#include "ui/controls/CHoverButton.h"

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

void CHoverButton::SetToolTipText(const QString& text)
{
    setToolTip(text);
}

void CHoverButton::OnHover(bool) {}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    // Set before the hook runs, so an override of OnHover that asks IsHovered gets the new state.
    m_hover = 1;
    OnHover(true);
    update();
    QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    m_hover = 0;
    OnHover(false);
    update();
    QAbstractButton::leaveEvent(event);
}

int CHoverButton::StripFrame(int frameCount, bool disabled, bool checked, bool pressed,
                             bool hovered, int fourFrame)
{
    // The second half repeats the four states for a checked button: checked and pressed gives 4 +
    // 1 = 5. Disabled outranks pressed, which outranks hovered.
    if (frameCount == 8) {
        const int base = checked ? 4 : 0;
        if (disabled)
            return base + 3;
        if (pressed)
            return base + 1;
        return hovered ? base + 2 : base;
    }
    if (frameCount >= 4)
        return fourFrame;
    if (frameCount == 3) {
        if (pressed)
            return 1;
        return hovered ? 2 : 0;
    }
    return 0;
}

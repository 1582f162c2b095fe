/*
 * Chooses the colour the off-screen image starts with from the widget being painted.
 */
#include "ui/controls/CMemDC2.h"

#include <QDialog>
#include <QWidget>

CMemDC2::CMemDC2(QPainter* target, const std::optional<QRect>& rect) : CMemDC(target, rect)
{
    if (!IsMemory())
        return;
    // Null when the painter's device is not a widget, for example an image; the painter's
    // background colour is then used.
    auto* widget = dynamic_cast<QWidget*>(target->device());
    if (widget && qobject_cast<QDialog*>(widget))
        Surface().fill(widget->palette().color(QPalette::Button));
    else if (widget && widget->autoFillBackground())
        Surface().fill(widget->palette().color(widget->backgroundRole()));
    else
        Surface().fill(target->background().color());
}

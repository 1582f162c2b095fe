#include "ui/controls/CMemDC1.h"

CMemDC1::CMemDC1(QPainter* target, const std::optional<QRect>& rect, bool copyBackground)
    : CMemDC(target, rect)
{
    if (!IsMemory())
        return;
    if (!copyBackground) {
        Surface().fill(target->background().color());
        return;
    }
    // An image target gives its pixels; a widget's pixels below are drawn
    // already, so the transparent start shows them.
    if (auto* image = dynamic_cast<QImage*>(target->device()))
        Painter().drawImage(Rect().topLeft(), *image, Rect());
}

/*
 * Redirects painting into a transparent image the size of the target area, and the destructor
 * draws that image onto the target; a printer is painted directly.
 */
#include "ui/controls/CMemDC.h"

#include <QPaintDevice>

namespace {

QRect TargetArea(QPainter* target, const std::optional<QRect>& rect)
{
    if (rect)
        return *rect;
    if (target->hasClipping())
        return target->clipBoundingRect().toAlignedRect();
    return QRect(QPoint(0, 0), QSize(target->device()->width(), target->device()->height()));
}

}  // namespace

CMemDC::CMemDC(QPainter* target, const std::optional<QRect>& rect)
    : m_target(target),
      m_rect(TargetArea(target, rect)),
      m_isMemory(target->device()->devType() != QInternal::Printer)
{
    if (!m_isMemory)
        return;
    m_image = QImage(m_rect.size(), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_painter.emplace(&m_image);
    m_painter->setFont(target->font());
    // Lets callers keep the target's coordinates: with a rectangle at (10, 20), a point drawn
    // there lands on image pixel (0, 0).
    m_painter->translate(-m_rect.topLeft());
}

CMemDC::~CMemDC()
{
    if (!m_isMemory)
        return;
    // Drawing must be finished before the image is read. The target painter must still be active
    // here, so it has to outlive this object.
    m_painter->end();
    m_target->drawImage(m_rect.topLeft(), m_image);
}

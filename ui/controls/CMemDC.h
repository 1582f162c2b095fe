// Off-screen drawing surface for a control's paint: drawing goes into an
// image of the rectangle, which is copied to the target when the surface
// ends. A printer target is drawn on directly. CMemDC1 and CMemDC2 differ
// only in how the surface starts. GUI thread only; lives within one paint.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

class CMemDC {
public:
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    virtual ~CMemDC();

    // The painter to draw with, in the target's coordinates.
    QPainter& Painter() { return m_isMemory ? *m_painter : *m_target; }
    QPainter* operator->() { return &Painter(); }
    bool IsMemory() const { return m_isMemory; }
    QRect Rect() const { return m_rect; }

protected:
    // rect: the part of the target; none for the target's whole clip area.
    CMemDC(QPainter* target, const std::optional<QRect>& rect);
    QImage& Surface() { return m_image; }

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_isMemory;
    QImage m_image;
    std::optional<QPainter> m_painter;
};

/*
 * Backs GDI-style drawing calls with a QPainter that stays open on the target image for the
 * context's whole life, so the image must outlive the context. The free functions answer 0 or
 * false for a null context.
 */
#include "platform/ddraw/CDeviceContext.h"

#include <QColor>

CDeviceContext::CDeviceContext(QImage& target) : m_painter(&target) {}

int CDeviceContext::SetBackgroundMode(int mode)
{
    const int old = m_backgroundMode;
    m_backgroundMode = mode;
    // Only 1 selects transparent; any other value gives opaque.
    m_painter.setBackgroundMode(mode == 1 ? Qt::TransparentMode : Qt::OpaqueMode);
    return old;
}

int SetBkMode(HDC dc, int mode)
{
    return dc ? dc->SetBackgroundMode(mode) : 0;
}

bool FrameRect(HDC dc, const RECT* rect, COLORREF colour)
{
    if (!dc || !rect || IsRectEmpty(*rect))
        return false;
    const QColor c(static_cast<int>(GetRValue(colour)), static_cast<int>(GetGValue(colour)),
                   static_cast<int>(GetBValue(colour)));
    QPainter& p = dc->Painter();
    const int w = RectWidth(*rect);
    const int h = RectHeight(*rect);
    p.fillRect(rect->left, rect->top, w, 1, c);
    // Right and bottom are exclusive, so a rectangle from 0 to 10 has its border on pixels 0 and
    // 9.
    p.fillRect(rect->left, rect->bottom - 1, w, 1, c);
    p.fillRect(rect->left, rect->top, 1, h, c);
    p.fillRect(rect->right - 1, rect->top, 1, h, c);
    return true;
}

bool BitBlt(HDC dc, const RECT& target, const QImage& bitmap)
{
    if (!dc || bitmap.isNull() || IsRectEmpty(target))
        return false;
    // A plain copy takes the colour bytes as they are and ignores alpha.
    const QImage opaque = bitmap.format() == QImage::Format_ARGB32
                              ? QImage(bitmap.constBits(), bitmap.width(), bitmap.height(),
                                       bitmap.bytesPerLine(), QImage::Format_RGB32)
                              : bitmap.convertToFormat(QImage::Format_RGB32);
    QPainter& p = dc->Painter();
    // Source mode overwrites the target instead of blending; save and restore keep that mode from
    // leaking into later drawing.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Nothing is stretched: a target 100 wide with a bitmap 60 wide gets 60 columns, and a larger
    // bitmap is cut to the target's size.
    p.drawImage(QPoint(target.left, target.top), opaque,
                QRect(0, 0, RectWidth(target), RectHeight(target)).intersected(bitmap.rect()));
    p.restore();
    return true;
}

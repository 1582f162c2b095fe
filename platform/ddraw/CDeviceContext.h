// The device context GetDC hands out for a surface: a QPainter on the
// surface's memory for the few GDI calls the renderer makes (an outline and a
// bitmap copy). HDC is a pointer to one; the surface owns it from GetDC to
// ReleaseDC, and only the thread that got it uses it.
#pragma once

#include <QImage>
#include <QPainter>

#include "platform/core/WinTypes.h"

class CDeviceContext {
public:
    explicit CDeviceContext(QImage& target);

    QPainter& Painter() { return m_painter; }
    int BackgroundMode() const { return m_backgroundMode; }
    int SetBackgroundMode(int mode);

private:
    QPainter m_painter;
    int m_backgroundMode = 2;  // opaque, as a fresh GDI context
};

using HDC = CDeviceContext*;

// GDI's calls as the renderer uses them.
int SetBkMode(HDC dc, int mode);
// A one-pixel frame just inside rect (right and bottom exclusive), in colour;
// the stand-in takes the colour where GDI takes a brush of it.
bool FrameRect(HDC dc, const RECT* rect, COLORREF colour);
// Copies bitmap from its top-left corner into target, unscaled; what lies
// outside the bitmap or the surface is left alone.
bool BitBlt(HDC dc, const RECT& target, const QImage& bitmap);

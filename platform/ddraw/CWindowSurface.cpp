/*
 * Keeps one window's cut of the screen, mapping screen coordinates to a front image whose pixel
 * (0, 0) lies at the corner of m_screen. The image and the rectangle are touched only in callbacks
 * run by m_front, so they change together. Nothing can be written before a client area with some
 * size is set.
 */
#include "platform/ddraw/CWindowSurface.h"

#include <QPainter>
#include <algorithm>

void CWindowSurface::SetScreenRect(const RECT& screen)
{
    // A new size is no write: nothing is told.
    m_front.Change([&](QImage& front) {
        const int w = std::max(0, RectWidth(screen));
        const int h = std::max(0, RectHeight(screen));
        // A mere move keeps the old pixels; only another size replaces the image.
        if (front.width() != w || front.height() != h) {
            front = QImage(w, h, QImage::Format_RGB32);
            front.fill(Qt::black);
        }
        m_screen = screen;
        return false;
    });
}

RECT CWindowSurface::ScreenRect() const
{
    RECT screen{};
    m_front.Read([&](const QImage&) { screen = m_screen; });
    return screen;
}

void CWindowSurface::SetOnUpdated(std::function<void()> onUpdated)
{
    m_front.SetOnChanged(std::move(onUpdated));
}

bool CWindowSurface::Write(const QImage& picture, const RECT& at, const RECT& clip)
{
    return m_front.Change([&](QImage& front) {
        // For a picture 100 wide at x 50 and a client area from 80 to 120, columns 30 to 69 land
        // at front x 0.
        const int left = std::max({at.left, clip.left, m_screen.left});
        const int top = std::max({at.top, clip.top, m_screen.top});
        const int right = std::min({at.left + picture.width(), clip.right, m_screen.right});
        const int bottom = std::min({at.top + picture.height(), clip.bottom, m_screen.bottom});
        if (right <= left || bottom <= top || front.isNull())
            return false;
        QPainter painter(&front);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(left - m_screen.left, top - m_screen.top), picture,
                          QRect(left - at.left, top - at.top, right - left, bottom - top));
        painter.end();
        return true;
    });
}

QImage CWindowSurface::Front() const { return m_front.Copy(); }

void CWindowSurface::PaintFront(const std::function<void(const QImage&)>& paint) const
{
    m_front.Read(paint);
}

uint64_t CWindowSurface::WriteCount() const { return m_front.ChangeCount(); }

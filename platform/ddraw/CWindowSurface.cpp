#include "platform/ddraw/CWindowSurface.h"

#include <QPainter>
#include <algorithm>

void CWindowSurface::SetScreenRect(const RECT& screen)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int w = std::max(0, RectWidth(screen));
    const int h = std::max(0, RectHeight(screen));
    if (m_front.width() != w || m_front.height() != h) {
        m_front = QImage(w, h, QImage::Format_RGB32);
        m_front.fill(Qt::black);
    }
    m_screen = screen;
}

RECT CWindowSurface::ScreenRect() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screen;
}

void CWindowSurface::SetOnUpdated(std::function<void()> onUpdated)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onUpdated = std::move(onUpdated);
}

bool CWindowSurface::Write(const QImage& picture, const RECT& at, const RECT& clip)
{
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int left = std::max({at.left, clip.left, m_screen.left});
        const int top = std::max({at.top, clip.top, m_screen.top});
        const int right = std::min({at.left + picture.width(), clip.right, m_screen.right});
        const int bottom = std::min({at.top + picture.height(), clip.bottom, m_screen.bottom});
        if (right <= left || bottom <= top || m_front.isNull())
            return false;
        QPainter painter(&m_front);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(left - m_screen.left, top - m_screen.top), picture,
                          QRect(left - at.left, top - at.top, right - left, bottom - top));
        painter.end();
        ++m_writes;
        notify = m_onUpdated;
    }
    if (notify)
        notify();
    return true;
}

QImage CWindowSurface::Front() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_front.copy();
}

void CWindowSurface::PaintFront(const std::function<void(const QImage&)>& paint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    paint(m_front);
}

uint64_t CWindowSurface::WriteCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

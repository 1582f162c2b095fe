#include "platform/d3d9/CPresentTarget.h"

#include <cstring>

void CPresentTarget::SetClientSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientSize = QSize(width, height);
}

QSize CPresentTarget::ClientSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clientSize;
}

void CPresentTarget::SetOnPresented(std::function<void()> onPresented)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onPresented = std::move(onPresented);
}

void CPresentTarget::Show(const QImage& source, const QRect& sourceRect)
{
    const QRect area = sourceRect.intersected(source.rect());
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The frame's memory is kept from present to present: a fresh block
        // of this size each time costs more than the copy itself.
        if (m_frame.size() != area.size() || m_frame.format() != source.format())
            m_frame = QImage(area.size(), source.format());
        const size_t rowBytes = static_cast<size_t>(area.width()) * static_cast<size_t>(source.depth() / 8);
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(m_frame.scanLine(y), source.constScanLine(area.top() + y) + area.left() * (source.depth() / 8),
                        rowBytes);
        ++m_presents;
        notify = m_onPresented;
    }
    if (notify)
        notify();
}

QImage CPresentTarget::Frame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame.copy();
}

void CPresentTarget::PaintFrame(const std::function<void(const QImage&)>& paint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    paint(m_frame);
}

uint64_t CPresentTarget::PresentCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_presents;
}

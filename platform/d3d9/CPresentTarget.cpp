#include "platform/d3d9/CPresentTarget.h"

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
    QImage frame = source.copy(sourceRect.intersected(source.rect()));
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = std::move(frame);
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

uint64_t CPresentTarget::PresentCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_presents;
}

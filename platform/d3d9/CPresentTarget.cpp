#include "platform/d3d9/CPresentTarget.h"

#include "platform/d3d9/IDirect3DSurface9.h"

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
        const size_t rowBytes = static_cast<size_t>(area.width()) * static_cast<size_t>(source.depth() / 8);
        m_bits.resize(rowBytes * static_cast<size_t>(area.height()));
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(m_bits.data() + y * rowBytes,
                        source.constScanLine(area.top() + y) + area.left() * (source.depth() / 8), rowBytes);
        m_frame = QImage(m_bits.data(), area.width(), area.height(), static_cast<qsizetype>(rowBytes),
                         source.format());
        ++m_presents;
        notify = m_onPresented;
    }
    if (notify)
        notify();
}

bool CPresentTarget::Flip(IDirect3DSurface9& backBuffer)
{
    const QImage view = backBuffer.View();
    if (view.isNull())
        return false;
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!backBuffer.ExchangeBits(m_bits))
            return false;
        m_frame = QImage(m_bits.data(), view.width(), view.height(), view.bytesPerLine(), view.format());
        ++m_presents;
        notify = m_onPresented;
    }
    if (notify)
        notify();
    return true;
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

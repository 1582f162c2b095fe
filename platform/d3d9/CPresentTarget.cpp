/*
 * Holds the last presented frame as an image that only views a separate block of pixel memory.
 * Show fills that block by copying, Flip by trading it with the back buffer. Both work inside
 * m_frame's change call, so readers see block and image change together.
 */
#include "platform/d3d9/CPresentTarget.h"

#include "platform/d3d9/IDirect3DSurface9.h"

#include <cstring>

void CPresentTarget::SetClientSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_sizeMutex);
    m_clientSize = QSize(width, height);
}

QSize CPresentTarget::ClientSize() const
{
    std::lock_guard<std::mutex> lock(m_sizeMutex);
    return m_clientSize;
}

void CPresentTarget::SetOnPresented(std::function<void()> onPresented)
{
    m_frame.SetOnChanged(std::move(onPresented));
}

void CPresentTarget::Show(const QImage& source, const QRect& sourceRect)
{
    // Clipping to the source keeps the row copies below inside its memory.
    const QRect area = sourceRect.intersected(source.rect());
    m_frame.Change([&](QImage& frame) {
        // The frame's memory is kept from present to present: a fresh block
        // of this size each time costs more than the copy itself.
        const size_t rowBytes = static_cast<size_t>(area.width()) * static_cast<size_t>(source.depth() / 8);
        m_bits.resize(rowBytes * static_cast<size_t>(area.height()));
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(m_bits.data() + y * rowBytes,
                        source.constScanLine(area.top() + y) + area.left() * (source.depth() / 8), rowBytes);
        // The image does not own its pixels, so it is built anew after the resize, which may have
        // moved the block.
        frame = QImage(m_bits.data(), area.width(), area.height(), static_cast<qsizetype>(rowBytes),
                       source.format());
        return true;
    });
}

bool CPresentTarget::Flip(IDirect3DSurface9& backBuffer)
{
    const QImage view = backBuffer.View();
    if (view.isNull())
        return false;
    return m_frame.Change([&](QImage& frame) {
        if (!backBuffer.ExchangeBits(m_bits))
            return false;
        // The view was taken before the exchange; only its size, stride and format still count, as
        // its pixels now belong to m_bits.
        frame = QImage(m_bits.data(), view.width(), view.height(), view.bytesPerLine(), view.format());
        return true;
    });
}

QImage CPresentTarget::Frame() const { return m_frame.Copy(); }

void CPresentTarget::PaintFrame(const std::function<void(const QImage&)>& paint) const
{
    m_frame.Read(paint);
}

uint64_t CPresentTarget::PresentCount() const { return m_frame.ChangeCount(); }

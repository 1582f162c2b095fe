// What the software device presents to: the "window" of the device. Present
// copies the chosen part of the back buffer here, or, for a flip swap effect,
// trades memory with the back buffer; the owning widget paints the last frame
// on the GUI thread, and tests read it without any window. The client size is
// what the window reports as its client area.
// Thread-safe: the frame and its memory change under the frame's lock; the
// presented callback runs on the presenting thread and must only post to the
// GUI thread.
#pragma once

#include "platform/image/CGuardedImage.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class IDirect3DSurface9;

class CPresentTarget {
public:
    void SetClientSize(int width, int height);
    QSize ClientSize() const;

    void SetOnPresented(std::function<void()> onPresented);

    // Layer side: copies source's rectangle as the new frame.
    void Show(const QImage& source, const QRect& sourceRect);
    // Layer side, flip presentation: the whole back buffer becomes the new
    // frame without a copy, and the back buffer gets the last frame's memory
    // to draw the next one in (what it holds then is undefined, as after any
    // flip). False, nothing shown, when the back buffer is locked.
    bool Flip(IDirect3DSurface9& backBuffer);

    // A copy of the last frame.
    QImage Frame() const;
    // Hands the last frame to paint without copying it (under the lock).
    void PaintFrame(const std::function<void(const QImage&)>& paint) const;
    uint64_t PresentCount() const;

private:
    mutable std::mutex m_sizeMutex;
    QSize m_clientSize{0, 0};
    CGuardedImage m_frame;  // a view of m_bits
    // The frame's memory, kept from present to present; under m_frame's lock.
    std::vector<uint8_t> m_bits;
};

// What one window shows of the DirectDraw primary surface: the window's
// client area in screen coordinates and the front image blits land in. A
// window widget paints the front image on the GUI thread; a window no widget
// registered is only this memory, which tests read.
// Thread-safe: the front image's lock guards the rectangle too, so the widget
// never paints a half-written blit. The updated callback runs on the blitting
// thread after the lock is released and must only post to the GUI thread.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "platform/core/WinTypes.h"
#include "platform/image/CGuardedImage.h"

class CWindowSurface {
public:
    // The client area moved or changed size. A new size starts black.
    void SetScreenRect(const RECT& screen);
    RECT ScreenRect() const;

    void SetOnUpdated(std::function<void()> onUpdated);

    // Writes picture (32-bit RGB), placed at the screen rectangle `at` of its
    // size, clipped to `clip` (screen coordinates) and to the client area.
    // False when nothing of it falls inside.
    bool Write(const QImage& picture, const RECT& at, const RECT& clip);

    QImage Front() const;
    void PaintFront(const std::function<void(const QImage&)>& paint) const;
    uint64_t WriteCount() const;

private:
    CGuardedImage m_front;
    RECT m_screen{};  // under m_front's lock
};

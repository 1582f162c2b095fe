// What one window shows of the DirectDraw primary surface: the window's
// client area in screen coordinates and the front image blits land in. A
// window widget paints the front image on the GUI thread; a window no widget
// registered is only this memory, which tests read.
// Thread-safe: one mutex guards the rectangle and the image, so the widget
// never paints a half-written blit. The updated callback runs on the blitting
// thread after the lock is released and must only post to the GUI thread.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/core/WinTypes.h"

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
    mutable std::mutex m_mutex;
    RECT m_screen{};
    QImage m_front;
    uint64_t m_writes = 0;
    std::function<void()> m_onUpdated;
};

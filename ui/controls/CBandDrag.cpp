/*
 * Filters the window's mouse events and turns a left press in the top band into a window move. The
 * window system is asked first; the drag flag and grab offset are used only if it declines.
 */
#include "ui/controls/CBandDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// The window is also the QObject parent, so the filter is deleted along with it.
CBandDrag::CBandDrag(QWidget* window, int bandHeight)
    : QObject(window), m_window(window), m_bandHeight(bandHeight)
{
    window->installEventFilter(this);
}

bool CBandDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_active || mouse->button() != Qt::LeftButton ||
                mouse->position().y() >= m_bandHeight)
                break;
            QWindow* handle = m_window->windowHandle();
            // The window system may refuse (or not offer) a move: follow the
            // mouse ourselves then.
            if (!handle || !handle->startSystemMove()) {
                m_dragging = true;
                // With the window at (100, 50) and a press at (130, 60) the grab is (30, 10).
                // Moving the mouse to (200, 100) then puts the window at (170, 90), keeping the
                // same point under the cursor.
                m_grab = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging)
                m_window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                               m_grab);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_dragging = false;
            break;
        default:
            break;
    }
    // Every press goes on to the window's own handling.
    return false;
}

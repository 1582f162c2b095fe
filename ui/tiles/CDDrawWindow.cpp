/*
 * Links a widget to a DirectDraw window surface: blits reach the surface through its registered
 * handle, each update report queues a repaint, and paintEvent draws the front image.
 */
#include "ui/tiles/CDDrawWindow.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include "platform/ddraw/CDDrawWindows.h"

CDDrawWindow::CDDrawWindow(QWidget* parent)
    : QWidget(parent), m_surface(std::make_shared<CWindowSurface>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPointer<CDDrawWindow> self(this);
    m_surface->SetOnUpdated([self] {
        // Posted to the application object, which outlives this widget; self is tested on the GUI
        // thread, so a repaint still queued after destruction does nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->update();
            },
            Qt::QueuedConnection);
    });
    // Placed before Register, so the surface has its rectangle by the time the handle can be used.
    PlaceSurface();
    m_handle = CDDrawWindows::Register(m_surface);
}

CDDrawWindow::~CDDrawWindow()
{
    CDDrawWindows::Unregister(m_handle);
    m_surface->SetOnUpdated(nullptr);
}

void CDDrawWindow::PlaceSurface()
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_surface->SetScreenRect(
        RECT{origin.x(), origin.y(), origin.x() + width(), origin.y() + height()});
}

void CDDrawWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A null front image means there is no picture to show yet, so the window is painted black.
    m_surface->PaintFront([&](const QImage& front) {
        if (front.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(QPoint(0, 0), front);
    });
}

void CDDrawWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceSurface();
}

void CDDrawWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    PlaceSurface();
}

void CDDrawWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceSurface();
}

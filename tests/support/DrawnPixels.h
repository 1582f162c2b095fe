// What a shown widget looks like to its user, against what its present state
// would draw. QWidget::grab paints the widget afresh, so it cannot see a
// picture left stale by a change that asked for no repaint; the window's own
// pixels can: on the offscreen platform the screen answers from the window's
// backing store, on X from the server. GUI thread only.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

// Lets the paints already asked for happen (they are posted events), and no
// others.
inline void SettlePaints()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The area of the widget in its window's pixels as they stand; null when the
// window was never drawn.
inline QImage DrawnPixels(const QWidget& widget)
{
    const QWidget* window = widget.window();
    QScreen* screen = window->screen();
    if (!screen || !window->windowHandle())
        return QImage();
    const QRect area(widget.mapTo(window, QPoint(0, 0)), widget.size());
    return screen->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The same area as the window would draw it now, painted afresh.
inline QImage FreshPixels(const QWidget& widget)
{
    QWidget* window = widget.window();
    const QRect area(widget.mapTo(window, QPoint(0, 0)), widget.size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// True when the user sees what the widget's state draws.
inline bool DrawnAsItsState(const QWidget& widget)
{
    const QImage drawn = DrawnPixels(widget);
    return !drawn.isNull() && drawn == FreshPixels(widget);
}

template <typename Widget>
struct ScreenChange {
    const char* what;
    std::function<void(Widget&)> apply;
};

// Applies the changes in turn to the shown widget: each must change what the
// widget's state draws, and the screen must show that once the paints asked
// for have happened. With a prefix, a mismatch's pictures are kept as
// <prefix>_drawn_<what>.png and <prefix>_state_<what>.png.
template <typename Widget>
void ExpectEachChangeDrawn(Widget& widget, const std::vector<ScreenChange<Widget>>& changes,
                           const QString& prefix = {})
{
    SettlePaints();
    for (const ScreenChange<Widget>& c : changes) {
        SCOPED_TRACE(c.what);
        const QImage before = FreshPixels(widget);
        c.apply(widget);
        SettlePaints();
        const QImage now = FreshPixels(widget);
        ASSERT_FALSE(now == before) << "the change shows";
        const QImage drawn = DrawnPixels(widget);
        EXPECT_TRUE(drawn == now) << "the screen shows the state";
        if (drawn != now && !prefix.isEmpty()) {
            drawn.save(QStringLiteral("%1_drawn_%2.png").arg(prefix, c.what));
            now.save(QStringLiteral("%1_state_%2.png").arg(prefix, c.what));
        }
    }
}

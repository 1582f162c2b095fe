// Counts the paint events a widget receives (install it as the widget's
// event filter), on the GUI thread.
#pragma once

#include <QEvent>
#include <QObject>

class CPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

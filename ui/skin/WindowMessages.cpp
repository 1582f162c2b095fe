/*
 * Sends messages through Qt's event queue, so the target handles them later, and keeps control ids
 * in a dynamic property.
 */
#include "ui/skin/WindowMessages.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

#include "display/CWindowMessageEvent.h"

namespace {
constexpr const char* kControlIdProperty = "vantoryControlId";
}

void PostWindowMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (target)
        QCoreApplication::postEvent(target, new CWindowMessageEvent(message, wParam, lParam));
}

void SetControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control)
{
    // A widget without an id also gives 0, as an unset property converts to 0.
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

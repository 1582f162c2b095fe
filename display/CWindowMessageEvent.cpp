/*
 * Builds Qt events that carry a window message, all under one event type that is registered with
 * Qt on first use and then stays the same.
 */
#include "display/CWindowMessageEvent.h"

QEvent::Type CWindowMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CWindowMessageEvent::CWindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

CWindowMessageEvent::CWindowMessageEvent(uint32_t message, const DisplayNotify& record)
    : QEvent(EventType()), m_message(message), m_wParam(0), m_lParam(0), m_record(record)
{
}

// A window message carried as a Qt event: the message number with its wParam
// and lParam, as the display's parent reads them. A posted notification owns
// a copy of its record, and lParam points at that copy, so a later posting
// can never overwrite what an earlier one carries. Post from any thread.
#pragma once

#include "display/DisplayNotify.h"

#include <QEvent>

#include <cstdint>
#include <optional>

class CWindowMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();

    CWindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam);
    CWindowMessageEvent(uint32_t message, const DisplayNotify& record);
    CWindowMessageEvent(const CWindowMessageEvent&) = delete;
    CWindowMessageEvent& operator=(const CWindowMessageEvent&) = delete;

    uint32_t Message() const { return m_message; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_record ? reinterpret_cast<intptr_t>(&*m_record) : m_lParam; }
    // The notification record of WM_DISPLAYLIB_NOTIFY, null for others.
    const DisplayNotify* Notify() const { return m_record ? &*m_record : nullptr; }

private:
    uint32_t m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
    std::optional<DisplayNotify> m_record;
};

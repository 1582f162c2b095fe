// A parent window for control tests that keeps every window message posted
// to it, in order. GUI thread.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <vector>

#include "display/CWindowMessageEvent.h"

struct RecordedMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class MessageRecorder : public QWidget {
public:
    using QWidget::QWidget;

    // Delivers what is posted and hands over what arrived since last time.
    std::vector<RecordedMessage> Take()
    {
        QCoreApplication::sendPostedEvents(this);
        std::vector<RecordedMessage> out;
        out.swap(m_messages);
        return out;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CWindowMessageEvent::EventType()) {
            auto* m = static_cast<CWindowMessageEvent*>(e);
            m_messages.push_back({m->Message(), m->WParam(), m->LParam()});
            return true;
        }
        return QWidget::event(e);
    }

private:
    std::vector<RecordedMessage> m_messages;
};

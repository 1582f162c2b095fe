// The plain message box the widgets show (a text, a title, an OK button).
// Tests install a sink that records the boxes instead of showing them.
// GUI thread only; the sink is process-wide.
#pragma once

#include <QString>
#include <functional>

class QWidget;

class CMessageBox {
public:
    using Sink = std::function<void(const QString& text, const QString& title)>;

    // Shows the box modally over parent (or hands it to the sink).
    static void Show(QWidget* parent, const QString& text, const QString& title);
    // An empty sink shows real boxes again.
    static void SetSink(Sink sink);
};

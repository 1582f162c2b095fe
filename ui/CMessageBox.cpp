/*
 * Hands each message to the installed sink or, while that is empty, shows a modal box and returns
 * once the user has closed it.
 */
#include "ui/CMessageBox.h"

#include <QMessageBox>

namespace {

CMessageBox::Sink& InstalledSink()
{
    static CMessageBox::Sink sink;
    return sink;
}

}  // namespace

void CMessageBox::Show(QWidget* parent, const QString& text, const QString& title)
{
    if (InstalledSink()) {
        InstalledSink()(text, title);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void CMessageBox::SetSink(Sink sink) { InstalledSink() = std::move(sink); }

/*
 * Builds each dialog as a local object on m_parent, gives it its texts or callbacks, runs it
 * modally and turns the outcome into the caller's answer. Results must be read before the method
 * returns, since the dialog dies with it.
 */
#include "ui/dialogs/CDialogRunner.h"

#include <QMessageBox>

#include "ui/dialogs/CDSTDlg.h"
#include "ui/dialogs/CLoadProgressDlg.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/dialogs/CPasswordDlg.h"
#include "ui/skin/WindowMessages.h"

int CDialogRunner::RunDstChoice()
{
    CDSTDlg dialog(m_parent);
    return dialog.exec();
}

int32_t CDialogRunner::RunPasswordDialog(std::string* passPhrase)
{
    CPasswordDlg dialog(m_parent);
    const bool ok = dialog.exec() == IDOK;
    // GetPassword points into the dialog's own buffer, so the bytes are copied while the dialog
    // still lives.
    if (passPhrase)
        *passPhrase = ok ? std::string(dialog.GetPassword()) : std::string();
    return ok ? kDialogOk : kDialogCancel;
}

int32_t CDialogRunner::RunMessageDialog(const std::string& title,
                                        const std::vector<std::string>& lines, int32_t buttons)
{
    // Lines and buttons go in before exec, because the box sizes itself and places its buttons
    // once, at first show.
    CMsgDlg box(m_parent);
    box.SetTitle(QString::fromStdString(title));
    for (const std::string& line : lines) box.AddLine(QString::fromStdString(line));
    box.SetButtons(uint32_t(buttons));
    return box.exec();
}

int32_t CDialogRunner::ShowMessageBox(const std::string& text, const std::string& title,
                                      uint32_t style)
{
    QMessageBox box(m_parent);
    // The mask compares the icon bits as one field, so the other bits of style have no effect
    // here.
    box.setIcon((style & 0xF0) == kMessageBoxExclamation ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return kDialogOk;
}

void CDialogRunner::RunProgressDialog(const std::string& title,
                                      const std::function<ProgressView()>& poll,
                                      const std::function<void()>& cancel)
{
    CLoadProgressDlg dialog(m_parent, QString::fromStdString(title), poll, cancel);
    dialog.Run();
}

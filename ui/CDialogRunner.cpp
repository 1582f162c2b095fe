/*
 * Each Run method builds its dialog on the stack over the stored parent, blocks in exec() and
 * returns the result; RunTableMessage looks up its texts and goes through RunMessage.
 */
#include "ui/CDialogRunner.h"

#include "resources/strings/UiLanguage.h"
#include "ui/CDSTDlg.h"
#include "ui/CMsgDlg.h"
#include "ui/CPasswordDlg.h"
#include "ui/UiText.h"
#include "ui/WindowMessages.h"

int CDialogRunner::RunPassword(std::string& passPhrase)
{
    CPasswordDlg dialog(m_parent);
    const int result = dialog.exec();
    // Assigned on both paths, so whatever the caller passed in does not survive a cancelled
    // dialog.
    passPhrase = result == IDOK ? std::string(dialog.GetPassword()) : std::string();
    return result;
}

int CDialogRunner::RunDstChoice()
{
    CDSTDlg dialog(m_parent);
    return dialog.exec();
}

int CDialogRunner::RunMessage(const QString& title, const QString& text, uint32_t buttons)
{
    CMsgDlg box(m_parent);
    box.SetTitle(title);
    for (const QString& line : SplitUiLines(text)) box.AddLine(line);
    box.SetButtons(buttons);
    return box.exec();
}

int CDialogRunner::RunTableMessage(int titleNumber, int textNumber, uint32_t buttons)
{
    SelectUiLanguage();
    return RunMessage(UiText(titleNumber), UiText(textNumber), buttons);
}

// Shows the interface's dialogs for the viewer controller and answers what
// the user chose: the pass phrase, the DST choice, the program's message box
// with string-table texts and the plain message box. It is the viewer's
// IDialogRunner in the program. Modal, so GUI thread only; the parent is not
// owned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/IDialogRunner.h"

class QWidget;

class CDialogRunner : public IDialogRunner {
public:
    explicit CDialogRunner(QWidget* parent) : m_parent(parent) {}

    // IDOK for the earlier pass of a repeated hour ("DST On"), IDCANCEL for
    // the later one.
    int RunDstChoice() override;

    // ---- IDialogRunner ----
    // kDialogOk with the typed pass phrase's UTF-8 bytes, or kDialogCancel
    // (passPhrase emptied).
    int32_t RunPasswordDialog(std::string* passPhrase) override;
    int32_t RunMessageDialog(const std::string& title, const std::vector<std::string>& lines,
                             int32_t buttons) override;
    // A plain box with the text whole, a warning icon for the exclamation
    // style and one OK button; answers kDialogOk.
    int32_t ShowMessageBox(const std::string& text, const std::string& title,
                           uint32_t style) override;
    // The load's progress dialog (CLoadProgressDlg).
    void RunProgressDialog(const std::string& title, const std::function<ProgressView()>& poll,
                           const std::function<void()>& cancel) override;

private:
    QWidget* m_parent;
};

// The modal dialogs the viewer controller runs: the password dialog, the DST
// choice, the program's message dialog and the plain message box. The
// implementation places them over the main dialog (the DST choice over the
// time line). User-interface thread only; texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDialogOk = 1;      // IDOK
constexpr int32_t kDialogCancel = 2;  // IDCANCEL

// Button sets of the message dialog.
constexpr int32_t kMessageButtonsOk = 0;
constexpr int32_t kMessageButtonsYesNo = 4;
// Message-box style: exclamation icon, OK button.
constexpr uint32_t kMessageBoxExclamation = 0x30;

class IDialogRunner {
public:
    virtual ~IDialogRunner() = default;

    // kDialogOk with the typed text in *passPhrase, or kDialogCancel.
    virtual int32_t RunPasswordDialog(std::string* passPhrase) = 0;
    // kDialogOk: "DST On" (the earlier pass); kDialogCancel: "DST Off".
    virtual int32_t RunDstChoice() = 0;
    virtual int32_t RunMessageDialog(const std::string& title,
                                     const std::vector<std::string>& lines, int32_t buttons) = 0;
    virtual int32_t ShowMessageBox(const std::string& text, const std::string& title,
                                   uint32_t style) = 0;
};

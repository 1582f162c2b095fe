// The modal dialogs the viewer controller runs: the password dialog, the DST
// choice, the program's message dialog and the plain message box. The
// implementation places them over the main dialog (the DST choice over the
// time line). User-interface thread only; texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ClockSource.h"

constexpr int32_t kDialogOk = 1;      // IDOK
constexpr int32_t kDialogCancel = 2;  // IDCANCEL

// Button sets of the message dialog.
constexpr int32_t kMessageButtonsOk = 0;
constexpr int32_t kMessageButtonsYesNo = 4;
// Message-box style: exclamation icon, OK button.
constexpr uint32_t kMessageBoxExclamation = 0x30;

// What the progress dialog of work running on another thread shows; its poll
// answers it.
struct ProgressView {
    bool done = false;     // the work has ended: the dialog closes (or never opens)
    bool visible = false;  // open the dialog; once open it stays until done
    std::string text;      // what is being done (the file being read)
    int32_t percent = 0;   // 0-100
};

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

    // Runs while work goes on on another thread, until poll answers done:
    // poll is called at once and then every few tens of milliseconds, the
    // window answers meanwhile, and a modal dialog with the title, the
    // text, a bar and Cancel opens when poll first asks for it. Cancel (or
    // closing the dialog) calls cancel and the dialog stays until done. This
    // one shows nothing: it waits, polling.
    virtual void RunProgressDialog(const std::string& /*title*/,
                                   const std::function<ProgressView()>& poll,
                                   const std::function<void()>& /*cancel*/)
    {
        while (!poll().done)
            platform::CurrentClock().SleepMs(20);
    }
};

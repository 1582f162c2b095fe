// The progress dialog of work running on another thread (a file scanned
// while a backup set loads): a line of text (the file), a bar with its
// percentage and Cancel. Run polls the work by a timer and returns
// when it is done. Until the poll asks for the window, this thread's events
// run without user input (nothing may act on the work's data meanwhile); then
// the dialog runs modal. Cancel, Escape and the close box call cancel and the
// dialog stays until the work is done; Return does nothing (keys typed for
// the pass-phrase window that follows must not cancel). GUI thread only.
#pragma once

#include <functional>

#include "viewer/IDialogRunner.h"
#include "ui/dialogs/CSkinDialog.h"

class QEventLoop;
class QLabel;
class QPushButton;
class CTextProgressCtrl;

class CLoadProgressDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kPollMs = 40;

    CLoadProgressDlg(QWidget* parent, const QString& title, std::function<ProgressView()> poll,
                     std::function<void()> cancel);

    void Run();

    QLabel* TextLabel() const { return m_text; }
    CTextProgressCtrl* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    // Ends the dialog only once the work is done; before, a cancel.
    void done(int result) override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Poll();
    void Show(const ProgressView& view);

    std::function<ProgressView()> m_poll;
    std::function<void()> m_cancel;
    QLabel* m_text;
    CTextProgressCtrl* m_bar;
    QPushButton* m_cancelButton;
    QEventLoop* m_hiddenLoop = nullptr;
    bool m_finished = false;
    bool m_wanted = false;
};

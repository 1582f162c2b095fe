// The verification dialog: for every file of the loaded set, the watermark
// check (every record's MD5 digest against its header, CWatermarkCheck) and
// then the signature check through the signature library, each reported in a
// list row. The work runs in steps of bounded time on a 2 ms timer so the
// dialog stays responsive and can be stopped. Owns the list, buttons, progress bar, the file being checked,
// the open signature session and the bound library. GUI thread only.
#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QStringList>

#include <chrono>
#include <memory>
#include <string>

#include "kits/kavutil/KavUtil.h"
#include "ui/dialogs/CSkinDialog.h"

class CKavFile;
class CKavFileSet;
class CWatermarkCheck;
class CPopupButton;
class CSimpleButton;
class CTextProgressCtrl;
class QTableWidget;

class CVerifyDlg : public CSkinDialog {
    Q_OBJECT
public:
    // set: the loaded set (null or empty: nothing to check); workFolder: where
    // the program wrote its carried libraries; passPhrase: the one the viewer
    // accepted at loading.
    CVerifyDlg(const CKavFileSet* set, std::string workFolder, std::string passPhrase,
               QWidget* parent);
    ~CVerifyDlg() override;

    // Binds the signature library from the work folder by its full path: all
    // four calls or none. True when bound.
    bool LoadSignatureLibrary();
    bool IsLibraryBound() const { return m_library != nullptr; }

    void OnVerify();
    void OnStopVerify();
    // One step of the state machine (the timer's work).
    void OnTimer();

    // The time one timer step may work: 20 ms, short enough for the dialog to
    // answer its buttons at once, long enough that the 2 ms between steps
    // weigh little. Every step does at least one stage of a file (one record,
    // one library call), so 0 makes steps of one.
    void SetStepTime(std::chrono::milliseconds time) { m_stepTime = time; }

    int State() const { return m_state; }
    bool IsRunning() const { return m_timer.isActive(); }
    QTableWidget* List() const { return m_list; }
    CTextProgressCtrl* Progress() const { return m_progress; }
    CPopupButton* VerifyButton() const { return m_verifyButton; }
    CPopupButton* StopButton() const { return m_stopButton; }
    CSimpleButton* CloseBox() const { return m_closeBox; }
    QString Cell(int row, int column) const;

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Row {
        std::string path;
        bool isSigned;
        // Lost its trailer, which may have held a signature: what it was
        // cannot be said, so never "No Signature".
        bool signatureLost;
    };
    void SetCell(int row, int column, const QString& text);
    QString UnsignedOrDash(int row) const;
    void OpenNextFile();
    // Ends the file's checks before they start: both columns "Failed" (the
    // signature column only where a signature was or may have been).
    void FailFile(const Row& row);
    using Clock = std::chrono::steady_clock;
    void CheckWatermark(Clock::time_point deadline);
    void CheckSignature(Clock::time_point deadline);
    void FinishFile();
    void EndSession();
    void UnloadLibrary();
    int Base() const;
    int Half() const;
    int DoneThrough(int row) const;

    const CKavFileSet* m_set;
    std::string m_workFolder;
    std::string m_passPhrase;
    void* m_library = nullptr;
    PFN_KAVUTIL_init_signature m_init = nullptr;
    PFN_KAVUTIL_verify_signature m_verify = nullptr;
    PFN_KAVUTIL_progress_signature m_progressOf = nullptr;
    PFN_KAVUTIL_term_signature m_term = nullptr;
    QFont m_boldFont;
    QFont m_regularFont;
    QString m_caption;
    std::chrono::milliseconds m_stepTime{20};
    int m_state = 0;
    int m_fileCount = 0;
    int m_row = 0;
    std::unique_ptr<CKavFile> m_file;
    std::unique_ptr<CWatermarkCheck> m_check;
    int32_t m_session = 0;
    QBasicTimer m_timer;
    std::vector<Row> m_rows;
    QTableWidget* m_list;
    CPopupButton* m_verifyButton;
    CPopupButton* m_stopButton;
    CSimpleButton* m_closeBox;
    CTextProgressCtrl* m_progress;
};

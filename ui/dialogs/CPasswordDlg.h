// The modal dialog in which the user types a backup set's pass phrase: a
// hidden-echo edit of at most 32 characters, OK and Cancel, with texts from
// the string table. GetPassword gives the UTF-8 bytes in a 128-byte buffer
// that the dialog owns and clears when it goes. GUI thread only.
#pragma once

#include <array>

#include "ui/dialogs/CSkinDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CPasswordDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kMaxCharacters = 32;
    static constexpr int kBufferSize = 128;

    explicit CPasswordDlg(QWidget* parent = nullptr);
    ~CPasswordDlg() override;

    // The typed pass phrase as NUL-terminated UTF-8, cut on a character
    // boundary to fit the buffer.
    const char* GetPassword();

    QLineEdit* Edit() const { return m_edit; }
    QLabel* Label() const { return m_label; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    // Dialog units of the 8-point dialog font to pixels.
    static QRect DialogUnitsToPixels(int x, int y, int w, int h);

    void done(int result) override;

protected:
    void OnInitDialog() override;

private:
    QString m_password;
    QLineEdit* m_edit;
    QLabel* m_label;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    std::array<char, kBufferSize> m_buffer{};
};

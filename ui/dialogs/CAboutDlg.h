// The About box: the program's name, version and notice on the skin's face,
// an OK button and a close box; moved by its top band. Owns its controls.
// GUI thread only. exec() answers IDOK or IDCANCEL.
#pragma once

#include "ui/dialogs/CSkinDialog.h"

class CBandDrag;
class CPopupButton;
class CSimpleButton;

class CAboutDlg : public CSkinDialog {
    Q_OBJECT
public:
    // owner: the main window, on whose client centre the box opens.
    explicit CAboutDlg(QWidget* owner = nullptr);

    // "Vantory v" and the build's version.
    static QString VersionLine();
    static QString NoticeLine();

    CPopupButton* OkButton() const { return m_okButton; }
    CSimpleButton* CloseBox() const { return m_closeBox; }

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_owner;
    CPopupButton* m_okButton;
    CSimpleButton* m_closeBox;
    QFont m_titleFont;
    QFont m_textFont;
    CBandDrag* m_drag;
};

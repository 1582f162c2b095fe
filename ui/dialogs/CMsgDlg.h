// The program's own message box: a title, lines of text and one of the
// button sets, centred on its parent. Owns its skinned buttons. GUI thread
// only. exec() answers IDOK or IDCANCEL.
#pragma once

#include <QStringList>

#include "ui/dialogs/CSkinDialog.h"

class CPopupButton;
class CSimpleButton;

class CMsgDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr uint32_t kButtonsOk = 0;
    static constexpr uint32_t kButtonsYesNo = 4;
    static constexpr uint32_t kButtonOpenFolder = 0x10000000;
    static constexpr uint32_t kButtonClose = 0x20000000;

    explicit CMsgDlg(QWidget* parent);

    void SetTitle(const QString& text) { m_title = text; }
    void AddLine(const QString& text) { m_lines.append(text); }
    void SetButtons(uint32_t bits) { m_buttonSet = bits; }
    QString Title() const { return m_title; }
    QStringList Lines() const { return m_lines; }

    // The box's width: 580 unless set.
    int BoxWidth() const { return m_boxWidth ? m_boxWidth : 580; }
    // Width of a text row, and the rows shown: each line wrapped to that
    // width. Rows beyond the three above the separator make the box taller.
    int TextWidth() const { return BoxWidth() - 69; }
    QStringList Rows() const;
    QFont TextFont() const { return m_textFont; }
    CPopupButton* Button(int controlId) const;
    CSimpleButton* CloseBox() const { return m_closeBox; }

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_parent;
    QFont m_titleFont;
    QFont m_textFont;
    QString m_title;
    QStringList m_lines;
    CPopupButton* m_okButton;
    CPopupButton* m_cancelButton;
    CPopupButton* m_confirmButton;
    CSimpleButton* m_closeBox;
    uint32_t m_buttonSet = 0;
    int m_boxWidth = 0;
};

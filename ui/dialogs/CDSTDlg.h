// The small frameless popup that asks which pass of a repeated hour a seek
// means: "DST On" (IDOK, the earlier pass) or "DST Off" (IDCANCEL). Opens at
// the cursor near the bottom of its parent; dragged from anywhere. Owns its
// buttons. GUI thread only.
#pragma once

#include "ui/dialogs/CSkinDialog.h"

class CBandDrag;
class CSimpleButton;

class CDSTDlg : public CSkinDialog {
    Q_OBJECT
public:
    explicit CDSTDlg(QWidget* parent);

    CSimpleButton* Button(int controlId) const { return controlId == 1 ? m_first : m_second; }
    QString FirstText() const { return m_firstText; }
    QString SecondText() const { return m_secondText; }

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_parent;
    CSimpleButton* m_first;
    CSimpleButton* m_second;
    QFont m_font;
    QString m_firstText;
    QString m_secondText;
    CBandDrag* m_drag;
};

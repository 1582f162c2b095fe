// The level popup the main dialog creates hidden at start; nothing shows it,
// so it has no behaviour. GUI thread only.
#pragma once

#include <QDialog>

class CLevelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLevelDlg(QWidget* parent = nullptr)
        : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        hide();
    }
};

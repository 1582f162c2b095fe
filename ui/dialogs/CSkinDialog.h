// Base of the program's modal dialogs: exec() answers IDOK or IDCANCEL, as
// the dialogs' callers expect; Enter ends with IDOK and Escape or the window
// system's close with IDCANCEL. GUI thread only.
#pragma once

#include <QDialog>

class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSkinDialog(QWidget* parent,
                         Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Runs once, before the dialog is first shown: place and fill it.
    virtual void OnInitDialog() {}

private:
    bool m_initialised = false;
};

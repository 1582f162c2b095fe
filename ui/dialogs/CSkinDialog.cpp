/*
 * Maps Qt's dialog endings to IDOK and IDCANCEL and gives derived dialogs a one-time set-up call
 * at first show.
 */
#include "ui/dialogs/CSkinDialog.h"

#include <QKeyEvent>

#include "ui/skin/WindowMessages.h"

CSkinDialog::CSkinDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void CSkinDialog::done(int result)
{
    QDialog::done(result == QDialog::Rejected ? IDCANCEL : result);
}

void CSkinDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // The keypad's Enter carries KeypadModifier, hence the second test above. done is virtual,
        // so derived dialogs see this ending too.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            done(IDOK);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CSkinDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

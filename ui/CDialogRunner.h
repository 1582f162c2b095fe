// Shows the interface's dialogs for the viewer controller and answers what
// the user chose: the pass phrase, the DST choice and the program's message
// box with string-table texts. Modal, so GUI thread only; the parent is not
// owned.
#pragma once

#include <QStringList>
#include <cstdint>
#include <string>

class QWidget;

class CDialogRunner {
public:
    explicit CDialogRunner(QWidget* parent) : m_parent(parent) {}

    // IDOK with the typed pass phrase's UTF-8 bytes, or IDCANCEL (passPhrase
    // emptied).
    int RunPassword(std::string& passPhrase);

    // IDOK for the earlier pass of a repeated hour ("DST On"), IDCANCEL for
    // the later one.
    int RunDstChoice();

    // The message box with a title and a text cut into lines at each
    // carriage return and line feed; IDOK or IDCANCEL.
    int RunMessage(const QString& title, const QString& text, uint32_t buttons);

    // The same with both taken from the string table by number.
    int RunTableMessage(int titleNumber, int textNumber, uint32_t buttons);

private:
    QWidget* m_parent;
};

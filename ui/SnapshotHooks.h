// The snapshot dialog's calls out to the user and the system: the permission
// check, its message, the folder browser and the print dialog. The defaults
// are the real ones; tests answer them. GUI thread only.
#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

struct SnapshotHooks {
    // 1 when SnapshotFolder() may be written (HasFolderWritePermission).
    std::function<int()> hasWritePermission;
    // A message dialog with a title and lines, an OK button.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> showMessage;
    // The folder the user chose, or empty.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)> chooseFolder;
    // Runs the print dialog on printer; true when the user chose Print.
    // defaultFile is offered for printing to a file.
    std::function<bool(QPrinter& printer, QWidget* owner, const QString& defaultFile)> runPrintDialog;

    static SnapshotHooks Defaults();
};

// The snapshot dialog's calls out to the user and the system: the permission
// check, the folder browser and the print dialog (its message goes through
// the dialog runner). The defaults are the real ones; tests answer them. GUI
// thread only.
#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

struct SnapshotHooks {
    // 1 when SnapshotFolder() may be written (HasFolderWritePermission).
    std::function<int()> hasWritePermission;
    // The folder the user chose, or empty.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)> chooseFolder;
    // Runs the print dialog on printer; true when the user chose Print.
    // defaultFile is offered for printing to a file.
    std::function<bool(QPrinter& printer, QWidget* owner, const QString& defaultFile)> runPrintDialog;

    static SnapshotHooks Defaults();
};

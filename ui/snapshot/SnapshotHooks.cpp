#include "ui/snapshot/SnapshotHooks.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include "ui/snapshot/SnapshotFolder.h"

namespace {

bool RunPrintDialog(QPrinter& printer, QWidget* owner, const QString& defaultFile)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(1, 1000);
    // Printing to a file is the dialog's own PDF choice; its file field
    // starts on our name (when the field is not there, Qt's default stays).
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        field->setText(defaultFile);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

SnapshotHooks SnapshotHooks::Defaults()
{
    SnapshotHooks hooks;
    hooks.hasWritePermission = [] { return HasFolderWritePermission(); };
    hooks.chooseFolder = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start,
                                                 QFileDialog::ShowDirsOnly);
    };
    hooks.runPrintDialog = RunPrintDialog;
    return hooks;
}

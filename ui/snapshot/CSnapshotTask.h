// Capture and print of the selected tile, as the tile container runs them:
// the checks and messages around the snapshot dialog (no video now, no
// picture, too little free space, saved or failed) and "Open Folder". The
// container gathers the tile's channel and frame time and hands over a way to
// copy its picture. GUI thread only; the message boxes go to the dialog
// runner it is handed, the dialog's modal run, the free-space query and the
// folder opening through Hooks, so tests can answer them.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "playback/VideoPicture.h"
#include "ui/snapshot/SnapshotHooks.h"

class CFileGroup;
class CSnapShotDlg;
class IDialogRunner;
class QUrl;
class QWidget;

// The channel values a snapshot carries.
struct SnapshotChannel {
    int noVideoNow = 0;
    QString deviceName;
    QString channelTitle;
    int channelNumber = 0;

    static SnapshotChannel Of(const CFileGroup& group);
};

class CSnapshotTask {
public:
    struct Hooks {
        // The snapshot dialog's modal run.
        std::function<int(CSnapShotDlg& dialog)> runDialog;
        std::function<uint64_t(const QString& path)> freeDiskSpace;
        std::function<bool(const QUrl& url)> openUrl;
        // Handed on to the snapshot dialog.
        SnapshotHooks dialog;

        static Hooks Defaults();
    };

    // dialogs: where the messages go (also the snapshot dialog's); none: no
    // messages.
    CSnapshotTask(QWidget* parent, IDialogRunner* dialogs, Hooks hooks = Hooks::Defaults());

    // Saves a JPEG of the picture after the dialog's OK, with the messages
    // the user sees on every outcome.
    void Capture(const SnapshotChannel& channel, LocalSeconds frameTime, const QString& workFolder,
                 const std::function<VideoPictureCopy()>& copyPicture);
    // Prints the picture after the dialog's OK; the owner is the print
    // dialog's parent. Printing failures are silent.
    void Print(const SnapshotChannel& channel, LocalSeconds frameTime, const QString& workFolder,
               const std::function<VideoPictureCopy()>& copyPicture);

    // Bytes a capture of a picture needs free: width x height x 100.
    static uint64_t NeededSpace(int width, int height);

private:
    void Message(int textNumber);
    // A message dialog: title, lines, button set; kDialogOk or kDialogCancel
    // (kDialogCancel without a runner).
    int ShowMessage(const QStringList& lines, int32_t buttons);
    // The checks before the dialog runs and the dialog filled; false (after
    // its message) when there is nothing to show.
    bool Prepare(CSnapShotDlg& dialog, int captureMode, const SnapshotChannel& channel,
                 LocalSeconds frameTime, const QString& workFolder,
                 const std::function<VideoPictureCopy()>& copyPicture, int noPictureText,
                 QSize* size);

    QWidget* m_parent;
    IDialogRunner* m_dialogs;
    Hooks m_hooks;
};

/*
 * Capture and Print share one path: each builds a snapshot dialog, lets Prepare fill it with a
 * picture copy and the channel's values, and goes on only when the modal run answers IDOK. Capture
 * then checks the free space, saves the JPEG and offers to open the folder, while Print lets the
 * dialog print. A failed check ends the call with its message, but a cancelled dialog ends it
 * silently. The dialog lives on the stack, so it must stay in scope until the saving or printing
 * is done.
 */
#include "ui/snapshot/CSnapshotTask.h"

#include <QDesktopServices>
#include <QUrl>

#include "backup/CFileGroup.h"
#include "viewer/IDialogRunner.h"
#include "resources/strings/UiLanguage.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

constexpr int kTitleCapture = 104;
constexpr int kTextSaved = 142;
constexpr int kTextSaveFailed = 150;
constexpr int kTextNoVideo = 151;
constexpr int kTextNoSpace = 160;
constexpr uint64_t kBytesPerPixelNeeded = 100;

}  // namespace

// Copies the values out of the group, so the modal dialog does not depend on the group staying
// alive.
SnapshotChannel SnapshotChannel::Of(const CFileGroup& group)
{
    SnapshotChannel c;
    c.noVideoNow = group.GetNoVideoNow();
    c.deviceName = QString::fromStdString(group.GetDeviceName());
    c.channelTitle = QString::fromStdU16String(group.GetChannelTitle());
    c.channelNumber = group.GetChannelNumber();
    return c;
}

CSnapshotTask::Hooks CSnapshotTask::Hooks::Defaults()
{
    Hooks hooks;
    hooks.runDialog = [](CSnapShotDlg& dialog) { return dialog.exec(); };
    hooks.freeDiskSpace = [](const QString& path) { return FreeDiskSpace(path); };
    hooks.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    hooks.dialog = SnapshotHooks::Defaults();
    return hooks;
}

CSnapshotTask::CSnapshotTask(QWidget* parent, IDialogRunner* dialogs, Hooks hooks)
    : m_parent(parent), m_dialogs(dialogs), m_hooks(std::move(hooks))
{
}

uint64_t CSnapshotTask::NeededSpace(int width, int height)
{
    // A negative size would turn into a huge number in the unsigned casts below.
    if (width <= 0 || height <= 0)
        return 0;
    // The casts come before the multiplication so it runs in 64 bits: 8000 x 6000 x 100 is
    // 4,800,000,000, more than 32 bits hold.
    return uint64_t(width) * uint64_t(height) * kBytesPerPixelNeeded;
}

int CSnapshotTask::ShowMessage(const QStringList& lines, int32_t buttons)
{
    // With this answer Capture still saves the file but does not open the folder afterwards.
    if (!m_dialogs)
        return kDialogCancel;
    return m_dialogs->RunMessageDialog(UiText(kTitleCapture).toStdString(), Utf8Lines(lines),
                                       buttons);
}

void CSnapshotTask::Message(int textNumber)
{
    ShowMessage({UiText(textNumber)}, kMessageButtonsOk);
}

bool CSnapshotTask::Prepare(CSnapShotDlg& dialog, int captureMode, const SnapshotChannel& channel,
                            LocalSeconds frameTime, const QString& workFolder,
                            const std::function<VideoPictureCopy()>& copyPicture,
                            int noPictureText, QSize* size)
{
    SelectUiLanguage();
    // Tested before copyPicture is called, so no copy is made for a channel without video.
    if (channel.noVideoNow) {
        Message(kTextNoVideo);
        return false;
    }
    dialog.SetWorkFolder(workFolder);
    dialog.SetCaptureMode(captureMode);
    // The copy is freed once the dialog holds its own picture.
    VideoPictureCopy picture = copyPicture();
    // size is still unset here; callers may read it only after a true result.
    if (!picture) {
        Message(noPictureText);
        return false;
    }
    *size = QSize(picture->width, picture->height);
    dialog.SetPicture(picture.get(), frameTime, channel.deviceName, channel.channelTitle,
                      channel.channelNumber);
    return true;
}

void CSnapshotTask::Capture(const SnapshotChannel& channel, LocalSeconds frameTime,
                            const QString& workFolder,
                            const std::function<VideoPictureCopy()>& copyPicture)
{
    CSnapShotDlg dialog(m_parent, m_hooks.dialog);
    dialog.SetDialogs(m_dialogs);
    QSize size;
    // The || stops at a failed Prepare, so a dialog without a picture is never run.
    if (!Prepare(dialog, 1, channel, frameTime, workFolder, copyPicture, kTextSaveFailed, &size) ||
        m_hooks.runDialog(dialog) != IDOK)
        return;
    // Asked only after the dialog has run, because the dialog may be what fills SnapshotFolder().
    if (m_hooks.freeDiskSpace(SnapshotFolder()) < NeededSpace(size.width(), size.height())) {
        Message(kTextNoSpace);
        return;
    }
    if (!dialog.SaveSnapshotJpeg()) {
        Message(kTextSaveFailed);
        return;
    }
    // A copy, since SnapshotFolder() refers to shared text: the path shown and the path opened
    // stay the same.
    const QString folder = SnapshotFolder();
    const int answer = ShowMessage({UiText(kTextSaved), folder},
                                   int32_t(CMsgDlg::kButtonOpenFolder | CMsgDlg::kButtonClose));
    if (answer == kDialogOk)
        m_hooks.openUrl(QUrl::fromLocalFile(folder));
}

void CSnapshotTask::Print(const SnapshotChannel& channel, LocalSeconds frameTime, const QString& workFolder,
                          const std::function<VideoPictureCopy()>& copyPicture)
{
    CSnapShotDlg dialog(m_parent, m_hooks.dialog);
    dialog.SetDialogs(m_dialogs);
    QSize size;
    // Printing tells of a missing picture with the no-video text.
    if (Prepare(dialog, 0, channel, frameTime, workFolder, copyPicture, kTextNoVideo, &size) &&
        m_hooks.runDialog(dialog) == IDOK)
        dialog.PrintSnapshot(m_parent);
}

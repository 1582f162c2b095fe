// Capture and print of a tile through the snapshot dialog: every message the
// user can meet, the free-space check, the saved file and "Open Folder".
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "SnapshotTestSupport.h"
#include "resources/strings/UiLanguage.h"
#include "support/CFakeDialogs.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/snapshot/CSnapshotTask.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

constexpr int kFrameTime = 1704164645;  // 2024-01-02 03:04:05 UTC

class SnapshotTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindScalerForTests();
        SelectUiLanguage();
        SnapshotFolder() = folder.path();
        parent.setGeometry(100, 100, 900, 700);
        // Starts from the real hooks and then replaces the ones that would wait for a user, ask
        // the disk or open a folder window.
        hooks = CSnapshotTask::Hooks::Defaults();
        hooks.runDialog = [this](CSnapShotDlg& dialog) {
            ++dialogRuns;
            return ClickThroughDialog(dialog, dialogAnswer, &shownMode);
        };
        hooks.freeDiskSpace = [this](const QString& path) {
            spaceAskedFor = path;
            return freeSpace;
        };
        hooks.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        // Replaces the whole nested set, so the print dialog hook has to be assigned after it or
        // it would be lost.
        hooks.dialog = QuietSnapshotHooks();
        // Answers as a cancelled print, so no printer is touched; the tests need just the count
        // and the owner.
        hooks.dialog.runPrintDialog = [this](QPrinter&, QWidget* owner, const QString&) {
            printOwner = owner;
            ++printDialogRuns;
            return false;
        };
    }

    // Returns a supplier rather than a picture: the task asks for the copy itself, and copies
    // counts those requests. Width 0 stands for a tile without a picture and yields an empty copy.
    // The size is captured by value because the supplier runs after this function has returned.
    std::function<VideoPictureCopy()> Picture(int width, int height)
    {
        return [this, width, height] {
            ++copies;
            if (width == 0)
                return VideoPictureCopy();
            return CopyOf(TestTilePicture::Halves(width, height, Qt::red, Qt::blue));
        };
    }

    // With channel number 5 the saved files carry "_05_" in their names. A nonzero noVideo marks
    // the channel as having no video at the moment.
    SnapshotChannel Channel(int noVideo = 0)
    {
        SnapshotChannel c;
        c.noVideoNow = noVideo;
        c.deviceName = "";
        c.channelTitle = "CAM1";
        c.channelNumber = 5;
        return c;
    }

    // The ASSERT leaves only this helper, not the calling test, but it keeps messages[0] from
    // being read when the list is empty.
    void ExpectOneMessage(int textNumber)
    {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, UiText(104).toStdString());
        EXPECT_EQ(messages[0].lines, Utf8Lines({UiText(textNumber)}));
        EXPECT_EQ(messages[0].buttons, int32_t(CMsgDlg::kButtonsOk));
    }

    // Lists the temporary folder whatever SnapshotFolder() is set to. entryList sorts by name by
    // default, so the results can be compared in order.
    QStringList SavedFiles() const
    {
        return QDir(folder.path()).entryList({"*.jpg"}, QDir::Files);
    }

    QTemporaryDir folder;
    QWidget parent;
    CSnapshotTask::Hooks hooks;
    // The runner the task is handed; its snapshot dialog's message lands
    // here as well.
    CFakeDialogs dialogs;
    // An alias, not a copy: clearing it empties the fake's own list. It must stay declared after
    // dialogs, which it is bound to.
    std::vector<MessageRecord>& messages = dialogs.messages;
    int dialogAnswer = IDOK;
    int dialogRuns = 0;
    int printDialogRuns = 0;
    int copies = 0;
    bool shownMode = false;
    // Unlimited room by default, so the space check stops a capture only where a test lowers this.
    uint64_t freeSpace = UINT64_MAX;
    QString spaceAskedFor;
    std::vector<QUrl> opened;
    QWidget* printOwner = nullptr;
};

TEST_F(SnapshotTaskTest, NeededSpaceIsSixtyFourBits)
{
    EXPECT_EQ(CSnapshotTask::NeededSpace(1920, 1080), 207'360'000u);
    // 16384 * 16384 * 100 is far above the 4,294,967,295 that 32 bits can hold, so a product cut
    // to 32 bits would show here.
    EXPECT_EQ(CSnapshotTask::NeededSpace(16384, 16384), 26'843'545'600u);
    EXPECT_EQ(CSnapshotTask::NeededSpace(0, 1080), 0u);
}

TEST_F(SnapshotTaskTest, CaptureStopsWithItsMessages)
{
    struct Case {
        const char* what;
        int noVideo;
        int pictureWidth;
        int dialogAnswer;
        int textNumber;  // 0: no message
        bool dialogRun;
    };
    // The first row has a usable picture and still gets 151, so the no-video state alone stops the
    // capture. In the first two rows the snapshot dialog must not even open.
    const Case cases[] = {
        {"no video now", 1, 64, IDOK, 151, false},
        {"no picture", 0, 0, IDOK, 150, false},
        {"cancelled", 0, 64, IDCANCEL, 0, true},
        {"closed", 0, 64, CSnapShotDlg::kCloseBox, 0, true},
    };
    for (const Case& c : cases) {
        messages.clear();
        dialogRuns = 0;
        dialogAnswer = c.dialogAnswer;
        CSnapshotTask task(&parent, &dialogs, hooks);
        task.Capture(Channel(c.noVideo), kFrameTime, "/tmp/work", Picture(c.pictureWidth, 48));
        if (c.textNumber)
            ExpectOneMessage(c.textNumber);
        else
            EXPECT_TRUE(messages.empty()) << c.what;
        EXPECT_EQ(dialogRuns, c.dialogRun ? 1 : 0) << c.what;
        EXPECT_TRUE(SavedFiles().isEmpty()) << c.what;
    }
}

TEST_F(SnapshotTaskTest, CaptureNeedsRoomForTheSnapshot)
{
    // 64 x 48 x 100 bytes.
    const uint64_t needed = 64 * 48 * 100;
    // One byte short, 307,199 of 307,200, is refused; the second half shows that exactly the
    // needed amount is enough.
    freeSpace = needed - 1;
    CSnapshotTask task(&parent, &dialogs, hooks);
    task.Capture(Channel(), kFrameTime, "/tmp/work", Picture(64, 48));
    ExpectOneMessage(160);
    EXPECT_EQ(spaceAskedFor, folder.path());
    EXPECT_TRUE(SavedFiles().isEmpty());

    // The same task captures again, and the fake keeps adding to its list, so the refusal has to
    // be cleared first.
    messages.clear();
    freeSpace = needed;
    task.Capture(Channel(), kFrameTime, "/tmp/work", Picture(64, 48));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].lines.at(0), UiText(142).toStdString());
    // The number is still 00: the refused attempt used none up.
    EXPECT_EQ(SavedFiles(), QStringList{"20240102_030405_05_00.jpg"});
}

TEST_F(SnapshotTaskTest, CaptureSavesAndOffersTheFolder)
{
    // The snapshot is saved in both rounds; the answer decides only whether the folder is opened.
    // Both rounds share one folder, so the second file becomes _01 beside the first _00.
    for (int answer : {IDCANCEL, IDOK}) {
        messages.clear();
        opened.clear();
        dialogs.messageAnswer = answer;
        CSnapshotTask task(&parent, &dialogs, hooks);
        task.Capture(Channel(), kFrameTime, "/tmp/work", Picture(64, 48));
        EXPECT_TRUE(shownMode);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, UiText(104).toStdString());
        EXPECT_EQ(messages[0].lines, Utf8Lines({UiText(142), folder.path()}));
        // The buttons are bit flags, joined here into one value.
        EXPECT_EQ(messages[0].buttons, int32_t(CMsgDlg::kButtonOpenFolder | CMsgDlg::kButtonClose));
        if (answer == IDOK) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder.path()));
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
    EXPECT_EQ(SavedFiles(), (QStringList{"20240102_030405_05_00.jpg", "20240102_030405_05_01.jpg"}));
    // Decoding the file shows that it holds a real image of the tile's size, not just a name in
    // the folder.
    const QImage saved = DecodeWithFfmpeg(folder.path() + "/20240102_030405_05_00.jpg");
    EXPECT_EQ(saved.size(), QSize(64, 48));
}

TEST_F(SnapshotTaskTest, CaptureThatCannotSaveSaysSo)
{
    // This folder does not exist. The free-space hook still reports plenty, so lack of room cannot
    // be what stops the capture.
    SnapshotFolder() = folder.path() + "/gone";
    CSnapshotTask task(&parent, &dialogs, hooks);
    task.Capture(Channel(), kFrameTime, "/tmp/work", Picture(64, 48));
    ExpectOneMessage(150);
}

TEST_F(SnapshotTaskTest, PrintRunsThePrintDialogAfterOk)
{
    struct Case {
        const char* what;
        int noVideo;
        int pictureWidth;
        int dialogAnswer;
        int textNumber;
        int printDialogs;
    };
    // A missing picture gives 151 here, while Capture answers the same case with 150. The last row
    // ends in a cancelled print dialog, which brings no message either.
    const Case cases[] = {
        {"no video now", 1, 64, IDOK, 151, 0},
        {"no picture", 0, 0, IDOK, 151, 0},
        {"cancelled", 0, 64, IDCANCEL, 0, 0},
        {"printed", 0, 64, IDOK, 0, 1},
    };
    for (const Case& c : cases) {
        messages.clear();
        printDialogRuns = 0;
        printOwner = nullptr;
        dialogAnswer = c.dialogAnswer;
        freeSpace = 0;  // printing asks for no room
        CSnapshotTask task(&parent, &dialogs, hooks);
        task.Print(Channel(c.noVideo), kFrameTime, "/tmp/work", Picture(c.pictureWidth, 48));
        if (c.textNumber)
            ExpectOneMessage(c.textNumber);
        else
            EXPECT_TRUE(messages.empty()) << c.what;
        EXPECT_EQ(printDialogRuns, c.printDialogs) << c.what;
        if (c.printDialogs) {
            // The print dialog belongs to the window the task was given, not to the snapshot
            // dialog.
            EXPECT_EQ(printOwner, &parent);
            // The counterpart of the capture test, where the same flag comes back true: the dialog
            // is shown in another mode for printing.
            EXPECT_FALSE(shownMode);
        }
    }
}

}  // namespace

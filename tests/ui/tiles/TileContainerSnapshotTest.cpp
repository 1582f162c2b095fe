// Capture and print of the selected tile through the tile container: no
// channel, no video now, no picture, too little room, and a saved snapshot
// with its folder offered; the dialogs answered by the test.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ui/snapshot/SnapshotTestSupport.h"
#include "TileContainerSupport.h"
#include "resources/strings/UiLanguage.h"
#include "support/CFakeDialogs.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/snapshot/SnapshotTexts.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

// The capture title on every message.
void ExpectCaptureTitles(const std::vector<MessageRecord>& messages)
{
    // An empty list passes, so callers assert the number of messages first.
    for (const MessageRecord& m : messages) EXPECT_EQ(m.title, UiText(104).toStdString());
}

// Wires the container to hooks that read this fixture's fields when they are called, so a test
// changes an answer just by setting the field before Capture or Print. The base TearDown destroys
// the container while these fields still exist, which keeps the captured this valid for the
// container's whole life.
class TileSnapshot : public TileContainerFixture {
protected:
    void SetUp() override
    {
        // Must come first: it creates m_container and points the viewer at it, and both are used
        // below.
        TileContainerFixture::SetUp();
        BindScalerForTests();
        SelectUiLanguage();
        // Set for every test, because each fixture has its own temporary directory and the files
        // of one test must not be counted in another.
        SnapshotFolder() = m_folder.path();
        CSnapshotTask::Hooks hooks;
        hooks.runDialog = [this](CSnapShotDlg& dialog) {
            return ClickThroughDialog(dialog, m_dialogAnswer, &m_dialogCapture);
        };
        hooks.freeDiskSpace = [this](const QString&) { return m_freeSpace; };
        hooks.openUrl = [this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        };
        hooks.dialog = QuietSnapshotHooks();
        // Replaces the quiet hook to record the owner; answering false still cancels, so nothing
        // reaches a printer.
        hooks.dialog.runPrintDialog = [this](QPrinter&, QWidget* owner, const QString&) {
            m_printOwner = owner;
            return false;
        };
        m_container->SetSnapshotHooks(hooks);
        m_container->SetDialogs(&m_dialogs);
        m_dialogs.messageAnswer = IDCANCEL;
        // Builds a fresh copy on each request, since the receiver owns the planes it is given.
        m_viewer.makePicture = [](int32_t) {
            return CopyOf(TestTilePicture::Halves(320, 240, Qt::red, Qt::blue));
        };
        Bind(0, 4);
        m_container->SelectTile(0, 1);
        // Drops the calls caused by the setup, so a test sees only its own.
        m_viewer.Take();
    }

    QStringList Saved() const { return QDir(m_folder.path()).entryList({"*.jpg"}, QDir::Files); }

    QTemporaryDir m_folder;
    // The container's runner; the snapshot dialog's message lands here too.
    CFakeDialogs m_dialogs;
    // Bound to a member of m_dialogs, so it has to be declared after it.
    std::vector<MessageRecord>& m_messages = m_dialogs.messages;
    int m_dialogAnswer = IDOK;
    bool m_dialogCapture = false;
    // The default never runs short; tests lower it to provoke the refusal or to show that room is
    // not looked at.
    uint64_t m_freeSpace = UINT64_MAX;
    std::vector<QUrl> m_opened;
    // Stays null as long as the print dialog has not been reached.
    QWidget* m_printOwner = nullptr;
};

TEST_F(TileSnapshot, NothingWithoutAChannel)
{
    // The setup bound a channel to tile 0 only, so tile 2 can be selected but has nothing to
    // capture.
    m_container->SelectTile(2, 1);
    m_viewer.Take();
    m_container->Capture();
    m_container->Print();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_viewer.Take().empty());  // no picture asked for
}

// Runs each reason to stop through the same container. A missing picture gives text 150 when
// capturing but 151 when printing, the same text as having no video now.
TEST_F(TileSnapshot, StopsWithTheirMessages)
{
    struct Case {
        const char* what;
        bool capture;
        bool noVideo;
        bool picture;
        uint64_t freeSpace;
        int textNumber;
    };
    // The room asked for is 100 bytes per pixel, 7,680,000 here; the third case offers one byte
    // less and is refused.
    const uint64_t needed = 320 * 240 * 100;
    const Case cases[] = {
        {"capture, no video now", true, true, true, UINT64_MAX, 151},
        {"capture, no picture", true, false, false, UINT64_MAX, 150},
        {"capture, too little room", true, false, true, needed - 1, 160},
        {"print, no video now", false, true, true, UINT64_MAX, 151},
        {"print, no picture", false, false, false, UINT64_MAX, 151},
    };
    // Kept aside because cases without a picture clear the viewer's function and later ones need
    // it again.
    auto makePicture = m_viewer.makePicture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        // Set in every round, so the state of the previous case cannot carry over.
        m_groups.back()->SetNoVideoNow(c.noVideo);
        m_viewer.makePicture = c.picture ? makePicture : nullptr;
        m_freeSpace = c.freeSpace;
        c.capture ? m_container->Capture() : m_container->Print();
        ASSERT_EQ(m_messages.size(), 1u);
        ExpectCaptureTitles(m_messages);
        EXPECT_EQ(m_messages[0].lines, Utf8Lines({UiText(c.textNumber)}));
        EXPECT_EQ(m_messages[0].buttons, int32_t(CMsgDlg::kButtonsOk));
        // The picture is asked for only when there is video now.
        EXPECT_EQ(m_viewer.Take(), c.noVideo ? std::vector<std::string>{}
                                             : std::vector<std::string>{"picture 0"});
        // A capture that stops must not leave a file behind, not even a partial one.
        EXPECT_TRUE(Saved().isEmpty());
    }
}

// Captures the same frame twice, first answering the message with the folder button and then with
// close. Both files share time and channel, so only the number at the end keeps the second from
// replacing the first.
TEST_F(TileSnapshot, CaptureSavesAndOpensTheFolder)
{
    m_dialogs.messageAnswer = IDOK;  // "Open Folder"
    m_container->Capture();
    EXPECT_TRUE(m_dialogCapture);
    ASSERT_EQ(m_messages.size(), 1u);
    ExpectCaptureTitles(m_messages);
    EXPECT_EQ(m_messages[0].lines, Utf8Lines({UiText(142), m_folder.path()}));
    EXPECT_EQ(m_messages[0].buttons, int32_t(CMsgDlg::kButtonOpenFolder | CMsgDlg::kButtonClose));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(m_folder.path()));
    const CFileGroup& group = *m_groups.back();
    // The expected name is composed from the tile's own frame time and channel, so the test does
    // not depend on the clock.
    const QString name = SnapshotBaseName(m_container->Display().GetTileFrameTime(0),
                                          group.GetChannelNumber()) +
                         "_00.jpg";
    ASSERT_EQ(Saved(), QStringList{name});
    const QImage saved = DecodeWithFfmpeg(m_folder.path() + "/" + name);
    ASSERT_EQ(saved.size(), QSize(320, 240));
    // The point is the middle of the red half, which ends at column 160, well away from the edge
    // where JPEG blends the colours. The tolerance allows for lossy compression.
    EXPECT_TRUE(Near(saved.pixelColor(80, 120), Qt::red, 12));

    // "Close" opens nothing; the next snapshot takes the next number.
    m_messages.clear();
    // Emptied so that the check below cannot be met or broken by the first capture's URL.
    m_opened.clear();
    m_dialogs.messageAnswer = IDCANCEL;
    m_container->Capture();
    ASSERT_EQ(m_messages.size(), 1u);
    ExpectCaptureTitles(m_messages);
    EXPECT_EQ(m_messages[0].lines.at(0), UiText(142).toStdString());
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Saved().size(), 2);
}

TEST_F(TileSnapshot, APictureOf2040IsNamedAfterItsOwnTime)
{
    // 2040-01-01 00:00:00 UTC: past the signed 32-bit range.
    constexpr uint32_t k2040 = 2'208'988'800u;
    // The value exceeds 2,147,483,647, so a signed 32-bit step on the way to the name would turn
    // it negative and give a date before 1970.
    m_container->Display().GetDisplayLib()->SetTileFrameTimes(0, k2040, k2040);
    m_container->Capture();
    const QStringList saved = Saved();
    // Stops here if nothing was saved, since the next line reads the first entry.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].startsWith("20400101_000000_")) << saved[0].toStdString();
}

TEST_F(TileSnapshot, PrintAsksNoRoomAndOwnsThePrintDialog)
{
    // With no free space at all a capture would be refused; printing must still reach its dialog
    // without a message.
    m_freeSpace = 0;
    m_container->Print();
    EXPECT_FALSE(m_dialogCapture);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_printOwner, m_container.get());
    // A cancelled snapshot dialog prints nothing.
    m_printOwner = nullptr;
    // The owner was cleared just before, so a null at the end proves that the print dialog was not
    // reached this time.
    m_dialogAnswer = IDCANCEL;
    m_container->Print();
    EXPECT_EQ(m_printOwner, nullptr);
}

}  // namespace

// The snapshot dialog driven by clicks: its boxes, options and folder, the
// OK rules, and the JPEG files it writes, read back by ffmpeg. Grabs of both
// modes go to the artefact folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "SnapshotTestSupport.h"
#include "resources/strings/UiLanguage.h"
#include "support/CFakeDialogs.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/snapshot/SnapshotTexts.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

constexpr int kFrameTime = 1704164645;  // 2024-01-02 03:04:05 UTC
// Lies halfway between black and white, so both the light and the dark pixels of burnt-in text
// stand out from it.
const QColor kGrey(128, 128, 128);

// Gives each test a fresh folder, a visible parent window and hooks that answer from the members
// below. Tests steer the dialog by changing those members and read back what it asked for or
// reported.
class SnapshotDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindScalerForTests();
        SelectUiLanguage();
        ASSERT_TRUE(folder.isValid());
        // SnapshotFolder() returns a reference to a setting shared by all dialogs. It is set anew
        // here so that no test sees the folder another one left behind.
        SnapshotFolder() = folder.path();
        parent.setGeometry(100, 100, 900, 700);
        parent.show();
        hooks = QuietSnapshotHooks();
        // Reads the member at the time of the call, so a test can change the answer while a dialog
        // is already open.
        hooks.hasWritePermission = [this] { return permission; };
        // Stands in for the folder picker: it notes what it was asked and returns chosenFolder. An
        // empty string plays the part of a cancelled picker.
        hooks.chooseFolder = [this](QWidget*, const QString& caption, const QString& start) {
            browseCaption = caption;
            browseStart = start;
            return chosenFolder;
        };
    }

    std::unique_ptr<CSnapShotDlg> Open(const TestTilePicture& t, int mode,
                                       const QString& device = "DVR",
                                       const QString& title = "CAM1", int channel = 3,
                                       const QString& workFolder = "/tmp/work")
    {
        // Uses show() and not a modal loop, so control returns at once and the test does the
        // clicking. Mode 1 captures to a file and mode 0 prints. The picture is passed by address,
        // so t has to live as long as the dialog is in use.
        auto dialog = std::make_unique<CSnapShotDlg>(&parent, hooks);
        dialog->SetDialogs(&dialogs);
        dialog->SetWorkFolder(workFolder);
        dialog->SetCaptureMode(mode);
        dialog->SetPicture(&t.picture, kFrameTime, device, title, channel);
        dialog->show();
        return dialog;
    }

    static void Click(CSnapShotDlg& dialog, int id)
    {
        QWidget* control = dialog.Control(id);
        // Ends only this helper, not the calling test. It does prevent the click on a null
        // control.
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, 4));
    }

    static bool Checked(CSnapShotDlg& dialog, int id)
    {
        // Judges the state by the image the button currently shows. Only ids whose control is a
        // CSimpleButton may be passed, because the cast is unchecked.
        return static_cast<CSimpleButton*>(dialog.Control(id))->BitmapId() == 221;
    }

    // Saves and decodes what was written.
    QImage SaveAndDecode(CSnapShotDlg& dialog)
    {
        // The call returns 1 when a file was written and 0 when it was refused. SavedPath then
        // names the new file.
        EXPECT_EQ(dialog.SaveSnapshotJpeg(), 1);
        return DecodeWithFfmpeg(dialog.SavedPath());
    }

    QTemporaryDir folder;
    QWidget parent;
    SnapshotHooks hooks;
    int permission = 1;
    CFakeDialogs dialogs;
    // A shorter name for the messages the fake dialogs collect. It has to be declared after
    // dialogs, which it refers to.
    std::vector<MessageRecord>& messages = dialogs.messages;
    QString chosenFolder;
    QString browseCaption, browseStart;
};

TEST_F(SnapshotDialogTest, ResolutionChoiceFollowsThePictureSize)
{
    struct Case {
        int width, height;
        // Whether the picture size calls for the choice. That is separate from shown, which also
        // needs a work folder; the last case is offered but not shown.
        bool offered;
        const char* workFolder;
        bool shown;
    };
    const Case cases[] = {
        {1280, 576, true, "/tmp/work", true},
        {1280, 480, true, "/tmp/work", true},
        {704, 576, false, "/tmp/work", false},
        {1280, 720, false, "/tmp/work", false},
        // Without a work folder the choice is not shown.
        {1280, 576, true, "", false},
    };
    for (const Case& c : cases) {
        TestTilePicture t = TestTilePicture::Halves(c.width, c.height, Qt::red, Qt::blue);
        auto dialog = Open(t, 1, "DVR", "CAM1", 3, c.workFolder);
        EXPECT_EQ(dialog->ResolutionOffered(), c.offered ? 1 : 0) << c.width << "x" << c.height;
        EXPECT_EQ(dialog->Control(CSnapShotDlg::kScaledOption)->isVisible(), c.shown);
        EXPECT_EQ(dialog->Control(CSnapShotDlg::kOwnSizeOption)->isVisible(), c.shown);
        // The scaled size is in effect only when the choice is visible. An offered but hidden
        // choice leaves the picture at its own size.
        EXPECT_EQ(dialog->UsesScaledSize(), c.shown);
        // The two options take 40 pixels: the dialog grows from 521 to 561 and the OK button moves
        // down from 483 to 523.
        EXPECT_EQ(dialog->height(), c.shown ? 561 : 521);
        EXPECT_EQ(dialog->Control(IDOK)->y(), c.shown ? 523 : 483);
        if (c.offered) {
            // Both 1280 x 576 and 1280 x 480 are scaled to 1280 x 960, so only the height changes.
            EXPECT_EQ(dialog->ScaledWidth(), 1280);
            EXPECT_EQ(dialog->ScaledHeight(), 960);
        }
    }
}

TEST_F(SnapshotDialogTest, OptionsAreAPairAndChooseTheWrittenSize)
{
    TestTilePicture t = TestTilePicture::Halves(1280, 576, Qt::red, Qt::blue);
    auto dialog = Open(t, 1);
    EXPECT_TRUE(Checked(*dialog, CSnapShotDlg::kScaledOption));
    EXPECT_FALSE(Checked(*dialog, CSnapShotDlg::kOwnSizeOption));
    // The preselected one stays selected when clicked again.
    Click(*dialog, CSnapShotDlg::kScaledOption);
    EXPECT_TRUE(Checked(*dialog, CSnapShotDlg::kScaledOption));
    // OK closes the dialog with a result. The file is written by the separate SaveSnapshotJpeg
    // call that follows.
    Click(*dialog, IDOK);
    ASSERT_EQ(dialog->result(), IDOK);
    QImage scaled = SaveAndDecode(*dialog);
    EXPECT_EQ(scaled.size(), QSize(1280, 960));
    // One point on each side of the middle column 640. The tolerance of 12 allows for JPEG loss.
    EXPECT_TRUE(Near(scaled.pixelColor(300, 480), Qt::red, 12));
    EXPECT_TRUE(Near(scaled.pixelColor(980, 480), Qt::blue, 12));

    auto own = Open(t, 1);
    Click(*own, CSnapShotDlg::kOwnSizeOption);
    EXPECT_FALSE(Checked(*own, CSnapShotDlg::kScaledOption));
    EXPECT_TRUE(Checked(*own, CSnapShotDlg::kOwnSizeOption));
    EXPECT_FALSE(own->UsesScaledSize());
    Click(*own, IDOK);
    EXPECT_EQ(SaveAndDecode(*own).size(), QSize(1280, 576));
}

TEST_F(SnapshotDialogTest, FilesAreNumberedAndNeverOverwritten)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    auto dialog = Open(t, 1, "DVR", "CAM1", 7);
    Click(*dialog, IDOK);
    // The name is made of the frame's UTC date and time, the channel in two digits (7 becomes 07)
    // and a counter that starts at 00.
    const QString base = folder.path() + "/20240102_030405_07_";
    // Repeated saves from one dialog each take the next number.
    for (const char* suffix : {"00", "01", "02"}) {
        ASSERT_EQ(dialog->SaveSnapshotJpeg(), 1);
        EXPECT_EQ(dialog->SavedPath(), base + suffix + ".jpg");
    }
    // A file that someone else made under the next name is passed over and
    // keeps its bytes.
    QFile other(base + "03.jpg");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not ours");
    other.close();
    ASSERT_EQ(dialog->SaveSnapshotJpeg(), 1);
    EXPECT_EQ(dialog->SavedPath(), base + "04.jpg");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("not ours"));
    const QImage decoded = DecodeWithFfmpeg(dialog->SavedPath());
    ASSERT_EQ(decoded.size(), QSize(64, 48));
    EXPECT_TRUE(Near(decoded.pixelColor(10, 24), Qt::red, 12));
    EXPECT_TRUE(Near(decoded.pixelColor(54, 24), Qt::blue, 12));
}

// The pictures folder's "Vantory" is made when a capture is confirmed, not
// when the dialog merely opens, is cancelled, or prints.
TEST_F(SnapshotDialogTest, CaptureFolderIsMadeOnlyOnOk)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Vantory";
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    struct Case {
        const char* what;
        int mode;
        int button;
        bool made;
    } cases[] = {
        {"capture cancelled", 1, IDCANCEL, false},
        {"print", 0, IDOK, false},
        {"capture confirmed", 1, IDOK, true},
    };
    // The process's own home (support/TestHome.h) starts without it; the
    // test removes only what a case of its own made.
    ASSERT_FALSE(QDir(expected).exists()) << expected.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty setting makes the dialog fall back to the default folder. The next checks show
        // that the path is filled in on opening, before anything exists on disk.
        SnapshotFolder().clear();
        auto dialog = Open(t, c.mode);
        EXPECT_EQ(SnapshotFolder(), expected);
        EXPECT_FALSE(QDir(expected).exists()) << "opening makes nothing";
        Click(*dialog, c.button);
        EXPECT_EQ(QDir(expected).exists(), c.made);
        EXPECT_EQ(dialog->result(), c.button);
        // Only the confirmed case made the folder, so only that case removes it. The next run can
        // then start without it.
        if (c.made)
            QDir(expected).removeRecursively();
    }
    // The switch applies to the whole process, so it is turned back for the tests that follow.
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(SnapshotDialogTest, FolderLengthAndFailures)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    auto dialog = Open(t, 1);
    Click(*dialog, IDOK);
    // A folder of exactly 244 characters is written; one more is refused.
    QString deep = folder.path();
    while (deep.size() < 244) deep += "/" + QString(std::min<qsizetype>(50, 244 - deep.size() - 1), 'd');
    // Each round adds a slash and at most 50 letters, fewer in the last one. From 200 characters
    // it adds 1 + 43 and ends on exactly 244.
    ASSERT_EQ(deep.size(), 244);
    ASSERT_TRUE(QDir().mkpath(deep));
    SnapshotFolder() = deep;
    EXPECT_EQ(dialog->SaveSnapshotJpeg(), 1);
    const QString over = deep.left(243) + "dd";
    // The 245-character folder really exists, so the refusal below can only come from its length.
    ASSERT_TRUE(QDir().mkpath(over));
    SnapshotFolder() = over;
    EXPECT_EQ(dialog->SaveSnapshotJpeg(), 0);
    // A folder that is gone.
    SnapshotFolder() = folder.path() + "/gone";
    EXPECT_EQ(dialog->SaveSnapshotJpeg(), 0);
    // A failed save must not create the folder it was missing.
    EXPECT_FALSE(QDir(folder.path() + "/gone").exists());
    // No picture.
    CSnapShotDlg empty(&parent, hooks);
    // Back to a usable folder, so the absent picture is the only reason left for the refusal.
    SnapshotFolder() = folder.path();
    empty.SetPicture(nullptr, kFrameTime, "DVR", "CAM1", 1);
    EXPECT_EQ(empty.SaveSnapshotJpeg(), 0);
}

TEST_F(SnapshotDialogTest, TextsAreBurntOnlyForBoxesCheckedAtOk)
{
    // 320 x 240: the face is 15 pixels to the em (240 / 40 is under 15); the
    // rows are as tall as its real line.
    TestTilePicture t = TestTilePicture::Packed(320, 240, [](int, int) { return kGrey; });
    // Taken from the real font, because the height of a line differs between machines.
    const int row = QFontMetrics(SnapshotTextFont(15)).height();
    // The bands mark where each text is expected: the name at the top, the date one row below it
    // and the description near the bottom edge.
    const QRect nameBand(2, 2, 250, row);
    const QRect dateBand(2, row + 1, 250, row);
    const QRect descriptionBand(2, 240 - row - 4, 250, row);
    struct Case {
        const char* what;
        std::vector<int> boxes;
        QString description;
        bool name, date, text;
    };
    const Case cases[] = {
        {"none", {}, "", false, false, false},
        {"name", {CSnapShotDlg::kNameBox}, "", true, false, false},
        {"date", {CSnapShotDlg::kDateBox}, "", false, true, false},
        {"description", {CSnapShotDlg::kDescriptionBox}, "Gate left open", false, false, true},
        {"empty description", {CSnapShotDlg::kDescriptionBox}, "", false, false, false},
        {"all", {CSnapShotDlg::kNameBox, CSnapShotDlg::kDateBox, CSnapShotDlg::kDescriptionBox},
         "Gate", true, true, true},
        // Checked, then unchecked again before OK.
        {"toggled off", {CSnapShotDlg::kNameBox, CSnapShotDlg::kNameBox}, "", false, false, false},
    };
    for (const Case& c : cases) {
        auto dialog = Open(t, 1, "", "CAM1");
        auto* field = static_cast<QLineEdit*>(dialog->Control(CSnapShotDlg::kDescriptionField));
        // The field accepts input only while its box is checked, and the box starts unchecked.
        EXPECT_FALSE(field->isEnabled());
        // A box named twice is clicked twice, which leaves it unchecked.
        for (int box : c.boxes) Click(*dialog, box);
        if (!c.description.isEmpty()) {
            EXPECT_TRUE(field->isEnabled()) << c.what;
            QTest::keyClicks(field, c.description);
        }
        Click(*dialog, IDOK);
        ASSERT_EQ(dialog->result(), IDOK) << c.what;
        const QImage image = SaveAndDecode(*dialog);
        ASSERT_EQ(image.size(), QSize(320, 240)) << c.what;
        auto shows = [&](const QRect& band) {
            // Text has to bring both light and dark pixels into the band, more than 20 of each. A
            // few stray pixels from JPEG loss do not count as text.
            const TextProbe p = ProbeText(image, band);
            return p.light > 20 && p.dark > 20;
        };
        EXPECT_EQ(shows(nameBand), c.name) << c.what;
        EXPECT_EQ(shows(dateBand), c.date) << c.what;
        EXPECT_EQ(shows(descriptionBand), c.text) << c.what;
        // The middle of the picture is untouched.
        EXPECT_TRUE(Near(image.pixelColor(160, 120), kGrey, 6)) << c.what;
    }
}

TEST_F(SnapshotDialogTest, EveryBurntInRowKeepsItsWholeInkInsideThePicture)
{
    // The description at the bottom edge holds letters that reach below the
    // line; each row's white ink must be as tall as the face draws the text.
    const QString description = QStringLiteral("Gate jqpy, yard");
    // Built with the device and title that Open uses by default, so its height can be compared
    // with what the dialog draws.
    const QString camera = SnapshotCameraText("DVR", "CAM1");
    const QString date = SnapshotDateText(kFrameTime);
    // The two sizes cover both branches of the font rule: 240 / 40 = 6 is raised to 15 pixels,
    // while 960 / 40 = 24 is used as it is.
    for (const QSize size : {QSize(320, 240), QSize(1280, 960)}) {
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        TestTilePicture t = TestTilePicture::Packed(size.width(), size.height(), [](int, int) { return kGrey; });
        auto dialog = Open(t, 1);
        for (int box : {CSnapShotDlg::kNameBox, CSnapShotDlg::kDateBox, CSnapShotDlg::kDescriptionBox})
            Click(*dialog, box);
        QTest::keyClicks(static_cast<QLineEdit*>(dialog->Control(CSnapShotDlg::kDescriptionField)), description);
        Click(*dialog, IDOK);
        ASSERT_EQ(dialog->result(), IDOK) << what;
        const QImage image = SaveAndDecode(*dialog);
        ASSERT_EQ(image.size(), size) << what;
        image.save(QStringLiteral(VANTORY_ARTEFACT_DIR "/snapshot_texts_%1.png").arg(QString::fromStdString(what)));

        // The limit is far above the grey of 128, so neither the background nor its JPEG noise
        // counts as ink.
        const auto white = [](const QColor& c) { return c.red() > 215 && c.green() > 215 && c.blue() > 215; };
        const std::vector<std::pair<int, int>> rows = InkRows(image, image.rect(), white);
        // Three separate runs mean that no two texts touch. Two merged rows would give fewer runs,
        // and the indexing below relies on exactly three.
        ASSERT_EQ(rows.size(), 3u) << what << ": name, date and description, apart";
        const QFontMetrics metrics(SnapshotTextFont(std::max(size.height() / 40, 15)));
        const QString texts[3] = {camera, date, description};
        for (size_t i = 0; i < 3; ++i) {
            // Both ends of a run are rows with ink, hence the + 1.
            const int drawn = rows[i].second - rows[i].first + 1;
            // The tight rectangle is the height of the letters themselves, without line spacing.
            // One pixel is allowed for a soft edge.
            EXPECT_GE(drawn, metrics.tightBoundingRect(texts[i]).height() - 1)
                << what << ": the ink of \"" << texts[i].toStdString() << "\" is cut";
        }
        // In a picture 240 high the last ink row may be at most 237, which leaves rows 238 and 239
        // free.
        EXPECT_LT(rows[2].second, size.height() - 2) << what << ": the description leaves the picture";
    }
}

TEST_F(SnapshotDialogTest, DescriptionHoldsAtMostOneHundredCharacters)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    auto dialog = Open(t, 1);
    Click(*dialog, CSnapShotDlg::kDescriptionBox);
    auto* field = static_cast<QLineEdit*>(dialog->Control(CSnapShotDlg::kDescriptionField));
    // Types 20 characters more than fit; the surplus is dropped.
    QTest::keyClicks(field, QString(120, 'x'));
    EXPECT_EQ(field->text().size(), 100);
    Click(*dialog, CSnapShotDlg::kDescriptionBox);
    EXPECT_FALSE(field->isEnabled());
}

TEST_F(SnapshotDialogTest, WritePermissionIsCheckedAtOk)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    auto dialog = Open(t, 1);
    // Withdrawn after the dialog opened, which shows that the hook is asked when OK is clicked.
    permission = 0;
    Click(*dialog, IDOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, UiText(104).toStdString());
    EXPECT_EQ(messages[0].lines, Utf8Lines(SplitUiLines(UiText(149))));
    EXPECT_EQ(messages[0].buttons, kMessageButtonsOk);
    // A refused OK leaves the dialog open, so the user can choose another folder and try again.
    EXPECT_TRUE(dialog->isVisible());
    permission = 1;
    Click(*dialog, IDOK);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDOK);
    // Still the one message from the first attempt, so the accepted OK added none.
    EXPECT_EQ(messages.size(), 1u);
    // Printing asks nothing about the folder.
    permission = 0;
    auto print = Open(t, 0);
    Click(*print, IDOK);
    EXPECT_EQ(print->result(), IDOK);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SnapshotDialogTest, CancelAndCloseBox)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    // The close box has its own id but must end the dialog with IDCANCEL, like the cancel button.
    for (int id : {int(IDCANCEL), int(CSnapShotDlg::kCloseBox)}) {
        auto dialog = Open(t, 1);
        Click(*dialog, id);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
}

TEST_F(SnapshotDialogTest, BrowseChoosesTheFolder)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    auto dialog = Open(t, 1);
    EXPECT_EQ(dialog->FolderText(), folder.path());
    // The picker now answers as if cancelled, and the folder must stay as it was.
    chosenFolder.clear();
    Click(*dialog, CSnapShotDlg::kBrowseButton);
    EXPECT_EQ(browseCaption, "Select a folder to save a file");
    EXPECT_EQ(browseStart, folder.path());
    EXPECT_EQ(dialog->FolderText(), folder.path());
    chosenFolder = folder.path() + "/chosen";
    Click(*dialog, CSnapShotDlg::kBrowseButton);
    EXPECT_EQ(dialog->FolderText(), chosenFolder);
    // The choice reaches the shared setting at once, without OK. That is how the next dialog comes
    // to show it.
    EXPECT_EQ(SnapshotFolder(), chosenFolder);
    // The folder is remembered by the next dialog.
    auto next = Open(t, 1);
    EXPECT_EQ(next->FolderText(), chosenFolder);
}

TEST_F(SnapshotDialogTest, PlacesByModeAndGrabs)
{
    struct Case {
        const char* name;
        int mode;
        int width, height;
        int dialogHeight, okY;
        // Distance from the parent's centre to the dialog's top left corner. Across it is half the
        // width of 400, but down it is a fixed value for each mode and not half the height.
        QPoint lift;
    };
    // Printing a 1280 x 480 picture also shows the size options: the dialog is 40 pixels taller
    // than for 704 x 576, and OK moves from 446 to 486.
    const Case cases[] = {
        {"snapshot_capture", 1, 1280, 576, 561, 523, QPoint(200, 260)},
        {"snapshot_print", 0, 704, 576, 481, 446, QPoint(200, 240)},
        {"snapshot_print_options", 0, 1280, 480, 521, 486, QPoint(200, 240)},
    };
    for (const Case& c : cases) {
        // Red grows with x and green with y while blue stays at 140, so a colour tells which point
        // of the picture is shown.
        TestTilePicture t = TestTilePicture::Packed(c.width, c.height, [&](int x, int y) {
            return QColor((x * 255) / c.width, (y * 255) / c.height, 140);
        });
        auto dialog = Open(t, c.mode);
        // In screen coordinates, like the dialog's geometry. The parent at (100, 100) with 900 x
        // 700 has its centre at (549, 449), which puts the capture dialog at (349, 189).
        const QPoint centre = parent.mapToGlobal(parent.rect().center());
        EXPECT_EQ(dialog->geometry(), QRect(centre - c.lift, QSize(400, c.dialogHeight))) << c.name;
        EXPECT_EQ(dialog->Control(IDOK)->geometry(), QRect(240, c.okY, 70, 26)) << c.name;
        EXPECT_EQ(dialog->Control(IDCANCEL)->geometry(), QRect(315, c.okY, 70, 26)) << c.name;
        // The folder row belongs to capturing only; printing writes no file.
        EXPECT_EQ(dialog->Control(CSnapShotDlg::kFolderField)->isVisible(), c.mode == 1) << c.name;
        EXPECT_EQ(dialog->Control(CSnapShotDlg::kBrowseButton)->isVisible(), c.mode == 1) << c.name;
        // Gives the saved grab a checked box to show.
        Click(*dialog, CSnapShotDlg::kNameBox);
        const QImage grab = dialog->grab().toImage();
        const QString dir = QStringLiteral(VANTORY_ARTEFACT_DIR);
        QDir().mkpath(dir);
        EXPECT_TRUE(grab.save(dir + "/" + c.name + ".png"));
        // Band, picture, separator, border.
        EXPECT_EQ(grab.pixelColor(200, 20), QColor(216, 216, 216)) << c.name;
        // This point shows the middle of the picture, where red and green are both about 255 / 2 =
        // 127. It would differ if the preview were shifted or cropped to one side.
        EXPECT_TRUE(Near(grab.pixelColor(200, 169), QColor(127, 127, 140), 12)) << c.name;
        EXPECT_EQ(grab.pixelColor(0, 200), QColor(Qt::black)) << c.name;
        // The separator keeps a distance of 11 pixels above the OK button and moves with it: 523 -
        // 11 = 512 when capturing.
        const int lineY = c.okY - 11;
        EXPECT_EQ(grab.pixelColor(200, lineY), QColor(201, 201, 201)) << c.name;
    }
}

}  // namespace

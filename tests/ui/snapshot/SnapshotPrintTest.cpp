// Printing a snapshot: a real page through QPrinter into a PDF file, rendered
// by pdftoppm and probed; the print dialog answered by the test.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "SnapshotTestSupport.h"
#include "support/CFakeDialogs.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/snapshot/SnapshotTexts.h"
#include "ui/skin/WindowMessages.h"

namespace {

// Feeds the timestamps the tests expect, such as the 20240102_030405 at the start of the offered
// file name.
constexpr int kFrameTime = 1704164645;  // 2024-01-02 03:04:05 UTC
constexpr int kDpi = 50;

class SnapshotPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BindScalerForTests();
        SnapshotFolder() = folder.path();
        hooks = QuietSnapshotHooks();
        // Takes the place of the real print dialog. It reads printChosen, pdfPath and orientation
        // through this when it runs, so a test may change them up to the call of PrintSnapshot.
        // Returning false is a cancelled dialog and leaves the printer as it was.
        hooks.runPrintDialog = [this](QPrinter& printer, QWidget* owner, const QString& defaultFile) {
            ++dialogRuns;
            offeredFile = defaultFile;
            dialogOwner = owner;
            if (!printChosen)
                return false;
            // What the dialog's print-to-file choice sets.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath);
            printer.setPageOrientation(orientation);
            return true;
        };
        pdfPath = folder.path() + "/page.pdf";
    }
    // Runs after each test, so the cancelled and failing prints must stay silent too.
    void TearDown() override { EXPECT_TRUE(dialogs.messages.empty()) << "printing shows no message"; }

    // Drives the dialog as a user would: picture in, boxes clicked, description typed, then OK.
    // The picture goes in by address, and each test declares its picture before the dialog so that
    // it is destroyed later.
    std::unique_ptr<CSnapShotDlg> Open(const TestTilePicture& t, std::vector<int> boxes,
                                       const QString& device = "DVR", const QString& title = "CAM1",
                                       const QString& description = {})
    {
        auto dialog = std::make_unique<CSnapShotDlg>(&owner, hooks);
        dialog->SetDialogs(&dialogs);
        dialog->SetWorkFolder("/tmp/work");
        dialog->SetCaptureMode(0);
        dialog->SetPicture(&t.picture, kFrameTime, device, title, 3);
        dialog->show();
        for (int box : boxes) QTest::mouseClick(dialog->Control(box), Qt::LeftButton, {}, QPoint(4, 4));
        if (!description.isEmpty())
            QTest::keyClicks(static_cast<QLineEdit*>(dialog->Control(CSnapShotDlg::kDescriptionField)), description);
        QTest::mouseClick(dialog->Control(IDOK), Qt::LeftButton, {}, QPoint(4, 4));
        // An ASSERT_ macro cannot be used in a function that returns a value, so a wrong result is
        // recorded here and the test goes on.
        EXPECT_EQ(dialog->result(), IDOK);
        return dialog;
    }

    // The bounding box of the pixels near colour.
    static QRect Find(const QImage& page, const QColor& colour)
    {
        // Starts as a null rectangle, which united() ignores, so the first matching pixel becomes
        // the box. If nothing matches, the result stays null and isEmpty() is true for the caller.
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (Near(page.pixelColor(x, y), colour, 40))
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }

    // The fixture's members outlive the dialogs, which are locals of the test bodies, so the
    // captured this and the pointers to owner and dialogs stay valid as long as a dialog exists.
    QTemporaryDir folder;
    QWidget owner;
    SnapshotHooks hooks;
    CFakeDialogs dialogs;
    QString pdfPath;
    bool printChosen = true;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The hook writes this, offeredFile and dialogOwner before it looks at printChosen, so they
    // are filled for a cancelled print as well.
    int dialogRuns = 0;
    QString offeredFile;
    QWidget* dialogOwner = nullptr;
};

TEST_F(SnapshotPrintTest, PrintsThePictureAndTextsIntoAPdf)
{
    TestTilePicture t = TestTilePicture::Halves(640, 480, Qt::red, Qt::blue);
    auto dialog = Open(t, {CSnapShotDlg::kNameBox, CSnapShotDlg::kDateBox});
    ASSERT_EQ(dialog->PrintSnapshot(&owner), 1);
    EXPECT_EQ(dialogOwner, &owner);
    EXPECT_EQ(offeredFile, QDir::homePath() + "/20240102_030405_DVR_CAM1.pdf");
    const QImage page = RenderPdfPage(pdfPath, kDpi);
    ASSERT_FALSE(page.isNull());
    // Kept for looking at by eye; the result of save() is not checked, so a failed write does not
    // fail the test.
    page.save(QStringLiteral(VANTORY_ARTEFACT_DIR) + "/snapshot_printed_page.png");
    const QRect red = Find(page, Qt::red);
    const QRect blue = Find(page, Qt::blue);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    const QRect picture = red.united(blue);
    // Portrait: the printable width, centred top to bottom, 4:3 kept, red
    // on the left half.
    EXPECT_LT(red.right(), blue.left() + 2);
    EXPECT_NEAR(double(picture.width()) / picture.height(), 4.0 / 3.0, 0.03);
    EXPECT_NEAR(picture.center().y(), page.height() / 2, page.height() / 20);
    EXPECT_GT(picture.width(), page.width() * 8 / 10);
    // The camera name on the left and the date on the right, in the 100-unit
    // band (100 / 600 inch) just above the picture.
    const int band = kDpi * 100 / 600 + 1;
    // The band is 50 * 100 / 600 = 8 pixels, plus 1 for the rounding, so it covers the 9 rows that
    // end just above the picture. Each probe takes an outer third, and the middle third belongs to
    // neither.
    const QRect left(picture.left(), picture.top() - band, picture.width() / 3, band);
    const QRect right(picture.right() - picture.width() / 3, picture.top() - band,
                      picture.width() / 3, band);
    EXPECT_GT(ProbeText(page, left).dark, 5);
    EXPECT_GT(ProbeText(page, right).dark, 5);
    // Nothing under the picture without a description.
    EXPECT_EQ(ProbeText(page, QRect(picture.left(), picture.bottom() + 2, picture.width(), band)).dark, 0);
}

TEST_F(SnapshotPrintTest, PrintedTextsKeepTheirWholeInk)
{
    // Letters that reach below the line, under and above the picture: each
    // text's ink is as tall as the face draws it (100 units on a 600 dpi page).
    const QString description = QStringLiteral("Gate jqpy, yard");
    TestTilePicture t = TestTilePicture::Halves(320, 240, Qt::red, Qt::blue);
    auto dialog = Open(t, {CSnapShotDlg::kNameBox, CSnapShotDlg::kDescriptionBox}, "Gjpq", "yard", description);
    ASSERT_EQ(dialog->PrintSnapshot(&owner), 1);
    // Half of the page's 600 units per inch, so 100 units become 50 pixels. At kDpi they would be
    // about 8, too few to notice a clipped descender.
    constexpr int kFineDpi = 300;
    const QImage page = RenderPdfPage(pdfPath, kFineDpi);
    ASSERT_FALSE(page.isNull());
    page.save(QStringLiteral(VANTORY_ARTEFACT_DIR) + "/snapshot_printed_texts.png");
    const QRect picture = Find(page, Qt::red).united(Find(page, Qt::blue));
    ASSERT_FALSE(picture.isEmpty());

    // All three channels must be low, so neither the red nor the blue half counts as ink.
    const auto dark = [](const QColor& c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
    const int reach = kFineDpi * 300 / 600;
    // The strip is 150 pixels high at most and stops one row short of the picture's edge; the one
    // below likewise starts one row away from it.
    const auto above = InkRows(page, QRect(0, picture.top() - reach, page.width(), reach - 1), dark);
    const auto below = InkRows(page, QRect(0, picture.bottom() + 2, page.width(), reach), dark);
    // One line of text gives one run of inked rows. The fatal check also protects the [0] accesses
    // below.
    ASSERT_EQ(above.size(), 1u);
    ASSERT_EQ(below.size(), 1u);
    // The face as the page draws it, scaled to the rendered page.
    const QFontMetricsF metrics(SnapshotTextFont(100));
    const double scale = double(kFineDpi) / 600;
    const struct {
        const char* where;
        std::pair<int, int> ink;
        QString text;
    } rows[] = {{"camera name", above[0], SnapshotCameraText("Gjpq", "yard")},
                {"description", below[0], description}};
    for (const auto& row : rows) {
        // The tight box covers the ink of this very text, not the font's line height. At scale 0.5
        // a box 80 units tall must show at least 38 rows: 40 less 2 for rounding.
        const double expected = metrics.tightBoundingRect(row.text).height() * scale;
        EXPECT_GE(row.ink.second - row.ink.first + 1, expected - 2) << row.where << " is cut";
    }
}

TEST_F(SnapshotPrintTest, LandscapeWidePictureStaysOnThePage)
{
    orientation = QPageLayout::Landscape;
    // At 8:1 a picture fitted to the page's height would run past its sides, so the width has to
    // decide the size.
    TestTilePicture t = TestTilePicture::Halves(1920, 240, Qt::red, Qt::blue);
    auto dialog = Open(t, {});
    ASSERT_EQ(dialog->PrintSnapshot(&owner), 1);
    const QImage page = RenderPdfPage(pdfPath, kDpi);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    const QRect picture = Find(page, Qt::red).united(Find(page, Qt::blue));
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_GT(picture.left(), 0);
    EXPECT_LT(picture.right(), page.width() - 1);
    EXPECT_NEAR(double(picture.width()) / picture.height(), 8.0, 0.4);
}

TEST_F(SnapshotPrintTest, CancelNoPictureAndFileNames)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    printChosen = false;
    // The slash and the colon would be a path separator and a reserved character in a file name;
    // both must come out as underscores.
    auto dialog = Open(t, {}, "Site/A", "Gate:1");
    // A cancelled dialog gives 1, the same as a finished print; 0 is for a missing picture or a
    // failed output.
    EXPECT_EQ(dialog->PrintSnapshot(&owner), 1);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_FALSE(QFile::exists(pdfPath));
    // The default name keeps to the folder it is offered in.
    EXPECT_EQ(offeredFile, QDir::homePath() + "/20240102_030405_Site_A_Gate_1.pdf");

    CSnapShotDlg empty(&owner, hooks);
    empty.SetCaptureMode(0);
    empty.SetPicture(nullptr, kFrameTime, "", "", 0);
    // Without a picture the call ends before the print dialog, which is why dialogRuns still holds
    // the 1 from the cancelled print above.
    EXPECT_EQ(empty.PrintSnapshot(&owner), 0);
    EXPECT_EQ(dialogRuns, 1);
}

TEST_F(SnapshotPrintTest, UnwritableOutputFails)
{
    TestTilePicture t = TestTilePicture::Halves(64, 48, Qt::red, Qt::blue);
    // Nothing creates the "missing" folder, so the hook accepts the print but the PDF cannot be
    // opened for writing.
    pdfPath = folder.path() + "/missing/page.pdf";
    auto dialog = Open(t, {});
    EXPECT_EQ(dialog->PrintSnapshot(&owner), 0);
}

}  // namespace

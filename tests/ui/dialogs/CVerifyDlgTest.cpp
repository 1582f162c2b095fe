// The verification dialog over sets from the test writer, with the test build
// of the signature library in a work folder, driven step by step through its
// timer's work and by QTest clicks.
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/DrawnPixels.h"
#include "support/PumpUntil.h"
#include "../../backup/KavTestFiles.h"
#include "backup/CKavFileSet.h"
#include "support/CKavWriter.h"
#include "support/KavTestKey.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CTextProgressCtrl.h"
#include "ui/dialogs/CVerifyDlg.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

struct FileShape {
    int frames = 12;
    size_t payload = 3000;
    bool sign = false;
    bool encrypt = false;
    // Damage written into the file after it is built.
    int forgeFrame = -1;          // a payload byte flipped: the digest fails
    int breakHeaderOfFrame = -1;  // the header zeroed
    bool breakLastPayload = false;  // the last payload no longer decrypts
};

class CVerifyDlgTest : public ::testing::Test {
protected:
    CTempFolder folder;
    CTempFolder work;
    CKavFileSet set;

    std::string Write(const std::string& name, const FileShape& shape)
    {
        CKavWriter writer(3);
        for (int i = 0; i < shape.frames; ++i)
            writer.AddVideo(3, i % 4 == 0 ? 1 : 0, 0, kStart + uint32_t(i), 0, 64, 48,
                            std::vector<uint8_t>(shape.payload, uint8_t(i * 7 + 1)));
        writer.channelTitle = name;
        if (shape.encrypt)
            writer.passPhrase = "secret";
        if (shape.sign)
            writer.signature.assign(kavsig::kBlockLength, 0);
        std::vector<uint8_t> bytes = writer.Build();
        // Signed first: the damage below comes after, as on a tampered copy.
        if (shape.sign) {
            EXPECT_TRUE(SignKavImage(bytes, writer.SignatureOffset()));
        }
        const std::vector<uint32_t>& at = writer.FrameOffsets();
        const size_t header = size_t(writer.HeaderSize());
        if (shape.forgeFrame >= 0)
            bytes[at[size_t(shape.forgeFrame)] + header + 5] ^= 0x20;
        if (shape.breakHeaderOfFrame >= 0)
            std::fill_n(bytes.begin() + at[size_t(shape.breakHeaderOfFrame)], header, 0);
        if (shape.breakLastPayload) {
            // The last byte of the next-to-last cipher block turns the last
            // plain block's padding byte into a wrong one.
            const size_t end = at.back() + header + ((shape.payload / 16) + 1) * 16;
            bytes[end - 17] ^= 0x5A;
        }
        return folder.Write(name, bytes);
    }

    void Load(const std::vector<std::string>& paths)
    {
        set.SetProgramPath(folder.Path() + "/none");
        ASSERT_TRUE(set.Load(paths));
    }

    void InstallLibrary()
    {
        std::filesystem::copy_file(KAVUTIL_TEST_LIBRARY, work.Path() + "/libKavUtil-1.so");
    }

    // Runs the timer's steps until the run ends; the progress after each step.
    static std::vector<int> Run(CVerifyDlg& dialog)
    {
        std::vector<int> progress;
        dialog.OnVerify();
        for (int steps = 0; dialog.State() != 0 && steps < 100'000; ++steps) {
            dialog.OnTimer();
            progress.push_back(dialog.Progress()->GetPos());
        }
        return progress;
    }
};

// The texts the status bar was painted with, in order (install it as the
// bar's event filter).
class CPaintedTexts : public QObject {
public:
    explicit CPaintedTexts(const CTextProgressCtrl& bar) : m_bar(bar) {}
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            texts << m_bar.DisplayText();
        return false;
    }

private:
    const CTextProgressCtrl& m_bar;
};

// The status bar as it reads with the given text: a bar of the dialog's bar's
// size, font and colours, in that state, painted on its own.
QImage StatusReading(const CVerifyDlg& dialog, const QString& text)
{
    const CTextProgressCtrl& shown = *dialog.Progress();
    CTextProgressCtrl bar;
    bar.setFont(shown.font());
    bar.setPalette(shown.palette());
    bar.resize(shown.size());
    bar.SetRange32(0, 100);
    const bool percent = text.endsWith('%');
    bar.SetPos(percent ? text.chopped(1).toInt() : 0);
    bar.SetShowPercent(percent);
    bar.setWindowTitle(percent ? QString() : text);
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The status bar on the screen reads the text; on a mismatch both pictures
// go to the artefacts.
::testing::AssertionResult StatusDrawnAs(const CVerifyDlg& dialog, const QString& text,
                                         const std::string& label)
{
    SettlePaints();
    const QImage drawn = DrawnPixels(*dialog.Progress());
    const QImage expected = StatusReading(dialog, text);
    if (!drawn.isNull() && drawn == expected)
        return ::testing::AssertionSuccess();
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    const std::string base = VANTORY_ARTEFACT_DIR "/verify_status_" + label;
    drawn.save(QString::fromStdString(base + "_drawn.png"));
    expected.save(QString::fromStdString(base + "_expected.png"));
    for (const char* other : {"Completed ", "Cancelled", "0%", "100%", ""})
        if (drawn == StatusReading(dialog, other))
            return ::testing::AssertionFailure()
                   << "the status bar is drawn reading \"" << other << "\", not \""
                   << text.toStdString() << "\" (" << base << "_*.png)";
    return ::testing::AssertionFailure() << "the status bar is not drawn reading \""
                                         << text.toStdString() << "\" (" << base << "_*.png)";
}

bool Seen(const std::vector<int>& progress, int value)
{
    return std::find(progress.begin(), progress.end(), value) != progress.end();
}

TEST_F(CVerifyDlgTest, TwoUnsignedFilesReachFiftyThenAHundred)
{
    Load({Write("a.kav", {}), Write("b.kav", {})});
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    dialog.SetStepTime(std::chrono::milliseconds(0));  // the progress after every stage
    EXPECT_EQ(dialog.List()->rowCount(), 2);
    EXPECT_EQ(dialog.Cell(0, 3), "No Signature");
    const std::vector<int> progress = Run(dialog);
    EXPECT_TRUE(Seen(progress, 50));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (int row : {0, 1}) {
        EXPECT_EQ(dialog.Cell(row, 2), "NORMAL");
        EXPECT_EQ(dialog.Cell(row, 3), "No Signature");
    }
    EXPECT_TRUE(dialog.VerifyButton()->isEnabled());
}

TEST_F(CVerifyDlgTest, SignedFileRunsTheSignatureFromFiftyWithTheLibrarysPercentage)
{
    InstallLibrary();
    // Steps of one library call (64 KiB each), so the signature check spans steps.
    Load({Write("signed.kav", {.frames = 110, .payload = 70'000, .sign = true})});
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    dialog.SetStepTime(std::chrono::milliseconds(0));
    ASSERT_TRUE(dialog.IsLibraryBound());
    EXPECT_EQ(dialog.Cell(0, 3), "-");
    const std::vector<int> progress = Run(dialog);
    EXPECT_TRUE(Seen(progress, 50));
    const bool between = std::any_of(progress.begin(), progress.end(), [](int p) { return p > 50 && p < 100; });
    EXPECT_TRUE(between);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(dialog.Cell(0, 2), "NORMAL");
    EXPECT_EQ(dialog.Cell(0, 3), "NORMAL");
}

TEST_F(CVerifyDlgTest, ForgedThirdFrameShowsItsUtcTimeAndStopsReading)
{
    InstallLibrary();
    // The header of frame 6 is broken too: reaching it would read "Failed".
    Load({Write("forged.kav", {.sign = true, .forgeFrame = 2, .breakHeaderOfFrame = 6})});
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    Run(dialog);
    EXPECT_EQ(dialog.Cell(0, 2), "FORGED-2023-11-14 22:13:22");
    // The bytes no longer match their signature either.
    EXPECT_EQ(dialog.Cell(0, 3), "FORGED");
}

TEST_F(CVerifyDlgTest, FilesThatCannotBeCheckedThroughReadFailedNeverNormal)
{
    InstallLibrary();
    const std::string removed = Write("removed.kav", {.sign = true});
    Load({Write("header.kav", {.breakHeaderOfFrame = 5}),
          Write("payload.kav", {.encrypt = true, .breakLastPayload = true}),
          Write("password.kav", {.sign = true, .encrypt = true}), removed});
    std::remove(removed.c_str());
    CVerifyDlg wrongPass(&set, work.Path(), "not the pass phrase", nullptr);
    Run(wrongPass);
    EXPECT_EQ(wrongPass.Cell(2, 2), "Failed");
    EXPECT_EQ(wrongPass.Cell(2, 3), "Failed");

    CVerifyDlg dialog(&set, work.Path(), "secret", nullptr);
    Run(dialog);
    EXPECT_EQ(dialog.Cell(0, 2), "Failed") << "a header damaged mid-file";
    EXPECT_EQ(dialog.Cell(1, 2), "Failed") << "the last payload does not decrypt";
    EXPECT_EQ(dialog.Cell(2, 2), "NORMAL") << "the right pass phrase";
    EXPECT_EQ(dialog.Cell(2, 3), "NORMAL");
    EXPECT_EQ(dialog.Cell(3, 2), "Failed") << "removed after loading";
    EXPECT_EQ(dialog.Cell(3, 3), "Failed");
}

// A whole file whose recorder's clock was set back between two recordings is
// the file the recorder exported: its frames check against its own index and
// its signature is checked, plain and encrypted.
TEST_F(CVerifyDlgTest, FileWhoseClockWasSetBackReadsNormalWithItsSignatureChecked)
{
    InstallLibrary();
    std::vector<std::string> paths;
    for (const bool encrypt : {false, true}) {
        CKavWriter writer = ClockCorrectedWriter(
            KavStamps(kStart, 0, 20, 1000) + KavStamps(kStart + 10, 0, 20, 1000), 4,
            {{2, kStart, kStart + 19}, {2, kStart + 10, kStart + 29}}, encrypt ? "secret" : "");
        writer.signature.assign(kavsig::kBlockLength, 0);
        std::vector<uint8_t> bytes = writer.Build();
        ASSERT_TRUE(SignKavImage(bytes, writer.SignatureOffset()));
        paths.push_back(folder.Write(encrypt ? "set-back-encrypted.kav" : "set-back.kav", bytes));
    }
    Load(paths);
    CVerifyDlg dialog(&set, work.Path(), "secret", nullptr);
    ASSERT_TRUE(dialog.IsLibraryBound());
    EXPECT_EQ(dialog.Cell(0, 3), "-") << "signed";
    Run(dialog);
    for (int row : {0, 1}) {
        EXPECT_EQ(dialog.Cell(row, 2).toStdString(), "NORMAL") << row;
        EXPECT_EQ(dialog.Cell(row, 3).toStdString(), "NORMAL") << row;
    }
}

// A signed file whose key-frame index the frames do not bear out (a time
// that falls where the frames' does not) keeps its trailer: its signature is
// checked, its frames' digests are checked, and the verdict says that the
// index was not, never NORMAL; a forged frame in it still reads FORGED.
TEST_F(CVerifyDlgTest, FileWhoseIndexTheFramesDoNotBearOutNeverReadsNormal)
{
    InstallLibrary();
    std::vector<std::string> paths;
    for (const bool forge : {false, true}) {
        CKavWriter writer(3);
        for (int i = 0; i < 12; ++i)
            writer.AddVideo(3, i % 4 == 0 ? 1 : 0, 0, kStart + uint32_t(i), 0, 64, 48,
                            std::vector<uint8_t>(3000, uint8_t(i * 7 + 1)));
        writer.signature.assign(kavsig::kBlockLength, 0);
        writer.Build();
        const std::vector<uint32_t> at = writer.FrameOffsets();
        writer.SetIndex({{at[0], kStart}, {at[4], kStart - 50}, {at[8], kStart + 8}});
        std::vector<uint8_t> bytes = writer.Build();
        ASSERT_TRUE(SignKavImage(bytes, writer.SignatureOffset()));
        if (forge)
            bytes[at[6] + 53 + 5] ^= 0x20;
        paths.push_back(folder.Write(forge ? "index-forged.kav" : "index.kav", bytes));
    }
    Load(paths);
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    EXPECT_EQ(dialog.Cell(0, 3), "-") << "the trailer's signature flag is kept";
    Run(dialog);
    EXPECT_EQ(dialog.Cell(0, 2).toStdString(), "Failed");
    const QString said = dialog.List()->item(0, 2)->toolTip();
    EXPECT_TRUE(said.contains("digest") && said.contains("index")) << said.toStdString();
    EXPECT_EQ(dialog.Cell(0, 3).toStdString(), "NORMAL");
    EXPECT_EQ(dialog.Cell(1, 2).toStdString(), "FORGED-2023-11-14 22:13:26");
}

TEST_F(CVerifyDlgTest, WithoutTheLibrarySignedFilesFail)
{
    Load({Write("signed.kav", {.sign = true})});
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    EXPECT_FALSE(dialog.IsLibraryBound());
    Run(dialog);
    EXPECT_EQ(dialog.Cell(0, 2), "NORMAL");
    EXPECT_EQ(dialog.Cell(0, 3), "Failed");
}

TEST_F(CVerifyDlgTest, StopDuringTheSignatureCheckResetsOnlyThatColumn)
{
    InstallLibrary();
    Load({Write("a.kav", {}), Write("signed.kav", {.frames = 110, .payload = 70'000, .sign = true})});
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    dialog.SetStepTime(std::chrono::milliseconds(0));
    dialog.OnVerify();
    for (int steps = 0; dialog.State() != 3 && steps < 10'000; ++steps)
        dialog.OnTimer();
    ASSERT_EQ(dialog.State(), 3);
    dialog.OnTimer();  // one library call: part of the signature, not all of it
    ASSERT_EQ(dialog.State(), 3);
    dialog.OnStopVerify();
    EXPECT_EQ(dialog.State(), 0);
    EXPECT_EQ(dialog.Cell(0, 2), "NORMAL") << "finished rows keep their results";
    EXPECT_EQ(dialog.Cell(1, 2), "NORMAL");
    EXPECT_EQ(dialog.Cell(1, 3), "-");
    EXPECT_EQ(dialog.Progress()->GetPos(), 0);
    EXPECT_TRUE(dialog.VerifyButton()->isEnabled());
}

// A run stopped with the Cancel button, at stages chosen by stepping the
// timer's work by hand: the status says the run was cancelled, and only the
// checks that finished keep a verdict. Starting again clears the status.
TEST_F(CVerifyDlgTest, ACancelledRunSaysSoAndClaimsNoVerdictForWhatItDidNotFinish)
{
    InstallLibrary();
    struct Case {
        const char* name;
        std::vector<FileShape> files;
        std::function<bool(const CVerifyDlg&)> stopWhen;
        std::vector<QString> watermark, signature;  // expected per row after the stop
    };
    const QString dash = "-", normal = "NORMAL", none = "No Signature";
    const FileShape signedFile{.frames = 110, .payload = 70'000, .sign = true};
    std::vector<Case> cases;
    {
        // Sixteen channels, Cancel after the sixth file.
        Case c{"between files", std::vector<FileShape>(16), [](const CVerifyDlg& d) {
                   return d.State() == 1 && d.Cell(5, 2) == "NORMAL";
               }, {}, {}};
        for (int row = 0; row < 16; ++row) {
            c.watermark.push_back(row < 6 ? normal : dash);
            c.signature.push_back(none);
        }
        cases.push_back(c);
    }
    cases.push_back({"in the watermark check", {{}, {}},
                     [](const CVerifyDlg& d) {
                         return d.State() == 2 && d.Progress()->GetPos() > 0;
                     },
                     {dash, dash}, {none, none}});
    cases.push_back({"in the signature check", {{}, signedFile},
                     [](const CVerifyDlg& d) {
                         return d.State() == 3 && d.Progress()->GetPos() > 50;
                     },
                     {normal, normal}, {none, dash}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.files.size(); ++i)
            paths.push_back(Write(std::string(c.name) + std::to_string(i) + ".kav", c.files[i]));
        CKavFileSet cancelled;
        cancelled.SetProgramPath(folder.Path() + "/none");
        ASSERT_TRUE(cancelled.Load(paths));
        CVerifyDlg dialog(&cancelled, work.Path(), "", nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.SetStepTime(std::chrono::milliseconds(0));
        dialog.OnVerify();
        for (int steps = 0; !c.stopWhen(dialog) && dialog.State() != 0 && steps < 100'000; ++steps)
            dialog.OnTimer();
        ASSERT_TRUE(c.stopWhen(dialog));
        CPaintedTexts painted(*dialog.Progress());
        dialog.Progress()->installEventFilter(&painted);
        dialog.StopButton()->click();
        EXPECT_EQ(dialog.State(), 0);
        EXPECT_EQ(dialog.Progress()->DisplayText().toStdString(), "Cancelled");
        EXPECT_TRUE(StatusDrawnAs(dialog, "Cancelled", "cancelled"));
        EXPECT_FALSE(painted.texts.contains("Completed "))
            << "not even for a moment: " << painted.texts.join(" | ").toStdString();
        dialog.Progress()->removeEventFilter(&painted);
        for (int row = 0; row < int(paths.size()); ++row) {
            EXPECT_EQ(dialog.Cell(row, 2), c.watermark[size_t(row)]) << "row " << row;
            EXPECT_EQ(dialog.Cell(row, 3), c.signature[size_t(row)]) << "row " << row;
        }
        EXPECT_TRUE(dialog.VerifyButton()->isEnabled());
        // Cancel once more, idle: the status stays.
        QTest::mouseClick(dialog.StopButton(), Qt::LeftButton);
        EXPECT_TRUE(StatusDrawnAs(dialog, "Cancelled", "cancelled_twice"));

        Run(dialog);
        EXPECT_EQ(dialog.Progress()->DisplayText().toStdString(), "100%");
        EXPECT_TRUE(StatusDrawnAs(dialog, "100%", "finished"));
        EXPECT_EQ(dialog.Cell(int(paths.size()) - 1, 2), "NORMAL");
    }
}

// The readings the status check tells apart differ on the screen.
TEST_F(CVerifyDlgTest, TheStatusReadingsLookDifferent)
{
    Load({Write("a.kav", {})});
    CVerifyDlg dialog(&set, "", "", nullptr);
    const QStringList readings{"Completed ", "Cancelled", "0%", "100%", ""};
    for (const QString& a : readings)
        for (const QString& b : readings)
            EXPECT_EQ(StatusReading(dialog, a) == StatusReading(dialog, b), a == b)
                << a.toStdString() << " / " << b.toStdString();
}

// Cancel pressed with the mouse while the timer drives the run: the status
// bar on the screen says so.
TEST_F(CVerifyDlgTest, CancelPressedDuringARunIsDrawn)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(Write("run" + std::to_string(i) + ".kav", {.frames = 40, .payload = 20'000}));
    Load(paths);
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    // Steps of one stage each, so the run is still going when the wait sees it.
    dialog.SetStepTime(std::chrono::milliseconds(0));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.VerifyButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return dialog.State() == 2 && dialog.Progress()->GetPos() > 30; }));
    QTest::mouseClick(dialog.StopButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.State(), 0);
    EXPECT_TRUE(StatusDrawnAs(dialog, "Cancelled", "cancelled_by_mouse"));
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    const QString path = QStringLiteral(VANTORY_ARTEFACT_DIR "/verify_dialog_cancelled.png");
    EXPECT_TRUE(dialog.screen()->grabWindow(dialog.winId()).save(path));
    std::printf("grab: %s\n", qPrintable(path));
}

TEST_F(CVerifyDlgTest, ListHeightFollowsTheGroupCount)
{
    Load({Write("a.kav", {})});
    CVerifyDlg one(&set, "", "", nullptr);
    EXPECT_EQ(one.List()->height(), 38);
    EXPECT_EQ(one.size(), QSize(496, 195));
    CKavFileSet two;
    two.SetProgramPath(folder.Path() + "/none");
    ASSERT_TRUE(two.Load({Write("b.kav", {}), Write("c.kav", {})}));
    CVerifyDlg dialog(&two, "", "", nullptr);
    EXPECT_EQ(dialog.List()->height(), 295);
    EXPECT_EQ(dialog.size(), QSize(496, 452));
    CVerifyDlg empty(nullptr, "", "", nullptr);
    empty.OnVerify();
    EXPECT_EQ(empty.State(), 0) << "nothing to check";
}

// Sixteen channels fill the list; with more rows than it shows (a channel of
// several files, or font metrics that make rows taller) the vertical scroll
// bar takes its width from the columns.
TEST_F(CVerifyDlgTest, TheColumnsFitTheListWithoutScrollingSideways)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i)
        paths.push_back(Write("channel" + std::to_string(i) + ".kav", {.frames = 1}));
    for (const size_t rows : {size_t(16), paths.size()}) {
        SCOPED_TRACE(rows);
        CKavFileSet shown;
        shown.SetProgramPath(folder.Path() + "/none");
        ASSERT_TRUE(shown.Load({paths.begin(), paths.begin() + std::ptrdiff_t(rows)}));
        CVerifyDlg dialog(&shown, "", "", nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* list = dialog.List();
        ASSERT_EQ(list->rowCount(), int(rows));
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), rows > 16);
        int right = 0;
        for (int c = 0; c < list->columnCount(); ++c)
            right += list->columnWidth(c);
        EXPECT_LE(right, list->viewport()->width()) << "the Signature column ends inside the list";
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_GE(list->columnWidth(2), 170) << "the FORGED date and time keep their width";
        EXPECT_GE(list->columnWidth(3), 100);

        // The grab: the Signature header's text is drawn inside the dialog.
        const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
        const QString path = QStringLiteral(VANTORY_ARTEFACT_DIR "/verify_dialog_%1_rows.png")
                                 .arg(int(rows));
        EXPECT_TRUE(image.save(path));
        std::printf("grab: %s\n", qPrintable(path));
        QHeaderView* header = list->horizontalHeader();
        const QRect signature(
            header->mapTo(&dialog, QPoint(header->sectionViewportPosition(3), 0)),
            QSize(header->sectionSize(3), header->height()));
        ASSERT_TRUE(image.rect().contains(signature));
        int ink = 0;
        for (int y = signature.top(); y <= signature.bottom(); ++y)
            for (int x = signature.left(); x <= signature.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 100;
        EXPECT_GT(ink, 10) << "the Signature header is drawn";
    }
}

TEST_F(CVerifyDlgTest, RealTimerRunAndGrab)
{
    InstallLibrary();
    Load({Write("plain.kav", {}), Write("signed.kav", {.sign = true}),
          Write("forged.kav", {.forgeFrame = 2})});
    CVerifyDlg dialog(&set, work.Path(), "", nullptr);
    dialog.show();
    QTest::mouseClick(dialog.VerifyButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.VerifyButton()->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return dialog.State() == 0; }));
    EXPECT_EQ(dialog.Progress()->GetPos(), 100);
    EXPECT_EQ(dialog.Cell(1, 3), "NORMAL");
    EXPECT_TRUE(dialog.Cell(2, 2).startsWith("FORGED-"));
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    const QString path = QStringLiteral(VANTORY_ARTEFACT_DIR "/verify_dialog.png");
    EXPECT_TRUE(dialog.grab().save(path));
    std::printf("grab: %s\n", qPrintable(path));
}

}  // namespace

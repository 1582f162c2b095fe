// Grabs of the four dialogs in the interface language of the run's locale
// (the test runs once in English and once in Japanese), kept as PNGs in the
// artefact folder for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"
#include "ui/CAboutDlg.h"
#include "ui/CDSTDlg.h"
#include "ui/CMsgDlg.h"
#include "ui/CPasswordDlg.h"
#include "ui/UiText.h"

namespace {

// The locale's name leads the file name, so the English and the Japanese run do not overwrite each
// other's pictures, as in ja_JP_about.png.
QString ArtefactPath(const QString& name)
{
    const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLocale::system().name() + QLatin1Char('_') + name +
           QStringLiteral(".png");
}

void Keep(QWidget& dialog, const QString& name)
{
    const QImage image = dialog.grab().toImage();
    // A failed ASSERT leaves only this function; the calling test goes on with its own checks.
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ArtefactPath(name)));
}

class DialogGrabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is chosen before a test builds its dialog, so the dialog's texts come from
        // the right block.
        SelectUiLanguage();
        parent.setGeometry(50, 50, 900, 640);
        parent.show();
    }

    QWidget parent;
};

TEST_F(DialogGrabs, LanguageFollowsTheLocale)
{
    const int block = UiBlockForLanguage(SystemLanguageId());
    EXPECT_EQ(SelectedUiBlock(), block);
    // The first check only compares two lookups with each other. Literals in the Japanese run also
    // catch both agreeing on a wrong block.
    if (QLocale::system().language() == QLocale::Japanese) {
        EXPECT_EQ(block, 1041);
        EXPECT_EQ(UiText(153), QStringLiteral("パスワード"));
    }
}

TEST_F(DialogGrabs, MessageBox)
{
    CMsgDlg box(&parent);
    box.SetTitle(UiText(102));
    // The text may hold several lines, and the box takes them one at a time.
    for (const QString& line : SplitUiLines(UiText(115))) box.AddLine(line);
    box.SetButtons(CMsgDlg::kButtonsYesNo);
    box.show();
    Keep(box, QStringLiteral("message_box"));
    // The skin's face: white, the grey band, the black border.
    const QImage image = box.grab().toImage();
    EXPECT_EQ(image.pixelColor(300, 5), QColor(216, 216, 216));
    EXPECT_EQ(image.pixelColor(300, 100), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 90), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(300, 134), QColor(201, 201, 201));
}

TEST_F(DialogGrabs, About)
{
    CAboutDlg about(&parent);
    about.show();
    Keep(about, QStringLiteral("about"));
}

TEST_F(DialogGrabs, Password)
{
    CPasswordDlg dialog(&parent);
    dialog.show();
    // Typed before the grab, so the picture shows a filled field.
    QTest::keyClicks(dialog.Edit(), QStringLiteral("secret"));
    Keep(dialog, QStringLiteral("password"));
    EXPECT_EQ(dialog.Label()->text(), UiText(153));
}

TEST_F(DialogGrabs, DstChoice)
{
    CDSTDlg dialog(&parent);
    dialog.show();
    Keep(dialog, QStringLiteral("dst"));
    // Compared with the text table and not with a literal, so the check holds in both languages.
    EXPECT_EQ(dialog.FirstText(), UiText(177));
}

}  // namespace

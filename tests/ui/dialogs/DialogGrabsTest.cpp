// Grabs of the four dialogs in the interface language of the run's locale
// (the test runs once in English and once in Japanese), kept as PNGs in the
// artefact folder for a person to look at and probed for the skin's face and
// the places of their texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"
#include "support/TestLocale.h"
#include "ui/dialogs/CAboutDlg.h"
#include "ui/dialogs/CDSTDlg.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/dialogs/CPasswordDlg.h"
#include "ui/controls/CPopupButton.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/UiText.h"

namespace {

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
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ArtefactPath(name)));
}

// The columns of rect that hold a pixel other than the background, as
// (first, last); (-1, -1) when there is none.
std::pair<int, int> InkColumns(const QImage& image, const QRect& rect, const QColor& background)
{
    int first = -1, last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

class DialogGrabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        SelectUiLanguage();
        parent.setGeometry(50, 50, 900, 640);
        parent.show();
    }

    QWidget parent;
};

TEST_F(DialogGrabs, LanguageFollowsTheLocale)
{
    const TestLocale* locale = CurrentTestLocale();
    if (!locale)
        GTEST_SKIP() << "no expectation for " << QLocale::system().name().toStdString();
    EXPECT_EQ(SelectedUiBlock(), locale->block);
    EXPECT_EQ(UiText(153), QString::fromUtf8(locale->password));
    EXPECT_EQ(UiText(135), QString::fromUtf8(locale->exitProgram));
}

TEST_F(DialogGrabs, MessageBox)
{
    CMsgDlg box(&parent);
    box.SetTitle(UiText(102));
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

// Rows beyond the three above the separator make the box taller: the
// separator and the buttons move down with them, and every row is drawn.
TEST_F(DialogGrabs, WrappedMessageGrowsTheBox)
{
    CMsgDlg box(&parent);
    box.SetTitle(UiText(102));
    const QStringList lines = SplitUiLines(UiText(157));
    for (int copy = 0; copy < 2; ++copy)
        for (const QString& line : lines) box.AddLine(line);
    box.show();
    Keep(box, QStringLiteral("message_box_wrapped"));
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int rows = int(box.Rows().size());
    ASSERT_GT(rows, 3);
    const int extra = 20 * (rows - 3);
    EXPECT_EQ(image.size(), QSize(box.BoxWidth(), 183 + extra));
    EXPECT_EQ(image.pixelColor(300, 134 + extra), kSkinSeparatorColour);
    // Right of the text, where the separator would have crossed it.
    EXPECT_EQ(image.pixelColor(box.width() - 30, 134), QColor(Qt::white));
    const int lastTop = 63 + 20 * (rows - 1);
    const QRect lastRow(QPoint(23, lastTop), QPoint(box.width() - 47, lastTop + 19));
    EXPECT_NE(InkColumns(image, lastRow, QColor(Qt::white)).first, -1) << "the last row is drawn";
    const QRect ok = box.Button(1048)->geometry();
    EXPECT_EQ(ok.top(), 145 + extra);
    EXPECT_NE(InkColumns(image, ok, QColor(Qt::white)).first, -1) << "the OK button is drawn";
}

TEST_F(DialogGrabs, About)
{
    CAboutDlg about(&parent);
    about.show();
    Keep(about, QStringLiteral("about"));
    const QImage image = about.grab().toImage();
    ASSERT_EQ(image.size(), QSize(400, 183));
    // The skin: grey band, white face, black border, the separator above the button.
    EXPECT_EQ(image.pixelColor(300, 5), kSkinBandColour);
    EXPECT_EQ(image.pixelColor(300, 50), QColor(Qt::white));
    for (const QPoint at : {QPoint(0, 90), QPoint(399, 90), QPoint(200, 0), QPoint(200, 182)})
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::black)) << at.x() << "," << at.y();
    EXPECT_EQ(image.pixelColor(200, 134), kSkinSeparatorColour);

    // Each line starts at the left margin and is as long as its whole text.
    struct Line {
        const char* what;
        QRect box;
        QFont font;
        QString text;
        QColor background;
    };
    const Line lines[] = {
        {"title", QRect(QPoint(23, 16), QPoint(222, 30)), SkinFont(12, true),
         QStringLiteral("About Vantory"), kSkinBandColour},
        {"version", QRect(QPoint(23, 63), QPoint(322, 82)), SkinFont(12, false),
         CAboutDlg::VersionLine(), QColor(Qt::white)},
        {"notice", QRect(QPoint(23, 83), QPoint(322, 102)), SkinFont(12, false),
         CAboutDlg::NoticeLine(), QColor(Qt::white)},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        const auto [first, last] = InkColumns(image, line.box, line.background);
        EXPECT_NEAR(first, 23, 3);
        EXPECT_NEAR(last, 23 + QFontMetrics(line.font).horizontalAdvance(line.text), 4);
    }
    // Nothing else on the face: clear between the text and the separator,
    // and right of the text up to the close box.
    EXPECT_EQ(InkColumns(image, QRect(4, 104, 392, 29), QColor(Qt::white)),
              std::make_pair(-1, -1));
    EXPECT_EQ(InkColumns(image, QRect(4, 37, 392, 25), QColor(Qt::white)),
              std::make_pair(-1, -1));
    // The OK button and the close box are drawn in their places.
    EXPECT_NE(InkColumns(image, QRect(315, 145, 70, 26), QColor(Qt::white)).first, -1);
    EXPECT_NE(InkColumns(image, QRect(374, 15, 13, 13), kSkinBandColour).first, -1);
    EXPECT_EQ(InkColumns(image, QRect(240, 5, 130, 29), kSkinBandColour), std::make_pair(-1, -1));
}

TEST_F(DialogGrabs, Password)
{
    CPasswordDlg dialog(&parent);
    dialog.show();
    QTest::keyClicks(dialog.Edit(), QStringLiteral("secret"));
    Keep(dialog, QStringLiteral("password"));
    EXPECT_EQ(dialog.Label()->text(), UiText(153));
}

TEST_F(DialogGrabs, DstChoice)
{
    CDSTDlg dialog(&parent);
    dialog.show();
    Keep(dialog, QStringLiteral("dst"));
    EXPECT_EQ(dialog.FirstText(), UiText(177));
}

}  // namespace

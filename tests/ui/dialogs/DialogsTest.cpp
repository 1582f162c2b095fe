/*
 * Drives the dialogs through synthetic mouse and key events and checks the result code they end
 * with, along with their geometry, texts and visibility. Dialogs are built on the fixture's parent
 * widget and opened with show() instead of exec(), so a test keeps control, sends its events
 * directly and reads result() afterwards. A press or key that ends a dialog also uses it up, so
 * looped cases build a new one for each run. Expected screen positions are derived from the
 * parent's global origin and do not assume where the window system put it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "resources/strings/UiStrings.h"
#include "ui/dialogs/CAboutDlg.h"
#include "ui/dialogs/CDSTDlg.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/dialogs/CPasswordDlg.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/WindowMessages.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected positions below depend on the 800 x 600 size: its centre is (400, 300) and
        // its bottom edge is y 600. The offset from the screen corner keeps parent and global
        // coordinates from coinciding.
        parent.setGeometry(100, 120, 800, 600);
        parent.show();
    }

    QWidget parent;
};

// Which message-box buttons show, with their captions, and what each ends with.
TEST_F(DialogTest, MessageBoxButtonSets)
{
    // One visible button: its control number, its caption and the result() expected after clicking
    // it.
    struct Press {
        int control;
        const char* caption;
        int result;
    };
    struct Case {
        uint32_t bits;
        std::vector<Press> shown;
    };
    // Control 1048 serves as both OK and Yes, so the caption depends on the bits and not only on
    // the control.
    const Case cases[] = {
        {CMsgDlg::kButtonsOk, {{1048, "OK", IDOK}}},
        {CMsgDlg::kButtonsYesNo, {{1048, "Yes", IDOK}, {2, "No", IDCANCEL}}},
        {CMsgDlg::kButtonOpenFolder | CMsgDlg::kButtonClose,
         {{1, "Open Folder", IDOK}, {2, "Close", IDCANCEL}}},
    };
    for (const Case& c : cases) {
        // A click closes the box, so each button gets a fresh one; the Yes/No case therefore
        // builds two boxes.
        for (const Press& press : c.shown) {
            CMsgDlg box(&parent);
            box.SetTitle(QStringLiteral("Vantory"));
            box.AddLine(QStringLiteral("line"));
            box.SetButtons(c.bits);
            box.show();
            // All three controls are checked, so a button outside the set must be hidden and not
            // merely absent from the list.
            for (int control : {1, 2, 1048}) {
                const auto match =
                    std::find_if(c.shown.begin(), c.shown.end(),
                                 [control](const Press& p) { return p.control == control; });
                EXPECT_EQ(box.Button(control)->isVisible(), match != c.shown.end())
                    << c.bits << " " << control;
                if (match != c.shown.end()) {
                    EXPECT_EQ(box.Button(control)->Caption(), QString::fromLatin1(match->caption));
                }
            }
            QTest::mouseClick(box.Button(press.control), Qt::LeftButton, {}, QPoint(10, 10));
            EXPECT_EQ(box.result(), press.result) << c.bits << " " << press.caption;
            EXPECT_FALSE(box.isVisible());
        }
    }
}

TEST_F(DialogTest, MessageBoxCloseBoxAndEscapeCancel)
{
    {
        CMsgDlg box(&parent);
        box.show();
        QTest::mouseClick(box.CloseBox(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(box.result(), IDCANCEL);
    }
    {
        CMsgDlg box(&parent);
        box.show();
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_EQ(box.result(), IDCANCEL);
    }
    {
        CMsgDlg box(&parent);
        box.show();
        // close() involves neither the close box nor a key, so the cancel result has to come from
        // the close handling itself.
        box.close();
        EXPECT_EQ(box.result(), IDCANCEL) << "the window system's close";
    }
}

TEST_F(DialogTest, MessageBoxPlacedOnItsParent)
{
    CMsgDlg box(&parent);
    box.show();
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    // The box is centred on the parent: x is 110 from its left edge, and y is 300 - 91 = 209 from
    // its top, where 91 is half of 183 rounded down.
    EXPECT_EQ(box.geometry(), QRect(origin.x() + (800 - 580) / 2, origin.y() + 300 - 91, 580, 183));
    // Placed from the right edge: x = 554, and with 13 pixels of width another 13 remain beside
    // it.
    EXPECT_EQ(box.CloseBox()->geometry(), QRect(580 - 26, 15, 13, 13));
    EXPECT_EQ(box.Button(1048)->geometry(), QRect(580 - 85, 145, 70, 26));
}

TEST_F(DialogTest, AboutBox)
{
    CAboutDlg about(&parent);
    about.show();
    const QPoint centre = parent.mapToGlobal(QPoint(400, 300));
    // Same centring as the message box, but 400 wide, so the left edge lies 200 left of the
    // centre.
    EXPECT_EQ(about.geometry(), QRect(centre.x() - 200, centre.y() - 91, 400, 183));
    EXPECT_EQ(CAboutDlg::VersionLine(), QStringLiteral("Vantory v2.0"));
    QTest::mouseClick(about.OkButton(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(about.result(), IDOK);
    // The first dialog has already ended with IDOK, so the close box is tried on a second one.
    CAboutDlg closed(&parent);
    closed.show();
    QTest::mouseClick(closed.CloseBox(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closed.result(), IDCANCEL);
}

// Sends one left-button event synchronously. A move reports no changed button but the left one as
// held; a release reports left as changed and none as held. Both positions are passed in because
// the window may move between events, which makes a local position stale while the global one
// stays right.
void SendMouse(QWidget* to, QEvent::Type type, QPoint at, QPoint global)
{
    QMouseEvent event(type, QPointF(at), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// Presses at a point, moves the mouse by (30, 20) and releases; answers how
// far the window moved.
QPoint DragBy(QWidget& window, QPoint at)
{
    const QPoint before = window.pos();
    const QPoint global = window.mapToGlobal(at);
    SendMouse(&window, QEvent::MouseButtonPress, at, global);
    SendMouse(&window, QEvent::MouseMove, at + QPoint(30, 20), global + QPoint(30, 20));
    SendMouse(&window, QEvent::MouseButtonRelease, at + QPoint(30, 20), global + QPoint(30, 20));
    return window.pos() - before;
}

// The band covers y 0 to 35. DragBy measures from the window's current position, so the successful
// second drag does not disturb the third.
TEST_F(DialogTest, BandDragOnlyFromTheBand)
{
    CAboutDlg about(&parent);
    about.show();
    EXPECT_EQ(DragBy(about, QPoint(200, 100)), QPoint(0, 0)) << "below the band";
    EXPECT_EQ(DragBy(about, QPoint(200, 10)), QPoint(30, 20)) << "in the band";
    EXPECT_EQ(DragBy(about, QPoint(200, 36)), QPoint(0, 0)) << "the band ends at 36";

    // The DST popup moves from anywhere.
    CDSTDlg dst(&parent);
    dst.show();
    EXPECT_EQ(DragBy(dst, QPoint(150, 50)), QPoint(30, 20));
}

TEST_F(DialogTest, PasswordKeepsThirtyTwoCharacters)
{
    CPasswordDlg dialog(&parent);
    dialog.show();
    // An inactive window gives no widget real focus, but focusWidget() still names the child that
    // would receive it, so either answer is accepted.
    EXPECT_TRUE(dialog.Edit()->hasFocus() || dialog.focusWidget() == dialog.Edit());
    EXPECT_EQ(dialog.Edit()->echoMode(), QLineEdit::Password);
    // Forty keys are typed, so the last eight must be dropped.
    QTest::keyClicks(dialog.Edit(), QString(40, QLatin1Char('k')));
    EXPECT_EQ(dialog.Edit()->text().size(), 32);
    QTest::keyClick(dialog.Edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(std::strlen(dialog.GetPassword()), 32u);
    EXPECT_EQ(std::string(dialog.GetPassword()), std::string(32, 'k'));
}

TEST_F(DialogTest, PasswordBytesAreUtf8)
{
    struct Case {
        QString typed;
        std::string bytes;
    };
    // The last case leaves its bytes empty because it is checked separately below, by length and
    // first character.
    const Case cases[] = {
        {QStringLiteral("p\u00e4ss"), "p\xC3\xA4ss"},
        {QString(), ""},
        // 32 four-byte characters are 64 UTF-16 units: the edit keeps 16 of
        // them, 64 bytes.
        {QString::fromUcs4(std::u32string(40, U'\U0001F511').c_str(), 40), std::string()},
    };
    for (const Case& c : cases) {
        CPasswordDlg dialog(&parent);
        dialog.show();
        dialog.Edit()->setText(c.typed);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        // Stops here unless the dialog was accepted, since a cancelled one gives an empty
        // password.
        ASSERT_EQ(dialog.result(), IDOK);
        const char* buffer = dialog.GetPassword();
        // Only the key-symbol case is 80 units long: 40 characters of two UTF-16 units each.
        if (c.typed.size() == 80) {
            EXPECT_EQ(std::strlen(buffer), 64u);
            EXPECT_EQ(std::string(buffer, 4), "\xF0\x9F\x94\x91");
        } else {
            EXPECT_EQ(std::string(buffer), c.bytes);
        }
        // 32 UTF-16 units make at most 96 UTF-8 bytes (three per unit, or four per surrogate
        // pair), so the last byte of the 128 read here must still be zero.
        EXPECT_EQ(buffer[127], '\0');
    }
}

TEST_F(DialogTest, PasswordTextsAndCancel)
{
    CPasswordDlg dialog(&parent);
    dialog.show();
    EXPECT_EQ(dialog.Label()->text().toStdString(), LoadUiString(153));
    EXPECT_EQ(dialog.OkButton()->text().toStdString(), LoadUiString(111));
    EXPECT_EQ(dialog.CancelButton()->text().toStdString(), LoadUiString(112));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vantory"));
    // Dialog units turned into pixels for a 6 x 13 base character. Multiplying before dividing
    // matters: 182 * 6 / 4 is 273, while 6 / 4 alone would truncate to 1. The height 71 * 13 / 8
    // truncates to 115.
    EXPECT_EQ(dialog.size(), QSize(182 * 6 / 4, 71 * 13 / 8));
    // The same conversion truncates each value by itself, giving (111, 29, 136, 21).
    EXPECT_EQ(dialog.Edit()->geometry(), QRect(74 * 6 / 4, 18 * 13 / 8, 91 * 6 / 4, 13 * 13 / 8));
    QTest::keyClicks(dialog.Edit(), QStringLiteral("secret"));
    QTest::keyClick(dialog.Edit(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(dialog.GetPassword()[0], '\0') << "a cancelled dialog hands out nothing";
}

TEST_F(DialogTest, DstChoice)
{
    struct Case {
        int button;  // 0: Escape
        int result;
    };
    for (const Case& c : {Case{1, IDOK}, Case{2, IDCANCEL}, Case{0, IDCANCEL}}) {
        // The cursor is set before the dialog exists because the popup takes its x from it. The
        // cursor's y of 400 plays no part.
        QCursor::setPos(parent.mapToGlobal(QPoint(250, 400)));
        CDSTDlg dialog(&parent);
        dialog.show();
        // Vertically the popup hangs on the parent: its top is 115 above the parent's bottom edge,
        // and being 60 high it ends 55 above that edge.
        EXPECT_EQ(dialog.geometry(),
                  QRect(QCursor::pos().x(), parent.mapToGlobal(QPoint(0, 600)).y() - 115, 180, 60));
        EXPECT_EQ(dialog.Button(1)->geometry(), QRect(10, 10, 15, 16));
        EXPECT_EQ(dialog.Button(2)->geometry(), QRect(10, 30, 15, 16));
        EXPECT_EQ(dialog.FirstText().toStdString(), LoadUiString(177));
        EXPECT_EQ(dialog.SecondText().toStdString(), LoadUiString(178));
        if (c.button)
            QTest::mouseClick(dialog.Button(c.button), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), c.result) << c.button;
    }
}

}  // namespace

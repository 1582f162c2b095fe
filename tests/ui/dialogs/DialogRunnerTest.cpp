/*
 * Runs the modal dialogs through CDialogRunner and checks the result codes and the values they
 * hand back. Each run blocks until its dialog closes, so a test first arms WhenShown with the
 * clicks to make and only then calls the runner; the timer fires inside the dialog's own event
 * loop. What the dialog showed is copied into locals captured by reference and checked after the
 * run returns. The progress dialog is driven further by a poll function, which the runner calls
 * until it reports the work done.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "resources/strings/UiStrings.h"
#include "ui/dialogs/CDSTDlg.h"
#include "ui/dialogs/CDialogRunner.h"
#include "ui/dialogs/CLoadProgressDlg.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/dialogs/CPasswordDlg.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/controls/CTextProgressCtrl.h"
#include "ui/skin/UiText.h"
#include "ui/skin/WindowMessages.h"

namespace {

// Acts on the modal dialog once it is up; a guard ends the wait if it never
// comes, so a broken runner fails instead of hanging.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> act)
{
    // On the heap because this function returns before the dialog exists; the timer has to outlive
    // the call and deletes itself on either way out.
    auto* poll = new QTimer;
    // The lambda keeps its own copy of act, but whatever act captured by reference must live until
    // the runner's call returns.
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries = 0]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before act runs, so that events handled during act cannot start it a second
            // time. Deletion is deferred because this lambda belongs to the timer's connection and
            // is still running.
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        } else if (++tries > 5000) {
            // Reached on the 5001st tick without a match, about five seconds at the least. Closing
            // whatever modal widget is up, even one of another type, lets the blocked call return.
            poll->stop();
            poll->deleteLater();
            if (QWidget* any = QApplication::activeModalWidget())
                any->close();
        }
    });
    poll->start(1);
}

class DialogRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.setGeometry(100, 100, 800, 600);
        parent.show();
    }
    QWidget parent;
    // Declared after parent, so it is built once parent exists and destroyed before it.
    CDialogRunner runner{&parent};
};

TEST_F(DialogRunnerTest, PasswordGivesTheTypedBytes)
{
    WhenShown<CPasswordDlg>([](CPasswordDlg& d) {
        d.Edit()->insert(QStringLiteral("p\u00e4ss"));
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    // A non-empty start shows that the run replaces the string rather than appending to it.
    std::string phrase = "old";
    EXPECT_EQ(runner.RunPasswordDialog(&phrase), kDialogOk);
    // The four typed characters come back as five bytes, since U+00E4 is C3 A4 in UTF-8.
    EXPECT_EQ(phrase, "p\xC3\xA4ss");

    WhenShown<CPasswordDlg>([](CPasswordDlg& d) { d.CancelButton()->click(); });
    EXPECT_EQ(runner.RunPasswordDialog(&phrase), kDialogCancel);
    // The phrase still held the first run's bytes, so Cancel must have emptied it.
    EXPECT_EQ(phrase, "");
}

TEST_F(DialogRunnerTest, DstChoice)
{
    WhenShown<CDSTDlg>([](CDSTDlg& d) { d.Button(2)->click(); });
    EXPECT_EQ(runner.RunDstChoice(), IDCANCEL);
    WhenShown<CDSTDlg>([](CDSTDlg& d) { d.Button(1)->click(); });
    EXPECT_EQ(runner.RunDstChoice(), IDOK);
}

// A string-table text cut at its line breaks shows one line a row.
TEST_F(DialogRunnerTest, TableMessageCutsItsLines)
{
    QStringList lines;
    QString title;
    WhenShown<CMsgDlg>([&](CMsgDlg& d) {
        lines = d.Lines();
        title = d.Title();
        d.Button(2)->click();
    });
    EXPECT_EQ(runner.RunMessageDialog(LoadUiString(102), Utf8Lines(SplitUiLines(UiText(115))),
                                      kMessageButtonsYesNo),
              kDialogCancel);
    EXPECT_EQ(title.toStdString(), LoadUiString(102));
    ASSERT_EQ(lines.size(), 3);
    // Joining the three rows with two line breaks gives back the table's text exactly, so the cut
    // lost nothing.
    EXPECT_EQ((lines.join(QStringLiteral("\r\n"))).toStdString(), LoadUiString(115));
    WhenShown<CMsgDlg>([](CMsgDlg& d) { d.Button(1048)->click(); });
    EXPECT_EQ(runner.RunMessageDialog(LoadUiString(102), Utf8Lines(SplitUiLines(UiText(152))),
                                      kMessageButtonsOk),
              kDialogOk);
}

// The viewer controller's side of the same runner.
TEST_F(DialogRunnerTest, ViewerInterface)
{
    IDialogRunner& viewerSide = runner;
    WhenShown<CPasswordDlg>([](CPasswordDlg& d) {
        d.Edit()->insert(QStringLiteral("demo"));
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    std::string phrase;
    EXPECT_EQ(viewerSide.RunPasswordDialog(&phrase), kDialogOk);
    EXPECT_EQ(phrase, "demo");
    WhenShown<CPasswordDlg>([](CPasswordDlg& d) { d.CancelButton()->click(); });
    EXPECT_EQ(viewerSide.RunPasswordDialog(&phrase), kDialogCancel);
    EXPECT_EQ(phrase, "");

    QStringList lines;
    QString title;
    WhenShown<CMsgDlg>([&](CMsgDlg& d) {
        lines = d.Lines();
        title = d.Title();
        d.Button(1048)->click();
    });
    EXPECT_EQ(viewerSide.RunMessageDialog("Vantory", {"one", "two"}, kMessageButtonsOk), kDialogOk);
    EXPECT_EQ(title, "Vantory");
    EXPECT_EQ(lines, (QStringList{"one", "two"}));

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // This call opens a QMessageBox and not a CMsgDlg, so the wait is for that type.
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        icon = box.icon();
        box.accept();
    });
    EXPECT_EQ(viewerSide.ShowMessageBox("Run as Administrator.", "", kMessageBoxExclamation),
              kDialogOk);
    EXPECT_EQ(text, "Run as Administrator.");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

// The progress dialog of work on another thread, driven here by its poll:
// no window until the poll asks for one, then the poll's text and percent;
// Cancel, Escape and the close box reach the work (typing and Return do not)
// and the dialog stays until the work is done, then closes itself.
TEST_F(DialogRunnerTest, ProgressDialogFollowsItsPollAndCancelReachesTheWork)
{
    IDialogRunner& viewerSide = runner;
    // The first pass never asks for a window and ends at the fifth poll; the second asks from the
    // fourth poll on and ends once workDone is set.
    for (const bool opens : {false, true}) {
        int polls = 0;
        int cancels = 0;
        bool openedEarly = false;
        bool workDone = false;
        const auto poll = [&] {
            ++polls;
            ProgressView view;
            view.done = workDone || (!opens && polls == 5);
            view.visible = opens && polls > 3;
            view.text = "ch02.kav";
            view.percent = 42;
            // Looks for a modal widget while the view is still hidden: polls 1 to 3 in the second
            // pass, all five in the first.
            if (!view.visible && QApplication::activeModalWidget())
                openedEarly = true;
            return view;
        };
        QString title, text, percent, caption;
        bool stayedAfterCancels = false;
        bool partsInside = true, barDrawn = false;
        if (opens) {
            WhenShown<CLoadProgressDlg>([&](CLoadProgressDlg& d) {
                title = d.windowTitle();
                text = d.TextLabel()->text();
                percent = d.Bar()->DisplayText();
                caption = d.CancelButton()->text();
                // The grab: the name, the bar and the button inside the dialog, the bar drawn.
                const QImage grab = d.grab().toImage();
                grab.save(QDir::current().filePath(QStringLiteral("load_progress_dialog.png")));
                for (const QWidget* part : {static_cast<QWidget*>(d.TextLabel()), static_cast<QWidget*>(d.Bar()),
                                            static_cast<QWidget*>(d.CancelButton())})
                    partsInside = partsInside && d.rect().contains(part->geometry());
                // Samples a quarter of the width in from each end. At 42 percent the left point,
                // at about 25, lies in the filled part and the right one, at about 75, in the
                // empty part.
                const QRect bar = d.Bar()->geometry();
                barDrawn = grab.pixelColor(bar.left() + bar.width() / 4, bar.center().y()) !=
                           grab.pixelColor(bar.right() - bar.width() / 4, bar.center().y());
                // Typing (a pass phrase meant for the next window) cancels nothing.
                QTest::keyClicks(&d, QStringLiteral("demo"));
                QTest::keyClick(&d, Qt::Key_Return);
                QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
                QTest::keyClick(&d, Qt::Key_Escape);
                d.close();
                stayedAfterCancels = d.isVisible();
                // Set last: until now the poll has reported unfinished work, so only the cancels
                // could have closed the dialog before stayedAfterCancels was read.
                workDone = true;
            });
        }
        viewerSide.RunProgressDialog("In Progress", poll, [&] { ++cancels; });
        EXPECT_FALSE(openedEarly) << opens;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << opens;
        if (!opens) {
            EXPECT_EQ(polls, 5);
            EXPECT_EQ(cancels, 0);
            continue;
        }
        // The window is first asked for at poll 4 and workDone is set only once it is up, so a
        // fifth poll at least is needed to see it.
        EXPECT_GT(polls, 4);
        EXPECT_EQ(title, "In Progress");
        EXPECT_EQ(text, "ch02.kav");
        EXPECT_EQ(percent, "42%");
        EXPECT_EQ(caption.toStdString(), LoadUiString(112));
        // One each for the button, Escape and close(); a higher count would mean that the typing
        // or Return had cancelled too.
        EXPECT_EQ(cancels, 3);
        EXPECT_TRUE(stayedAfterCancels);
        EXPECT_TRUE(partsInside);
        EXPECT_TRUE(barDrawn) << "the bar's filled 42 % and its empty rest look alike";
    }
}

}  // namespace

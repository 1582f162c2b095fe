// The dewarp toolbar with a recording viewer, driven with QTest: the enable
// table, the mount arrows, lens choices, refused views, the mount label,
// showing and hiding, and a grab of the bar.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"
#include "support/CFakeDialogs.h"
#include "support/DrawnPixels.h"
#include "ui/dewarp/CDewarpingDlg.h"
#include "ui/dialogs/CMsgDlg.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/dewarp/IDewarpViewer.h"
#include "ui/skin/SkinPainting.h"
#include "ui/skin/UiText.h"

namespace {

// Stands in for the viewer that the bar talks to. Each call is kept as a short text with its
// numbers, so a test can compare in one step which calls came, with what values and in what order.
// Its replies are plain fields that a test sets before acting on the bar.
class CRecordingDewarpViewer : public IDewarpViewer {
public:
    int32_t answer = 0;
    int32_t lens = 0;
    std::vector<std::string> calls;

    void SetFisheyeMode(int32_t l, int32_t mount, int32_t view) override
    {
        calls.push_back("mode " + std::to_string(l) + " " + std::to_string(mount) + " " +
                        std::to_string(view));
    }
    int32_t GetSelectedLens(int32_t* out) override
    {
        calls.push_back("lens?");
        *out = lens;
        // The lens is written out whatever the answer is, so a 0 answer still hands over a lens
        // number, and only the returned value tells a refusal apart.
        return answer;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping with an empty vector leaves the record empty, so each Take gives only the calls
        // since the last one and one table row cannot disturb the next.
        out.swap(calls);
        return out;
    }
};

using Calls = std::vector<std::string>;

// The order fixes which digit of Enabled stands for which button, so the digit rows in the tests
// depend on it. There is no 1055: the eighth digit is 1056.
constexpr int kViewControls[] = {1048, 1049, 1050, 1051, 1052, 1053, 1054, 1056, 1057};

class DewarpToolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.resize(700, 200);
        m_parent.show();
        ASSERT_TRUE(m_bar.Create(&m_viewer, &m_parent));
        m_bar.SetDialogs(&m_dialogs);
        m_bar.show();
        QCoreApplication::processEvents();
        // Showing the bar can itself call the viewer, as the showing test below checks, so the
        // record is emptied and each test starts from no calls.
        m_viewer.Take();
    }

    // Enabled view buttons, 1048 to 1057, as a row of digits.
    std::string Enabled() const
    {
        std::string bits;
        for (int control : kViewControls)
            bits += m_bar.ViewButton(control)->isEnabled() ? '1' : '0';
        return bits;
    }
    // The number of the one checked view button, 0 when none is checked, or -1 when several are.
    // The -1 sticks, since it counts as true for the next checked button too.
    int Checked() const
    {
        int checked = 0;
        for (int control : kViewControls)
            if (m_bar.ViewButton(control)->GetCheck())
                checked = checked ? -1 : control;
        return checked;
    }
    void Click(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Setting the index from code does not make a QComboBox emit activated, so the signal is sent
    // by hand. The index goes first, so that a slot reading the current row sees the new one.
    void ChooseRow(int row)
    {
        m_bar.LensList()->setCurrentIndex(row);
        // What the list sends when the user confirms a row.
        emit m_bar.LensList()->activated(row);
    }

    // Members are destroyed in reverse order, so the bar goes before the viewer and the parent
    // widget it was created with. Keep both declared above it.
    QWidget m_parent;
    CRecordingDewarpViewer m_viewer;
    CDewarpingDlg m_bar;
    CFakeDialogs m_dialogs;
};

}  // namespace

TEST_F(DewarpToolbar, EnableTableByLensGroupAndMount)
{
    struct Case {
        int32_t lens, mount;
        const char* enabled;  // 1048 1049 1050 1051 1052 1053 1054 1056 1057
        // What GetMount gives afterwards. It differs from mount where the lens turns an unnamed
        // mount down: lens 3 with mount -2 stays at 1.
        int32_t storedMount;
    };
    // The letter is the lens group: a for lenses 1 and 4, b for 5 to 9, c for 0, 2, 3 and 10. Wall
    // is mount 1, Other is mounts 2 and 3. Here 110110011 enables 1048, 1049, 1051, 1052, 1056 and
    // 1057.
    const char* aWall = "110110011";
    const char* aOther = "111110011";
    const char* bWall = "110101000";
    const char* bOther = "101101000";
    const char* cWall = "110001100";
    const char* cOther = "101111000";
    const Case cases[] = {
        {1, 1, aWall, 1},
        {1, 2, aOther, 2},
        {4, 3, aOther, 3},
        {4, 1, aWall, 1},
        {5, 1, bWall, 1},
        {7, 2, bOther, 2},
        {9, 3, bOther, 3},
        {2, 1, cWall, 1},
        {3, 2, cOther, 2},
        {0, 3, cOther, 3},
        {10, 1, cWall, 1},
        // A mount without a name: lenses 5 to 9 keep it, without the panoramas;
        // the others change nothing.
        {6, 7, "100101000", 7},
        {8, 0, "100101000", 0},
        {1, 7, aWall, 1},
        {3, -2, cWall, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("lens " + std::to_string(c.lens) + " mount " + std::to_string(c.mount));
        m_bar.SetLens(c.lens);
        // Starting from mount 1 makes a turned-down mount visible. Lens 1 with mount 7 must still
        // read 1 and keep the wall row, while lens 6 with mount 7 reads 7.
        m_bar.SetMount(1);
        m_bar.SetMount(c.mount);
        EXPECT_EQ(Enabled(), c.enabled);
        EXPECT_EQ(m_bar.GetMount(), c.storedMount);
    }
    // Setting the lens and mount by call is not passed on to the viewer, unlike the arrows and the
    // lens list.
    EXPECT_EQ(m_viewer.Take(), Calls{});
}

TEST_F(DewarpToolbar, MountArrowsCycleByLensAndSelectTheOverview)
{
    struct Case {
        int32_t lens, from;
        bool up;
        int32_t to;
    };
    const Case cases[] = {
        // Lenses 1 and 4 never reach the ground by the arrows.
        {1, 1, true, 2},
        {1, 2, true, 1},
        {4, 3, true, 1},
        {4, 1, false, 2},
        {1, 3, false, 2},
        {1, 2, false, 1},
        {5, 1, true, 2},
        {5, 2, true, 3},
        {2, 3, true, 1},
        {9, 1, false, 3},
        {3, 3, false, 2},
        {0, 2, false, 1},
        // A mount without a name turns as a ceiling.
        {6, 7, true, 3},
        {6, 7, false, 1},
        {8, 0, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("lens " + std::to_string(c.lens) + " from " + std::to_string(c.from) +
                     (c.up ? " up" : " down"));
        m_bar.SetLens(c.lens);
        // SetMount does accept mount 3 for lenses 1 and 4, though their arrows never lead there.
        // That is how the cases starting from 3 are reached.
        m_bar.SetMount(c.from);
        // Starts away from the overview, so that view 2 and button 1048 afterwards must come from
        // the arrow.
        m_bar.SelectView(5);
        Click(c.up ? m_bar.MountUpButton() : m_bar.MountDownButton());
        EXPECT_EQ(m_bar.GetMount(), c.to);
        EXPECT_EQ(m_bar.GetView(), 2);
        EXPECT_EQ(Checked(), 1048);
        // The whole record is compared, so this also shows that exactly one call was made, with
        // the mount already turned, and that the selected lens was not asked for.
        EXPECT_EQ(m_viewer.Take(),
                  Calls{"mode " + std::to_string(c.lens) + " " + std::to_string(c.to) + " 2"});
    }
}

TEST_F(DewarpToolbar, ChoosingALensSelectsTheOverviewAndTurnsGroundIntoCeilingForLensesOneAndFour)
{
    struct Case {
        int row;
        int32_t lens;
        int32_t mountBefore, mountAfter;
    };
    // The rows do not follow the lens numbers: row 0 is lens 3, row 2 is lens 4, row 3 is lens 1.
    const Case cases[] = {
        {3, 1, 3, 2},  // LQ-104
        {2, 4, 3, 2},  // LQ-103
        {4, 5, 3, 3},  // LQ-105 keeps the ground
        {7, 8, 1, 1}, {0, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        // Choosing the lens already set does nothing, so each case starts from lens 0, which no
        // case chooses. Lens 0 also keeps mount 3, which the ground cases need as their start.
        m_bar.SetLens(0);
        m_bar.SetMount(c.mountBefore);
        m_bar.SelectView(4);
        ChooseRow(c.row);
        EXPECT_EQ(m_bar.GetLens(), c.lens);
        EXPECT_EQ(m_bar.GetMount(), c.mountAfter);
        EXPECT_EQ(m_bar.GetView(), 2);
        EXPECT_EQ(m_viewer.Take(), Calls{"mode " + std::to_string(c.lens) + " " +
                                         std::to_string(c.mountAfter) + " 2"});
    }
    // The lens shown already: nothing.
    m_bar.SelectView(4);
    // The last case left the bar on row 0 with lens 3, so this picks the same lens again and view
    // 4 must survive.
    ChooseRow(0);
    EXPECT_EQ(m_bar.GetView(), 4);
    EXPECT_EQ(m_viewer.Take(), Calls{});
}

TEST_F(DewarpToolbar, ViewButtonsAskForADewarpableChannelAndARefusalShowsText157)
{
    // Lens 2 on mount 2 enables both 1050 and 1051, so the clicks below land on enabled buttons.
    m_bar.SetLens(2);
    m_bar.SetMount(2);
    m_viewer.answer = 1;
    m_viewer.lens = 2;
    Click(m_bar.ViewButton(1051));
    EXPECT_EQ(m_bar.GetView(), 5);
    EXPECT_EQ(Checked(), 1051);
    // The outer parentheses are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(m_viewer.Take(), (Calls{"lens?", "mode 2 2 5"}));

    m_viewer.answer = 0;
    Click(m_bar.ViewButton(1050));
    EXPECT_EQ(m_bar.GetView(), 5);
    // After the refusal the check mark stays on the button of the view still shown, not on the one
    // just clicked.
    EXPECT_EQ(Checked(), 1051);
    EXPECT_EQ(m_viewer.Take(), Calls{"lens?"});
    const QStringList lines = SplitUiLines(UiText(157));
    ASSERT_EQ(lines.size(), 2);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, "Vantory");
    EXPECT_EQ(m_dialogs.messages[0].lines, Utf8Lines(lines));
    EXPECT_EQ(m_dialogs.messages[0].buttons, kMessageButtonsOk);
    EXPECT_TRUE(m_dialogs.boxes.empty());

    // The overview needs no dewarping and asks nothing.
    Click(m_bar.ViewButton(1048));
    EXPECT_EQ(m_bar.GetView(), 2);
    // The viewer's answer is still 0 here, so the overview gets through without its consent.
    EXPECT_EQ(m_viewer.Take(), Calls{"mode 2 2 2"});
}

TEST_F(DewarpToolbar, SelectViewChecksOneButtonAndPicksTheMainWindowPicture)
{
    struct Case {
        int32_t view;
        int checked;
        int32_t picture;
    };
    // Views 2 to 10 each have a button and a picture. Any other code, such as 0, 11 or -4, is kept
    // as given by GetView but shows the overview's button 1048 and picture 265.
    const Case cases[] = {
        {2, 1048, 265},  {3, 1049, 270}, {4, 1050, 267},  {5, 1051, 268},
        {6, 1052, 266},  {7, 1053, 269}, {8, 1054, 271},  {9, 1056, 292},
        {10, 1057, 293}, {0, 1048, 265}, {11, 1048, 265}, {-4, 1048, 265},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        m_bar.SelectView(c.view);
        EXPECT_EQ(m_bar.GetView(), c.view);
        EXPECT_EQ(Checked(), c.checked);
        EXPECT_EQ(CDewarpingDlg::ViewBitmapId(m_bar.GetView()), c.picture);
        EXPECT_FALSE(m_bar.GetViewBitmap().isNull());
    }
    EXPECT_EQ(m_viewer.Take(), Calls{});
}

TEST_F(DewarpToolbar, SetLensMovesTheListToTheLensRowAndMountLabelNamesTheMount)
{
    m_bar.SetLens(8);
    EXPECT_EQ(m_bar.LensList()->currentIndex(), 7);
    m_bar.SetLens(1);
    EXPECT_EQ(m_bar.LensList()->currentIndex(), 3);
    // No row for lens 12: the list stays, the lens is kept.
    m_bar.SetLens(12);
    EXPECT_EQ(m_bar.LensList()->currentIndex(), 3);
    EXPECT_EQ(m_bar.GetLens(), 12);

    // Lens 5 keeps mounts without a name. With a lens such as 1 the earlier mount would stay and
    // NONE would not appear.
    m_bar.SetLens(5);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    for (const auto& [mount, name] : std::vector<std::pair<int32_t, QString>>{
             {1, "WALL"}, {2, "CEILING"}, {3, "GROUND"}, {0, "NONE"}, {7, "NONE"}, {-1, "NONE"}}) {
        m_bar.SetMount(mount);
        EXPECT_EQ(m_bar.MountName(), name) << mount;
        // The viewer sets the mount of the selected channel while the bar shows.
        SettlePaints();
        EXPECT_TRUE(DrawnAsItsState(m_bar)) << "the label on the screen names mount " << mount;
    }
    EXPECT_EQ(m_viewer.Take(), Calls{});
}

TEST_F(DewarpToolbar, ShowingPlacesTheBarAndTakesTheSelectedChannelsLens)
{
    // Showing a visible widget does nothing in Qt, so the bar, shown by SetUp, has to be hidden
    // first.
    m_bar.hide();
    m_bar.SetLens(2);
    m_bar.SelectView(2);
    m_viewer.answer = 1;
    m_viewer.lens = 6;
    m_viewer.Take();
    m_bar.show();
    EXPECT_EQ(m_bar.geometry(), QRect(35, 86, 502, 33));
    EXPECT_EQ(m_bar.GetLens(), 6);
    EXPECT_EQ(m_bar.LensList()->currentIndex(), 1);  // the list keeps its row
    // The mount was not set in this test, so the 1 is the one the bar starts with. The lens is
    // asked for first and then sent back with the overview.
    EXPECT_EQ(m_viewer.Take(), (Calls{"lens?", "mode 6 1 2"}));

    // While a dewarped view is shown the bar leaves it alone.
    m_bar.hide();
    m_bar.SelectView(5);
    // A different lens is offered, so a bar that asked anyway would show 7 instead of 6.
    m_viewer.lens = 7;
    m_bar.show();
    EXPECT_EQ(m_bar.GetLens(), 6);
    EXPECT_EQ(m_viewer.Take(), Calls{});
}

TEST_F(DewarpToolbar, APressOutsideHidesTheBar)
{
    QWidget elsewhere(&m_parent);
    // Both helper widgets end at x 29 and the bar starts at x 35, so neither lies under it.
    elsewhere.setGeometry(0, 0, 30, 30);
    elsewhere.show();
    QWidget toggle(&m_parent);
    toggle.setGeometry(0, 40, 30, 30);
    toggle.show();
    m_bar.IgnorePressesOn(&toggle);

    Click(m_bar.MountUpButton());
    EXPECT_TRUE(m_bar.isVisible());
    // Only the press is sent, without a release, because the bar must react to the press itself.
    QTest::mousePress(&toggle, Qt::LeftButton);
    EXPECT_TRUE(m_bar.isVisible());
    QTest::mousePress(&elsewhere, Qt::LeftButton);
    EXPECT_FALSE(m_bar.isVisible());
}

TEST_F(DewarpToolbar, GrabShowsTheBar)
{
    m_bar.SetLens(5);
    // Lens 5 keeps the unnamed mount 7 and still enables 1051, the button whose frame is checked
    // below.
    m_bar.SetMount(7);
    m_viewer.answer = 1;
    m_bar.SelectView(5);
    QCoreApplication::processEvents();
    const QImage image = m_bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("dewarp_toolbar.png"))));
    // Stops the test here on a wrong size, since the corner at 501, 32 is read next.
    ASSERT_EQ(image.size(), QSize(502, 33));
    // The black outline, and the white label of the unnamed mount.
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(image.pixel(501, 32), 0xFF000000u);
    int white = 0;
    for (int y = 1; y < 32; ++y)
        for (int x = 85; x < 130; ++x) white += image.pixel(x, y) == 0xFFFFFFFFu;
    // A lower bound instead of an exact count, as the number of fully white pixels depends on the
    // font.
    EXPECT_GT(white, 20);
    // The checked quad button wears its blue inner frame.
    const QRect quad = m_bar.ViewButton(1051)->geometry();
    EXPECT_EQ(image.pixel(quad.left() + 1, quad.top() + 5), qRgb(0, 168, 255));
}

TEST_F(DewarpToolbar, EveryMountNameFitsItsLabelWhole)
{
    // The label is drawn right-aligned: a name wider than the label loses its
    // first letters at the label's left edge ("EILING").
    const QRect label = CDewarpingDlg::MountLabelRect();
    m_bar.SetLens(5);
    for (int32_t mount : {0, 1, 2, 3}) {
        m_bar.SetMount(mount);
        EXPECT_LE(QFontMetrics(m_bar.MountLabelFont()).horizontalAdvance(m_bar.MountName()),
                  label.width())
            << m_bar.MountName().toStdString();
        const QImage image = m_bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(
            QDir(folder).filePath(QStringLiteral("dewarp_mount_%1.png").arg(m_bar.MountName()))));
        // lit counts the light pixels in the label, atLeftEdge those in its first column, where a
        // cut name would show.
        int lit = 0, atLeftEdge = 0;
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x) {
                const bool white = qGray(image.pixel(x, y)) > 200;
                lit += white;
                atLeftEdge += white && x == label.left();
            }
        }
        // Without this a label that drew nothing would pass the edge check below.
        EXPECT_GT(lit, 20) << m_bar.MountName().toStdString();
        EXPECT_EQ(atLeftEdge, 0) << m_bar.MountName().toStdString() << " is cut at the left";
    }
}

TEST_F(DewarpToolbar, TheRefusedViewMessageFitsItsBoxInEveryLanguage)
{
    // The message box draws each row on one line cut at its right edge; the
    // first line of text 157 is longer than a row in every language.
    const int blocks[] = {1029, 1030, 1031, 1036, 1040, 1041, 1042,
                          1043, 1045, 1055, 2057, 2070, 4100, 11274};
    m_bar.SetLens(2);
    m_bar.SetMount(2);
    m_viewer.answer = 0;
    QWidget owner;
    owner.resize(800, 600);
    for (int block : blocks) {
        SelectUiBlock(block);
        // The fake keeps adding to its list, so it is emptied to count one message for each
        // language.
        m_dialogs.messages.clear();
        Click(m_bar.ViewButton(1050));
        ASSERT_EQ(m_dialogs.messages.size(), 1u) << block;
        const QStringList lines = SplitUiLines(QString::fromUtf8(UiStringInBlock(block, 157)));
        // The fake dialogs only record a message, so a real box is filled with the same text to
        // measure its layout.
        CMsgDlg box(&owner);
        for (const QString& line : lines) box.AddLine(line);
        box.show();
        const QStringList rows = box.Rows();
        const QFontMetrics metrics(box.TextFont());
        for (const QString& row : rows)
            EXPECT_LE(metrics.horizontalAdvance(row.trimmed()), box.TextWidth())
                << block << ": " << row.toStdString();
        // Every character is shown, in order.
        QString shown = rows.join(QString()), whole = lines.join(QString());
        // Breaking a line may drop or keep the space at the break, so spaces are left out of the
        // comparison on both sides.
        shown.remove(' ');
        whole.remove(' ');
        EXPECT_EQ(shown, whole) << block;
        // The rows stay above the separator and the OK button below it.
        const int lastRowBottom = 82 + 20 * (int(rows.size()) - 1);
        // This 1048 is the message box's OK button, not the toolbar's overview button with the
        // same number.
        const QRect ok = box.Button(1048)->geometry();
        EXPECT_LT(lastRowBottom, ok.top() - 10) << block;
        EXPECT_LE(ok.bottom(), box.height() - 10) << block;
        // The grab: text on the last row, the separator moved below it.
        const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(
            QDir(folder).filePath(QStringLiteral("refused_view_message_%1.png").arg(block))));
        // The separator stays at y 134 for up to three rows and then moves 20 down for each
        // further one. Four rows put it at 154, 12 below the last row, the same gap as with three.
        const int separator = 134 + 20 * std::max(0, int(rows.size()) - 3);
        EXPECT_EQ(image.pixelColor(box.width() / 2, separator), kSkinSeparatorColour) << block;
        int ink = 0;
        // Covers the 20 pixel lines of the last row, so a row that was laid out but not painted is
        // caught.
        for (int y = lastRowBottom - 19; y <= lastRowBottom; ++y)
            for (int x = 23; x < 23 + box.TextWidth(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 10) << block << ": the last row is drawn";
        box.close();
    }
    // The selected block is not part of the fixture and outlasts this test, so the language is
    // chosen again for the tests that follow.
    SelectUiLanguage();
}

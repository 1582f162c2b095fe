// The split dialog's mouse drag, Esc, size handling and sizing rule, driven
// through real mouse and key events on a shown window.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QRubberBand>
#include <QTest>
#include <filesystem>

#include "SplitTestTree.h"

namespace {

// Writes a picture of the widget for inspection by eye; nothing compares it. A failed ASSERT in a
// helper returns only from the helper, so the calling test is marked failed but carries on.
void SaveGrab(QWidget& w, const char* name)
{
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    ASSERT_TRUE(
        w.grab().save(QString::fromLatin1(VANTORY_ARTEFACT_DIR "/") + QString::fromLatin1(name)));
}

// Inside the bar of a fresh tree, which covers x 220 to 224 and y 92 to 688.
const QPoint kOnBar(222, 300);

// A child that takes every key it is given, as an edit field would.
class KeyEater : public QWidget {
public:
    using QWidget::QWidget;
    // Stays 0 as long as no key press reaches this widget.
    int eaten = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Accepting the event keeps Qt from passing it on to the parent, so a dialog relying on
        // that propagation would miss the key.
        e->accept();
        ++eaten;
    }
};

TEST(SplitDialog, DraggingTheBarMovesItAndTheBandFollowsOnlyWhereAllowed)
{
    SplitTestTree t;
    SaveGrab(t.dialog, "split_start.png");
    QTest::mousePress(&t.dialog, Qt::LeftButton, {}, kOnBar);
    ASSERT_TRUE(t.dialog.IsDragging());
    EXPECT_EQ(t.dialog.DragPane(), t.upper);
    EXPECT_EQ(t.dialog.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_TRUE(t.dialog.DragBand()->isVisible());
    // The band's left edge is the pointer's x, 222, not the bar's 220; top, width and height are
    // the bar's own.
    EXPECT_EQ(t.dialog.DragBand()->geometry(), QRect(222, 92, 5, 597));

    QTest::mouseMove(&t.dialog, QPoint(480, 310));
    EXPECT_EQ(t.dialog.DragBand()->geometry(), QRect(480, 92, 5, 597));
    SaveGrab(t.dialog, "split_dragging.png");
    // Beyond the tiles' minimum the band stays where it was last allowed.
    QTest::mouseMove(&t.dialog, QPoint(900, 310));
    // The limit is 1074 - 400 = 674, so 900 is refused and the rectangle from x 480 remains.
    EXPECT_EQ(t.dialog.LastDragRect(), QRect(480, 92, 5, 597));
    EXPECT_EQ(t.cameraList->width(), 220) << "nothing moves before the release";

    QTest::mouseRelease(&t.dialog, Qt::LeftButton, {}, QPoint(900, 310));
    EXPECT_FALSE(t.dialog.IsDragging());
    EXPECT_FALSE(t.dialog.DragBand()->isVisible());
    // The release at 900 counts as 674, not as the last allowed 480. The tiles then start at 674 +
    // 5 = 679 and keep 395, because the bar is taken out of their 400.
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 674, 597)) << "the drop is clamped";
    EXPECT_EQ(t.tiles->geometry(), QRect(679, 92, 395, 597));
    SaveGrab(t.dialog, "split_dropped.png");

    // And back to the list's minimum.
    QTest::mousePress(&t.dialog, Qt::LeftButton, {}, QPoint(676, 300));
    // Released without a move in between, so the drop must use the release position itself; 10 is
    // raised to the list's minimum of 220.
    QTest::mouseRelease(&t.dialog, Qt::LeftButton, {}, QPoint(10, 300));
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 220, 597));
    EXPECT_EQ(t.tiles->geometry(), QRect(225, 92, 849, 597));
}

TEST(SplitDialog, EscDuringADragRestoresAndIsSwallowed)
{
    SplitTestTree t;
    KeyEater* focus = new KeyEater(t.tiles);
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->show();
    t.dialog.activateWindow();
    focus->setFocus();
    // Key events sent to the window go to the focus widget only if the window is active, so the
    // test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.dialog));
    int rejected = 0;
    QObject::connect(&t.dialog, &QDialog::rejected, [&] { ++rejected; });
    QTest::mousePress(&t.dialog, Qt::LeftButton, {}, kOnBar);
    QTest::mouseMove(&t.dialog, QPoint(500, 300));
    ASSERT_TRUE(t.dialog.DragBand()->isVisible());

    // Keys go to the focus, which would eat Esc; the drag still sees it.
    QTest::keyClick(t.dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(focus->eaten, 0);
    EXPECT_FALSE(t.dialog.IsDragging());
    EXPECT_FALSE(t.dialog.DragBand()->isVisible());
    EXPECT_EQ(rejected, 0) << "Esc during a drag only ends the drag";
    EXPECT_TRUE(t.dialog.isVisible());

    // The button is still down after Esc. Its release at 500, an allowed position, must not count
    // as a drop, so the list stays 220 wide.
    QTest::mouseRelease(&t.dialog, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 220, 597));
    EXPECT_EQ(t.tiles->geometry(), QRect(225, 92, 849, 597));

    // Without a drag, Esc is the dialog's own business again.
    QTest::keyClick(&t.dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected, 1);
}

TEST(SplitDialog, PressOffTheBarStartsNothingAndOtherButtonsAreIgnored)
{
    // y 40 lies above the tree's top margin of 92, so the press hits no pane. The releases at x
    // 600 are within the allowed range and would show up as a changed list width if a drag had
    // begun.
    SplitTestTree t;
    QTest::mousePress(&t.dialog, Qt::LeftButton, {}, QPoint(500, 40));
    EXPECT_FALSE(t.dialog.IsDragging());
    QTest::mouseRelease(&t.dialog, Qt::LeftButton, {}, QPoint(600, 40));
    QTest::mousePress(&t.dialog, Qt::RightButton, {}, kOnBar);
    EXPECT_FALSE(t.dialog.IsDragging());
    QTest::mouseRelease(&t.dialog, Qt::RightButton, {}, QPoint(600, 300));
    EXPECT_EQ(t.cameraList->width(), 220);
}

TEST(SplitDialog, CursorChangesOverTheBarOnly)
{
    // These moves have no button down, so the cursor follows plain hovering and no drag is
    // involved.
    SplitTestTree t;
    QTest::mouseMove(&t.dialog, kOnBar);
    EXPECT_EQ(t.dialog.cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(&t.dialog, QPoint(500, 40));
    EXPECT_EQ(t.dialog.cursor().shape(), Qt::ArrowCursor);
    // A cursor the derived dialog set is left alone.
    t.dialog.setCursor(Qt::SizeFDiagCursor);
    QTest::mouseMove(&t.dialog, QPoint(510, 40));
    EXPECT_EQ(t.dialog.cursor().shape(), Qt::SizeFDiagCursor);
}

TEST(SplitDialog, SizeChangesLayTheTreeOutBetweenTheMargins)
{
    SplitTestTree t;
    // The last two arguments are coordinates, not distances: in a 1074 x 768 window the right
    // margin becomes 1074 - 1064 = 10 and the bottom one 768 - 700 = 68.
    t.dialog.SetMargins(10, 100, 1064, 700);
    EXPECT_EQ(t.dialog.MarginRight(), 10);
    EXPECT_EQ(t.dialog.MarginBottom(), 68);
    EXPECT_EQ(t.cameraList->geometry(), QRect(10, 100, 220, 595));
    t.dialog.resize(1200, 800);
    // The margins are kept as distances when the window grows: 1200 - 10 - 10 = 1180 wide and 800
    // - 100 - 68 = 632 high.
    EXPECT_EQ(QRect(t.root->X(), t.root->Y(), t.root->Width(), t.root->Height()),
              QRect(10, 100, 1180, 632));
    // The tiles start after the margin, list and bar, 10 + 220 + 5 = 235, and lose 5 of the height
    // to the empty lower pane.
    EXPECT_EQ(t.tiles->geometry(), QRect(235, 100, 955, 627));

    CSplitDialog bare;
    bare.SetMargins(1, 2, 3, 4);
    bare.SetTopMargin(5);
    bare.SetBottomMargin(6);
    EXPECT_EQ(bare.MarginTop(), 0) << "without a root the margins are not set";
}

TEST(SplitDialog, SizingRuleGrowsFromTheDraggedEdge)
{
    struct Case {
        const char* name;
        int edge;
        RECT proposed;
        RECT expected;
    };
    // The minimum is 1024 x 768. The dragged edge moves out and the opposite one stays: with the
    // left edge dragged and right at 1200, left becomes 1200 - 1024 = 176. A corner corrects both
    // axes, a single edge only its own, so a left drag leaves a height of 500 alone.
    const Case cases[] = {
        {"bottom-left to 900 wide", WMSZ_BOTTOMLEFT, {300, 0, 1200, 800}, {176, 0, 1200, 800}},
        {"bottom-left, both too small",
         WMSZ_BOTTOMLEFT,
         {300, 10, 1200, 500},
         {176, 10, 1200, 778}},
        {"top-right, both too small", WMSZ_TOPRIGHT, {50, 300, 900, 900}, {50, 132, 1074, 900}},
        {"top-left", WMSZ_TOPLEFT, {100, 100, 200, 200}, {-824, -568, 200, 200}},
        {"bottom-right", WMSZ_BOTTOMRIGHT, {0, 0, 10, 10}, {0, 0, 1024, 768}},
        {"left edge keeps the height", WMSZ_LEFT, {100, 0, 1000, 500}, {-24, 0, 1000, 500}},
        {"right edge keeps the height", WMSZ_RIGHT, {100, 0, 1000, 500}, {100, 0, 1124, 500}},
        {"top edge keeps the width", WMSZ_TOP, {0, 100, 500, 800}, {0, 32, 500, 800}},
        {"bottom edge keeps the width", WMSZ_BOTTOM, {0, 100, 500, 800}, {0, 100, 500, 868}},
        {"large enough", WMSZ_BOTTOMRIGHT, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {"no edge", 0, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = CSplitDialog::ApplyMinimumSize(c.edge, c.proposed);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }

    CSplitDialog bare;
    RECT small{0, 0, 10, 10};
    // OnSizing changes the rectangle in place. Here it must leave it alone, and the same untouched
    // 10 x 10 rectangle is then given to a dialog with a tree.
    bare.OnSizing(WMSZ_BOTTOMRIGHT, small);
    EXPECT_EQ(small.right, 10) << "the rule starts with the tree";
    SplitTestTree t;
    t.dialog.OnSizing(WMSZ_BOTTOMRIGHT, small);
    EXPECT_EQ(small.right, 1024);
    EXPECT_EQ(small.bottom, 768);
}

}  // namespace

// The pane tree's layout and queries, on the main window's tree and on small
// trees of their own.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "SplitTestTree.h"

namespace {

TEST(SplitPane, NewRootTakesTheClientAreaBeforeItHasChildren)
{
    CSplitDialog dialog;
    dialog.resize(1074, 768);
    CSplitPane* root = dialog.CreatePane(CSplitPane::kStacked, nullptr, 1, false);
    // With no margins set yet, the pane gets the full client size at creation, without waiting for
    // a resize or for children.
    EXPECT_EQ(QRect(root->X(), root->Y(), root->Width(), root->Height()), QRect(0, 0, 1074, 768));
    EXPECT_EQ(
        dialog.MarginLeft() + dialog.MarginTop() + dialog.MarginRight() + dialog.MarginBottom(), 0);
    EXPECT_TRUE(root->BarRect().isEmpty());
}

TEST(SplitPane, MainTreeStartsWithTheListAndTheTilesSideBySide)
{
    SplitTestTree t;
    // The height is 768 - 92 - 74 = 602 for the root, less the 5 that the empty lower pane takes,
    // which leaves 597.
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 220, 597));
    // The tiles begin after the list and bar at 225 and get the remaining 1074 - 225 = 849,
    // whatever width they were attached with.
    EXPECT_EQ(t.tiles->geometry(), QRect(225, 92, 849, 597));
    EXPECT_EQ(t.upper->BarRect(), QRect(220, 92, 5, 597));
    EXPECT_TRUE(t.root->BarRect().isEmpty()) << "the root is made without a bar";
    EXPECT_EQ(QRect(t.root->X(), t.root->Y(), t.root->Width(), t.root->Height()),
              QRect(0, 92, 1074, 602));
    EXPECT_EQ(t.dialog.MarginTop(), 92);
    EXPECT_EQ(t.dialog.MarginBottom(), 74);
    EXPECT_EQ(t.dialog.MarginRight(), 0);
    EXPECT_EQ(t.dialog.minimumSize(), QSize(1024, 768));
}

// Along its split a pane adds up its children's minima, across it takes the larger one, and 5 is
// added in both directions. Upper is 220 + 400 + 5 wide and 300 + 5 high. The root adds the 5 too,
// although it was made without a bar.
TEST(SplitPane, MinimaAddTheBarAndCountHiddenChildren)
{
    SplitTestTree t;
    struct Case {
        const char* name;
        CSplitPane* pane;
        int minWidth, minHeight;
    };
    // The visible pass must come first, since the hide is not undone. The checks after the loop
    // therefore run with the list hidden as well.
    for (bool hidden : {false, true}) {
        if (hidden)
            t.dialog.ShowPaneChild(t.upper, false, 1);
        const Case cases[] = {
            {"upper", t.upper, 220 + 400 + 5, 300 + 5},
            {"lower (empty)", t.lower, 5, 5},
            {"root", t.root, 625 + 5, 305 + 5 + 5},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (hidden ? ", list hidden" : ""));
            EXPECT_EQ(c.pane->MinWidth(), c.minWidth);
            EXPECT_EQ(c.pane->MinHeight(), c.minHeight);
        }
    }
    EXPECT_EQ(t.root->FirstChildMinWidth(), 625);
    EXPECT_EQ(t.root->SecondChildMinHeight(), 5);
    EXPECT_EQ(t.upper->SecondChildMinWidth(), 400);
    EXPECT_EQ(t.root->FirstWidth(), 220) << "through the upper pane to the camera list";
    EXPECT_EQ(t.root->SecondHeight(), 0) << "the second child is a pane";
}

TEST(SplitPane, WideningKeepsTheListWidthAndNarrowingGivesTheTilesTheirMinimum)
{
    SplitTestTree t;
    t.dialog.resize(1400, 900);
    // 900 - 92 - 74 - 5 = 729 high. The added width goes to the tiles alone: 1400 - 225 = 1175.
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 220, 729));
    EXPECT_EQ(t.tiles->geometry(), QRect(225, 92, 1175, 729));

    // A list wider than the narrowed pane leaves room for the tiles' minimum:
    // the list gives way, the tiles get 400 less the bar.
    t.upper->SetFirstWidth(900);
    t.dialog.resize(1100, 768);
    // 900 would leave too little of 1100, so the list is cut to 1100 - 400 = 700.
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 700, 597));
    EXPECT_EQ(t.tiles->geometry(), QRect(705, 92, 395, 597));
    t.dialog.resize(1024, 768);
    EXPECT_EQ(t.cameraList->width(), 1024 - 400);
    EXPECT_EQ(t.tiles->geometry(), QRect(629, 92, 395, 597));
}

TEST(SplitPane, PaneNeverLaidOutBelowItsMinimum)
{
    SplitTestTree t;
    // Asks for 300 x 100, less than the pane's minimum of 625 x 305; the position is kept and the
    // size is raised.
    t.upper->Layout(10, 20, 300, 100, true);
    EXPECT_EQ(QRect(t.upper->X(), t.upper->Y(), t.upper->Width(), t.upper->Height()),
              QRect(10, 20, 625, 305));
    EXPECT_EQ(t.cameraList->geometry(), QRect(10, 20, 220, 305));
    // Starts at 10 + 220 + 5 = 235. At the pane's full minimum width the tiles get 400, not the
    // 395 they can shrink to in a drag.
    EXPECT_EQ(t.tiles->geometry(), QRect(235, 20, 400, 305));
}

TEST(SplitPane, HidingAndShowingEitherChild)
{
    SplitTestTree t;
    // Hiding the list: the tiles fill the pane and the bar goes.
    t.upper->SetFirstWidth(300);
    t.dialog.ShowPaneChild(t.upper, false, 1);
    EXPECT_FALSE(t.cameraList->isVisibleTo(&t.dialog));
    EXPECT_EQ(t.tiles->geometry(), QRect(0, 92, 1074, 597));
    EXPECT_TRUE(t.upper->BarRect().isEmpty());
    // x 302 is within the bar's place of 300 to 304 whenever the list shows, so a hit here would
    // mean a leftover bar.
    EXPECT_FALSE(t.upper->HitTest(QPoint(302, 300)).pane);
    // Showing it again: the list keeps the width its window kept.
    t.dialog.ShowPaneChild(t.upper, true, 1);
    EXPECT_TRUE(t.cameraList->isVisibleTo(&t.dialog));
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 300, 597));
    EXPECT_EQ(t.tiles->geometry(), QRect(305, 92, 769, 597));
    EXPECT_EQ(t.upper->BarRect(), QRect(300, 92, 5, 597));

    // Hiding the tiles: the list takes the whole width; showing them gives
    // the list its saved width back.
    t.dialog.ShowPaneChild(t.upper, false, 2);
    // Here the list's window itself is widened to 1074, so unlike in the hide above it cannot
    // remember its old width; the pane saves it instead.
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 1074, 597));
    EXPECT_EQ(t.upper->SavedFirstSize(), 300);
    // The list is 1074 wide at this point. Saving again would replace the 300 and lose the width
    // to restore.
    t.dialog.ShowPaneChild(t.upper, false, 2);
    EXPECT_EQ(t.upper->SavedFirstSize(), 300) << "a second hide saves nothing new";
    t.dialog.ShowPaneChild(t.upper, true, 2);
    EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, 300, 597));
    EXPECT_EQ(t.tiles->geometry(), QRect(305, 92, 769, 597));
}

TEST(SplitPane, HiddenPaneLaysNothingOutAndItsOldBarIsNotHit)
{
    SplitTestTree t;
    // Child 1 of the root is the whole upper pane, so the list and the tiles go with it.
    t.dialog.ShowPaneChild(t.root, false, 1);
    EXPECT_FALSE(t.upper->IsVisible());
    EXPECT_FALSE(t.tiles->isVisibleTo(&t.dialog));
    EXPECT_EQ(t.upper->BarRect(), QRect(220, 92, 5, 597)) << "kept from its last layout";
    // The stale bar rectangle still contains this point, so the hit test has to look at visibility
    // and not just at the rectangle.
    EXPECT_FALSE(t.root->HitTest(QPoint(222, 300)).pane);
    t.dialog.ShowPaneChild(t.root, true, 1);
    EXPECT_TRUE(t.tiles->isVisibleTo(&t.dialog));
    EXPECT_EQ(t.root->HitTest(QPoint(222, 300)).pane, t.upper);
}

TEST(SplitPane, HitTestCoversTheBarLeftAndTopInclusive)
{
    SplitTestTree t;
    struct Case {
        QPoint point;
        bool hit;
    };
    // The bar is half open: x from 220 up to but not including 225, and y from 92 up to but not
    // including 92 + 597 = 689.
    const Case cases[] = {
        {{219, 300}, false}, {{220, 300}, true},
        {{224, 300}, true},  {{225, 300}, false},  // x2 = 225
        {{222, 92}, true},   {{222, 91}, false},
        {{222, 688}, true},  {{222, 689}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        // Asked of the root, which has no bar of its own, so a hit shows that the search goes down
        // to the upper pane.
        const CSplitPane::Hit hit = t.root->HitTest(c.point);
        EXPECT_EQ(hit.pane, c.hit ? t.upper : nullptr);
        if (c.hit) {
            EXPECT_EQ(hit.cursor, Qt::SizeHorCursor);
        }
    }
}

TEST(SplitPane, EndDragClampsToTheChildrensMinima)
{
    struct Case {
        int dropX;
        int listWidth;
        bool canDrag;
    };
    // Allowed drops run from the list's minimum of 220 to 1074 - 400 = 674, both included. Outside
    // that range CanDragTo refuses, while EndDrag still accepts the drop and moves it to the
    // nearer limit.
    const Case cases[] = {
        {100, 220, false}, {219, 220, false}, {220, 220, true},   {500, 500, true},
        {674, 674, true},  {675, 674, false}, {1074, 674, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropX);
        // EndDrag changes the layout, so each case starts from a new tree.
        SplitTestTree t;
        EXPECT_EQ(t.upper->CanDragTo(QPoint(c.dropX, 300)), c.canDrag);
        t.upper->EndDrag(QPoint(c.dropX, 300));
        EXPECT_EQ(t.cameraList->geometry(), QRect(0, 92, c.listWidth, 597));
        EXPECT_EQ(t.tiles->geometry(), QRect(c.listWidth + 5, 92, 1074 - c.listWidth - 5, 597));
        // At the upper limit of 674 the bar takes 5 from the tiles' 400, so 395 is the least a
        // drag leaves them.
        EXPECT_GE(t.tiles->width(), 395);
    }
}

// Two windows stacked: with the keep flag the first child takes a change of
// height, without it the first keeps its height; a drag moves the line.
TEST(SplitPane, StackedWindows)
{
    CSplitDialog dialog;
    dialog.resize(1074, 768);
    // Declared after the dialog, so they are destroyed first and drop out of their parent's child
    // list; otherwise the dialog would delete stack objects.
    QWidget top(&dialog), bottom(&dialog);
    CSplitPane* root = dialog.CreatePane(CSplitPane::kStacked, nullptr, 1, true);
    dialog.AttachWindow(root, &top, 1, 100, 100, 500, 300);
    dialog.AttachWindow(root, &bottom, 2, 100, 200, 500, 200);
    EXPECT_EQ(root->MinHeight(), 100 + 200 + 5);
    EXPECT_EQ(root->MinWidth(), 100 + 5);

    // The last argument is the keep flag: with it the second child goes to its minimum and the
    // first gets the rest.
    root->Layout(0, 0, 600, 700, true);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 600, 500)) << "700 less the second's 200";
    EXPECT_EQ(bottom.geometry(), QRect(0, 500, 600, 200));
    EXPECT_TRUE(root->BarRect().isEmpty()) << "a stacked bar has no thickness";

    // The first stays at 500 and the extra 100 goes to the second, 800 - 500 = 300.
    root->Layout(0, 0, 600, 800, false);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 600, 500)) << "without keep the first keeps its height";
    EXPECT_EQ(bottom.geometry(), QRect(0, 500, 600, 300));

    // Keeping 500 would leave the second only 100 of its 200, so the first drops to 600 - 200 =
    // 400.
    root->Layout(0, 0, 600, 600, false);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 600, 400)) << "the second keeps its minimum";
    EXPECT_EQ(bottom.geometry(), QRect(0, 400, 600, 200));

    // In a stacked pane only y counts; the allowed range is 100 to 600 - 200 = 400.
    EXPECT_TRUE(root->CanDragTo(QPoint(0, 150)));
    EXPECT_FALSE(root->CanDragTo(QPoint(0, 99)));
    EXPECT_FALSE(root->CanDragTo(QPoint(0, 401)));
    // 50 is below the first child's minimum, so the line lands at 100.
    root->EndDrag(QPoint(300, 50));
    EXPECT_EQ(top.geometry(), QRect(0, 0, 600, 100));
    EXPECT_EQ(bottom.geometry(), QRect(0, 100, 600, 500));

    // Hidden second: the first takes the height; shown again, it gets the
    // height it had back.
    dialog.ShowPaneChild(root, false, 2);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 600, 600));
    dialog.ShowPaneChild(root, true, 2);
    EXPECT_EQ(top.height(), 100);
    EXPECT_EQ(bottom.geometry(), QRect(0, 100, 600, 500));
}

TEST(SplitPane, TreeNeverDestroysItsWindows)
{
    QWidget owner;
    // QPointer turns null when its widget is destroyed, which makes a deletion by the tree or the
    // dialog visible. The owner lives outside the inner block and so outlives the dialog.
    QPointer<QWidget> window = new QWidget(&owner);
    {
        CSplitDialog dialog;
        dialog.resize(1074, 768);
        CSplitPane* root = dialog.CreatePane(CSplitPane::kSideBySide, nullptr, 1, true);
        CSplitPane* child = dialog.CreatePane(CSplitPane::kStacked, root, 1, true);
        dialog.AttachWindow(child, window, 1, 10, 10, 0, 0);
        // A new root replaces the old tree, panes and all.
        dialog.CreatePane(CSplitPane::kStacked, nullptr, 1, false);
        EXPECT_FALSE(window.isNull());
        // The earlier root and child pointers went with the old tree, so the new pane is hung on
        // dialog.Root().
        CSplitPane* again = dialog.CreatePane(CSplitPane::kStacked, dialog.Root(), 2, true);
        dialog.AttachWindow(again, window, 2, 10, 10, 0, 0);
    }
    // Checked after the block has ended, so this covers the dialog's destruction as well as the
    // replaced root.
    EXPECT_FALSE(window.isNull());
}

}  // namespace

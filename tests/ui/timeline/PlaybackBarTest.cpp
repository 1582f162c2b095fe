// The playback bar over a recording fake of the viewer controller
// (offscreen, driven with QTest): button sets, speed stepping, the posted
// notices (also from another thread), the not-loaded box, keys, layout and
// the time-line buttons.
#include <gtest/gtest.h>

#include <QTest>
#include <thread>

#include "FakePlaybackViewer.h"
#include "backup/TimeZone.h"
#include "support/CFakeDialogs.h"
#include "ui/timeline/CPlaybackDlg.h"

namespace {

// Clicks the bar's real buttons and checks both sides of the result: the calls that reached the
// fake viewer, and the images, enabled states and flags the bar shows afterwards. The bar reads
// loaded state and speed back from the fake, so a test can steer it by writing those fields before
// a click. Each Take empties the record, which is why set-up clicks are followed by one whose
// result is dropped. Notices and page moves travel as posted events and take effect only once the
// test delivers them.
int64_t At(int hour, int minute, int day = 14)
{
    return CalendarToSeconds(0, minute, hour, day, 2, 126);
}

class PlaybackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.SetDialogs(&dialogs);
        bar.resize(1000, 68);
        bar.show();
    }

    // QTest hands press and release straight to the button, so the viewer calls are already
    // recorded when this returns.
    void Click(int id) { QTest::mouseClick(bar.Button(id), Qt::LeftButton); }
    bool Enabled(int id) { return bar.Button(id)->isEnabled(); }
    // Single steps are on offer only in this set; both fast and slow play disable them, so the
    // enabled checks tell the sets apart as much as the images do.
    void ExpectPausedSet()
    {
        EXPECT_FALSE(bar.IsFast());
        EXPECT_FALSE(bar.IsSlow());
        EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kPlayPause), 189);
        EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kForward), 205);
        EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kBackward), 206);
        EXPECT_TRUE(Enabled(CPlaybackDlg::kStepForward));
        EXPECT_TRUE(Enabled(CPlaybackDlg::kStepBackward));
    }

    CFakePlaybackViewer viewer;
    CFakeDialogs dialogs;
    // Declared last because it is built from viewer; members are destroyed in reverse, so the bar
    // goes before the viewer and dialogs it was given.
    CPlaybackDlg bar{viewer};
};

TEST_F(PlaybackBarTest, StartsPausedAndPlaySwitchesToThePlayingSet)
{
    ExpectPausedSet();
    Click(CPlaybackDlg::kPlayPause);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"Play"});
    // Fast here means ordinary play as opposed to slow mode; it is already true at speed 1.
    EXPECT_TRUE(bar.IsFast());
    EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kPlayPause), 204);
    EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kForward), 146);
    EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kBackward), 186);
    EXPECT_FALSE(Enabled(CPlaybackDlg::kStepForward));
    EXPECT_FALSE(Enabled(CPlaybackDlg::kStepBackward));
    Click(CPlaybackDlg::kPlayPause);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"Pause"});
    ExpectPausedSet();
}

TEST_F(PlaybackBarTest, FastForwardStepsToSixtyFourAndWraps)
{
    Click(CPlaybackDlg::kPlayPause);
    viewer.Take();
    // Play left the fake's speed at 1, and each click doubles what the previous one stored: six
    // clicks reach 64, the seventh wraps to 1.
    for (int i = 0; i < 7; ++i)
        Click(CPlaybackDlg::kForward);
    EXPECT_EQ(viewer.Take(),
              (std::vector<std::string>{"ChangeSpeed:2", "ChangeSpeed:4", "ChangeSpeed:8",
                                        "ChangeSpeed:16", "ChangeSpeed:32", "ChangeSpeed:64",
                                        "ChangeSpeed:1"}));
}

TEST_F(PlaybackBarTest, FastPlayChangesDirectionFromTheSlowestSpeed)
{
    struct Case {
        int button;
        int32_t speed;
        std::string call;
    };
    // Pressing against the current direction, or from 0, starts at 1 in the new direction: 8
    // backward gives -1, not 4. In the same direction the size doubles, -1 to -2, and -64 wraps to
    // -1.
    const Case cases[] = {
        {CPlaybackDlg::kBackward, 8, "ChangeSpeed:-1"},  {CPlaybackDlg::kBackward, -1, "ChangeSpeed:-2"},
        {CPlaybackDlg::kBackward, -64, "ChangeSpeed:-1"}, {CPlaybackDlg::kBackward, 0, "ChangeSpeed:-1"},
        {CPlaybackDlg::kForward, -4, "ChangeSpeed:1"},   {CPlaybackDlg::kForward, 0, "ChangeSpeed:1"},
    };
    Click(CPlaybackDlg::kPlayPause);
    viewer.Take();
    for (const Case& c : cases) {
        // Overwrites the speed the previous case stored, so the cases do not depend on their
        // order.
        viewer.speed = c.speed;
        Click(c.button);
        EXPECT_EQ(viewer.Take(), std::vector<std::string>{c.call}) << "from " << c.speed;
    }
}

TEST_F(PlaybackBarTest, SlowForwardFromPausedThenPlayAndPauseRestore)
{
    // While paused, forward starts slow play at divisor 2 instead of changing the speed, so the
    // first change below is already 4.
    Click(CPlaybackDlg::kForward);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"SlowPlay:2"});
    EXPECT_TRUE(bar.IsSlow());
    EXPECT_FALSE(bar.IsFast());
    EXPECT_EQ(bar.ButtonImage(CPlaybackDlg::kPlayPause), 204);
    EXPECT_FALSE(Enabled(CPlaybackDlg::kStepForward));
    EXPECT_FALSE(Enabled(CPlaybackDlg::kStepBackward));

    // In slow mode the speed is the divisor: 1/4, ... 1/64, then 1/1.
    for (const int expected : {4, 8, 16, 32, 64, 1}) {
        Click(CPlaybackDlg::kForward);
        EXPECT_EQ(viewer.Take(), std::vector<std::string>{"ChangeSpeed:" + std::to_string(expected)});
    }
    Click(CPlaybackDlg::kPlayPause);
    // Slow play counts as playing, so the button pauses rather than starting normal play.
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"Pause"});
    ExpectPausedSet();
}

TEST_F(PlaybackBarTest, SlowBackwardStartsAtDivisorOne)
{
    Click(CPlaybackDlg::kBackward);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"SlowPlay:-1"});
    EXPECT_FALSE(Enabled(CPlaybackDlg::kStepBackward));
    Click(CPlaybackDlg::kBackward);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"ChangeSpeed:-2"});
    // Jumps to the last divisor instead of clicking through -4 to -32; the next click must wrap to
    // -1.
    viewer.speed = -64;
    Click(CPlaybackDlg::kBackward);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"ChangeSpeed:-1"});
    // Slow forward after slow backward starts again at half speed.
    Click(CPlaybackDlg::kForward);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"SlowPlay:2"});
}

TEST_F(PlaybackBarTest, StepsRecordsAndStop)
{
    // The step buttons come first because the slow play started below would disable them.
    Click(CPlaybackDlg::kStepForward);
    Click(CPlaybackDlg::kStepBackward);
    Click(CPlaybackDlg::kNextRecord);
    Click(CPlaybackDlg::kPrevRecord);
    Click(CPlaybackDlg::kForward);
    Click(CPlaybackDlg::kStop);
    EXPECT_EQ(viewer.Take(), (std::vector<std::string>{"Step:6", "Step:7", "NextRecord", "PreRecord",
                                                        "SlowPlay:2", "Stop"}));
    // The click on stop clears both flags by itself; the full paused set is checked only after
    // ResetButtons.
    EXPECT_FALSE(bar.IsSlow());
    EXPECT_FALSE(bar.IsFast());
    // The controller's Stop calls back.
    bar.ResetButtons();
    ExpectPausedSet();
}

TEST_F(PlaybackBarTest, PauseNoticeActsOnlyWhilePlayingEvenFromAnotherThread)
{
    bar.PostPause();
    // Delivers the queued notice here, since no event loop is running in the test.
    QCoreApplication::sendPostedEvents(&bar);
    EXPECT_TRUE(viewer.Take().empty()) << "already paused";
    ExpectPausedSet();

    // Covers both ways of playing: from the paused set, play starts fast mode and forward starts
    // slow mode.
    for (const int start : {CPlaybackDlg::kPlayPause, CPlaybackDlg::kForward}) {
        Click(start);
        viewer.Take();
        std::thread worker([this] { bar.PostPause(); });
        // Joining first makes sure the notice is queued before it is delivered. Its handler then
        // runs on this thread, so the fake's unlocked record is never touched from the worker.
        worker.join();
        QCoreApplication::sendPostedEvents(&bar);
        EXPECT_EQ(viewer.Take(), std::vector<std::string>{"Pause"}) << start;
        ExpectPausedSet();
    }
}

TEST_F(PlaybackBarTest, ForgedNoticePausesTheButtonsAndShowsTheNotice)
{
    Click(CPlaybackDlg::kPlayPause);
    viewer.Take();
    std::thread worker([this] { bar.PostForgedNotice(37); });
    worker.join();
    QCoreApplication::sendPostedEvents(&bar);
    // No "Pause" is recorded: the buttons return to the paused set without the bar asking the
    // viewer to pause.
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"ShowForgedNotice:37"});
    ExpectPausedSet();
}

TEST_F(PlaybackBarTest, WithoutASetEveryTransportButtonShowsTheError)
{
    viewer.loaded = 0;
    // The bar is still paused, so the step buttons are enabled and react too; eight clicks must
    // give eight boxes.
    const int buttons[] = {CPlaybackDlg::kBackward,    CPlaybackDlg::kStop,
                           CPlaybackDlg::kPlayPause,   CPlaybackDlg::kForward,
                           CPlaybackDlg::kPrevRecord,  CPlaybackDlg::kStepBackward,
                           CPlaybackDlg::kStepForward, CPlaybackDlg::kNextRecord};
    for (const int id : buttons)
        Click(id);
    EXPECT_EQ(dialogs.boxes.size(), 8u);
    for (const MessageRecord& box : dialogs.boxes) {
        EXPECT_EQ(box.title, "Vantory");
        EXPECT_EQ(box.lines, std::vector<std::string>{"ERROR: Failed to Load Kav File!"});
        EXPECT_EQ(box.buttons, 0) << "a plain box without an icon";
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(viewer.Take().empty());
    ExpectPausedSet();
}

TEST_F(PlaybackBarTest, EnterEscapeAndSpaceAreSwallowed)
{
    QWidget* play = bar.Button(CPlaybackDlg::kPlayPause);
    play->setFocus();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(play, key);
    // Qt by default lets Space press a focused button and Escape close a dialog. Escape is sent to
    // the bar itself as well, and the bar must stay visible.
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_TRUE(viewer.Take().empty());
    EXPECT_TRUE(bar.isVisible());
}

TEST_F(PlaybackBarTest, ResizePlacesTheTimeLineAndItsButtons)
{
    bar.resize(1200, 68);
    struct Case {
        int id;
        QRect geometry;
    };
    // At width 1200 the time line spans 190 to 1111, with a 5-pixel gap to each page button: 181 +
    // 4 + 5 = 190 and 1111 + 5 = 1116. The zoom buttons end at 1188, 12 short of the edge.
    const Case cases[] = {
        {CPlaybackDlg::kTimelineId, QRect(190, 18, 921, 40)},
        {CPlaybackDlg::kPageDown, QRect(1116, 35, 4, 8)},
        {CPlaybackDlg::kPageUp, QRect(181, 35, 4, 8)},
        {CPlaybackDlg::kZoomReset, QRect(1129, 12, 27, 51)},
        {CPlaybackDlg::kZoomIn, QRect(1161, 12, 27, 26)},
        {CPlaybackDlg::kZoomOut, QRect(1161, 38, 27, 26)},
        {CPlaybackDlg::kBackward, QRect(24, 9, 29, 29)},
        {CPlaybackDlg::kNextRecord, QRect(124, 37, 29, 29)},
        {CPlaybackDlg::kSeparator, QRect(169, 10, 2, 54)},
    };
    for (const Case& c : cases) {
        const QWidget* widget = c.id == CPlaybackDlg::kTimelineId ? &bar.Timeline() : bar.Button(c.id);
        EXPECT_EQ(widget->geometry(), c.geometry) << c.id;
    }
    EXPECT_EQ(bar.Timeline().TimeLeft(), 0);
    // One less than the widget's width of 921.
    EXPECT_EQ(bar.Timeline().TimeWidth(), 920);
}

TEST_F(PlaybackBarTest, CreatePlacesTheBarAboveItsParentsBottom)
{
    QWidget parent;
    parent.resize(1280, 800);
    // Declared after parent so that it is destroyed first; a QWidget deletes its remaining
    // children, which must not happen to an object on the stack.
    CPlaybackDlg placed(viewer);
    placed.Create(&parent);
    EXPECT_EQ(placed.parentWidget(), &parent);
    // The bar ends at 727 + 68 = 795, 5 above the parent's bottom, and is 10 narrower than the
    // parent.
    EXPECT_EQ(placed.geometry(), QRect(0, 800 - 73, 1270, 68));
}

TEST_F(PlaybackBarTest, ZoomAndPageButtonsDriveTheTimeLine)
{
    CTimeline& timeline = bar.Timeline();
    timeline.SetRowCount(17);
    bar.SetTimelineTime(At(10, 30));
    Click(CPlaybackDlg::kZoomIn);
    Click(CPlaybackDlg::kZoomIn);
    EXPECT_EQ(timeline.GetZoom(), 2);
    Click(CPlaybackDlg::kZoomOut);
    EXPECT_EQ(timeline.GetZoom(), 1);
    for (int i = 0; i < 4; ++i)
        Click(CPlaybackDlg::kZoomIn);
    // One level was left after zooming out, and four more make 5.
    EXPECT_EQ(timeline.GetZoom(), 5);
    EXPECT_EQ(timeline.WindowBegin(), At(10, 0));
    EXPECT_FALSE(bar.Button(CPlaybackDlg::kPageUp)->isHidden());

    Click(CPlaybackDlg::kPageDown);
    // The page button only posts the move, so the window changes once the time line's events are
    // delivered. At this zoom one page is an hour, 10:00 to 11:00.
    QCoreApplication::sendPostedEvents(&timeline);
    EXPECT_EQ(timeline.WindowBegin(), At(11, 0));
    Click(CPlaybackDlg::kPageUp);
    QCoreApplication::sendPostedEvents(&timeline);
    EXPECT_EQ(timeline.WindowBegin(), At(10, 0));

    Click(CPlaybackDlg::kZoomReset);
    EXPECT_EQ(timeline.GetZoom(), 0);
    // Back at level 0 the page buttons disappear again.
    EXPECT_TRUE(bar.Button(CPlaybackDlg::kPageUp)->isHidden());
    EXPECT_TRUE(bar.Button(CPlaybackDlg::kPageDown)->isHidden());
    EXPECT_TRUE(viewer.Take().empty()) << "the time-line buttons need no set";
}

TEST_F(PlaybackBarTest, TimeOutsideTheWindowMovesToItsDayAndKeepsTheZoom)
{
    CTimeline& timeline = bar.Timeline();
    timeline.SetRowCount(17);
    bar.SetTimelineTime(At(10, 30));
    timeline.SetZoom(7);
    // The window starts at a twenty-minute mark at or before the time: 10:30 gives 10:20, and
    // below 16:05 gives 16:00 and 18:45 gives 18:40.
    EXPECT_EQ(timeline.WindowBegin(), At(10, 20));

    bar.SetTimelineTime(At(16, 5, 20));
    EXPECT_EQ(timeline.GetZoom(), 7);
    EXPECT_EQ(timeline.Cursor(), At(16, 5, 20));
    EXPECT_EQ(timeline.WindowBegin(), At(16, 0, 20));

    // Later the same day, outside the window: the window follows as well.
    bar.SetTimelineTime(At(18, 45, 20));
    EXPECT_EQ(timeline.GetZoom(), 7);
    EXPECT_EQ(timeline.WindowBegin(), At(18, 40, 20));
}

}  // namespace

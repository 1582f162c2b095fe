// The time line on its own (offscreen): window alignment and zoom, the page
// buttons and paging with the 500 ms rule on a stepped clock, the cursor
// rules, the mouse, painting (ruler labels, the daylight-saving mark by pixel
// probe) and the refused inputs.
#include <gtest/gtest.h>

#include <QTest>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "FakePlaybackViewer.h"
#include "backup/TimeZone.h"
#include "platform/core/ManualClock.h"
#include "support/CFakeDialogs.h"
#include "support/DrawnPixels.h"
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/timeline/CTimeline.h"
#include "ui/skin/WindowMessages.h"

namespace {

// A recorder-local second of 14 March 2026.
int64_t At(int hour, int minute, int second = 0, int day = 14)
{
    // The calendar arguments run from seconds up, with the month counted from 0 and the year from
    // 1900, so 2 and 126 give March 2026. The day comes last in At because nearly all the tests
    // stay on the 14th.
    return CalendarToSeconds(second, minute, hour, day, 2, 126);
}

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock goes in before the time line is made, so the paging rule never sees the
        // computer's clock and half a second passes only when a test calls Advance.
        platform::SetClockSource(&m_clock);
        m_parent.resize(900, 200);
        // Plain widgets stand in for the page buttons, as the tests read only whether the time
        // line has hidden them. They have to exist before MakeTimeline, which hands them over.
        forward = new QWidget(&m_parent);
        back = new QWidget(&m_parent);
        MakeTimeline();
        m_parent.show();
    }
    // A fresh time line: 720 pixels of time area, one row visible as in the bar.
    void MakeTimeline()
    {
        // The first call deletes a null pointer, which does nothing. Later calls take the old time
        // line out of its parent, and with it the segments, zoom and row selection that would leak
        // into the next table case.
        delete timeline;
        timeline = new CTimeline(24, 8, &m_parent);
        timeline->SetPageButtons(forward, back);
        timeline->SetDialogs(&dialogs);
        timeline->SetLeftMargin(0);
        // One pixel of the width is not time area, so 721 gives 720 pixels. At level 0 that makes
        // 86400 / 720 = 120 seconds a pixel, the scale behind the pixel sums in these tests.
        timeline->setGeometry(0, 0, 721, 40);
        timeline->SetRowCount(17);
        timeline->SetCurrentTime(At(12, 0), 1);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // itself, which matters for every call after the one in SetUp.
        timeline->show();
    }
    void TearDown() override
    {
        // The clock source is global while m_clock dies with the fixture, so the pointer has to be
        // withdrawn here.
        platform::SetClockSource(nullptr);
    }

    // Zoom level and cursor in one step (the cursor first, at level 0).
    void Place(int level, int64_t cursor)
    {
        // In a zoomed window a cursor time outside it moves the window by one page at most. At
        // level 0 the window jumps to the cursor's day, and the final SetZoom then aligns the
        // window around the cursor.
        timeline->SetZoom(0);
        timeline->SetCurrentTime(cursor, 1);
        timeline->SetZoom(level);
    }
    // This calls the handler directly, so the page has turned when it returns.
    // PostedCommandsPageAndSelectRows covers the way through the message queue.
    void Page(int command) { timeline->OnCommand(command); }

    platform::CManualClock m_clock{100'000};
    // The parent owns the time line and both button widgets and deletes them as its children, so
    // the raw pointers below need no delete at the end of a test.
    QWidget m_parent;
    QWidget* forward = nullptr;
    QWidget* back = nullptr;
    CTimeline* timeline = nullptr;
    CFakeDialogs dialogs;
};

TEST(TimelineWindow, StartAndSpanOfEveryLevel)
{
    struct Case {
        int level;
        int64_t span;
        int hour, minute;
    };
    // The starts are not always multiples of the span. Levels 6 to 9 fit steps of 30, 20, 10 and 5
    // minutes with spans of 36, 24, 12 and 6, so neighbouring windows overlap by a fifth of a
    // step. For 10:47:23, level 6 starts at 10:30, where multiples of 36 minutes would give 10:12.
    const Case cases[] = {
        {0, 86400, 0, 0},  {1, 43200, 0, 0},   {2, 21600, 6, 0},  {3, 10800, 9, 0},
        {4, 7200, 10, 0},  {5, 3600, 10, 0},   {6, 2160, 10, 30}, {7, 1440, 10, 40},
        {8, 720, 10, 40},  {9, 360, 10, 45},   {10, 120, 10, 46}, {11, 60, 10, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(CTimeline::SpanOfLevel(c.level), c.span);
        EXPECT_EQ(CTimeline::WindowStart(At(10, 47, 23), c.level), At(c.hour, c.minute));
    }
    // The table reaches only the first half of the day at level 1; one o'clock checks that the
    // second half starts at noon.
    EXPECT_EQ(CTimeline::WindowStart(At(13, 0), 1), At(12, 0));
    // An unknown level answers a span of 0, so code that divides by the span has to rule such a
    // level out first.
    EXPECT_EQ(CTimeline::SpanOfLevel(12), 0);
    EXPECT_EQ(CTimeline::SpanOfLevel(-1), 0);
}

// The computer's zone for one test: TZ set and restored around it.
class ComputerZone {
public:
    // TZ belongs to the whole process, so no other thread may work with local times while an
    // object of this class lives.
    explicit ComputerZone(const char* zone)
    {
        // The text is copied at once because the setenv below may overwrite or free what getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library keeps the zone it has already parsed; tzset makes it read the new value.
        tzset();
    }
    ~ComputerZone()
    {
        // Unset and empty are different settings of TZ, which is why the old value is optional: a
        // variable that did not exist is removed again, not set to an empty text.
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(TimelineWindow, ComputerLocalTimeWithAndWithoutDaylightSaving)
{
    // A rule spelled out in full needs no zone database on the machine. It puts standard time 5
    // hours behind UTC, with daylight saving from the second Sunday of March to the first Sunday
    // of November.
    const ComputerZone zone("EST5EDT,M3.2.0,M11.1.0");
    const int64_t summer = At(12, 0, 0, 1) + 120 * 86400;  // in July
    const int64_t winter = At(12, 0, 0, 1) - 60 * 86400;   // in January
    // The flag decides whether daylight saving counts. In the summer time it turns 5 hours behind
    // into 4, while the winter time is 5 hours behind even with the flag on.
    EXPECT_EQ(CTimeline::PcLocalTime(summer, true), summer - 4 * 3600);
    EXPECT_EQ(CTimeline::PcLocalTime(summer, false), summer - 5 * 3600);
    EXPECT_EQ(CTimeline::PcLocalTime(winter, true), winter - 5 * 3600);
    // One hour minus five would be -14400, and the answer is held at 0.
    EXPECT_EQ(CTimeline::PcLocalTime(3600, true), 0) << "never below 0";
}

TEST_F(TimelineTest, LevelSixAroundTenFortySeven)
{
    Place(6, At(10, 47));
    EXPECT_EQ(timeline->GetZoom(), 6);
    // The window starts on the half hour and runs for 36 minutes, which is why it ends at 11:06
    // and not at 11:00.
    EXPECT_EQ(timeline->WindowBegin(), At(10, 30));
    EXPECT_EQ(timeline->WindowEnd(), At(11, 6));
}

TEST_F(TimelineTest, ZoomStopsAtItsLimitsAndIgnoresUnknownLevels)
{
    Place(11, At(10, 47, 30));
    EXPECT_EQ(timeline->ZoomIn(), 11);
    EXPECT_EQ(timeline->WindowBegin(), At(10, 47));
    timeline->SetZoom(0);
    // At either limit the step answers the level that stays in force and leaves the window alone;
    // level 0 still shows the whole day.
    EXPECT_EQ(timeline->ZoomOut(), 0);
    EXPECT_EQ(timeline->WindowBegin(), At(0, 0));
    EXPECT_EQ(timeline->ZoomIn(), 1);

    // -1 and 12 lie just beyond the two ends, and INT_MIN would overflow if the level were negated
    // or lowered before its check. A refused level keeps both the zoom and the window.
    for (const int level : {-1, 12, 100, INT_MIN}) {
        timeline->SetZoom(level);
        EXPECT_EQ(timeline->GetZoom(), 1) << level;
        EXPECT_EQ(timeline->WindowBegin(), At(0, 0)) << level;
    }
}

TEST_F(TimelineTest, PageButtonsHiddenAtLevelZeroAndPagingStaysInOneDay)
{
    // isHidden reads the widget's own flag, so the answer does not depend on whether the parent is
    // on screen.
    EXPECT_TRUE(forward->isHidden());
    EXPECT_TRUE(back->isHidden());
    Page(CTimeline::kCommandPageNext);
    Page(CTimeline::kCommandPagePrev);
    EXPECT_EQ(timeline->WindowBegin(), At(0, 0)) << "no paging at level 0";

    // Level 5 shows 00:00 to 01:00 here. A page back would lead into yesterday, so the button goes
    // and the command, sent anyway, is refused too.
    Place(5, At(0, 30));
    EXPECT_TRUE(back->isHidden()) << "the window starts at midnight";
    EXPECT_FALSE(forward->isHidden());
    Page(CTimeline::kCommandPagePrev);
    EXPECT_EQ(timeline->WindowBegin(), At(0, 0));

    Place(5, At(23, 30));
    EXPECT_FALSE(back->isHidden());
    EXPECT_TRUE(forward->isHidden()) << "the next window is tomorrow";
    Page(CTimeline::kCommandPageNext);
    EXPECT_EQ(timeline->WindowBegin(), At(23, 0));
}

TEST_F(TimelineTest, PageBackHoldsOffTheNextCommandForHalfASecond)
{
    Place(5, At(10, 30));
    Page(CTimeline::kCommandPagePrev);
    EXPECT_EQ(timeline->WindowBegin(), At(9, 0));
    m_clock.Advance(499);
    // The refused command does not start the wait again: one millisecond later, 500 after the page
    // back that worked, the next one is accepted.
    Page(CTimeline::kCommandPagePrev);
    EXPECT_EQ(timeline->WindowBegin(), At(9, 0)) << "499 ms after a page back";
    m_clock.Advance(1);
    Page(CTimeline::kCommandPagePrev);
    EXPECT_EQ(timeline->WindowBegin(), At(8, 0));
    // The page back to 08:00 has started a new half second, and it holds off both directions.
    Page(CTimeline::kCommandPageNext);
    EXPECT_EQ(timeline->WindowBegin(), At(8, 0)) << "forward at once after a back";
    m_clock.Advance(500);
    Page(CTimeline::kCommandPageNext);
    EXPECT_EQ(timeline->WindowBegin(), At(9, 0));
    Page(CTimeline::kCommandPageNext);
    EXPECT_EQ(timeline->WindowBegin(), At(10, 0)) << "a page forward holds nothing off";
}

TEST_F(TimelineTest, PagingMovesTheCursorIntoTheRecordings)
{
    // Both directions enter the window at its recorded edge. Forward takes the first recorded
    // second, 11:20, or 11:00 if the recording began earlier. Back takes the last one, 09:30, or
    // 09:59:59 if the recording runs on past 10:00. Without a recording in the new window, both go
    // to its start.
    struct Case {
        const char* name;
        int command;
        int64_t begin, end;  // row 0's one segment
        int64_t cursor;      // after paging
        int64_t saved;       // -1: not set by this page
    };
    // From the window 10:00-11:00 with the cursor at 10:30.
    const Case cases[] = {
        {"forward, segment inside", CTimeline::kCommandPageNext, At(11, 20), At(11, 40), At(11, 20),
         At(10, 30)},
        {"forward, segment from before", CTimeline::kCommandPageNext, At(8, 0), At(11, 10),
         At(11, 0), At(10, 30)},
        {"forward, none", CTimeline::kCommandPageNext, At(13, 0), At(13, 10), At(11, 0), At(10, 30)},
        {"back, ends inside", CTimeline::kCommandPagePrev, At(9, 10), At(9, 30), At(9, 30), -1},
        {"back, covers the window", CTimeline::kCommandPagePrev, At(8, 0), At(12, 0),
         At(9, 59, 59), At(10, 0)},
        {"back, none", CTimeline::kCommandPagePrev, At(6, 0), At(7, 0), At(9, 0), At(10, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTimeline();
        // The segment comes before Place because a row's first segment resets the zoom to level 0,
        // which would undo the window set up for the case.
        timeline->AddSegment(0, 1, c.begin, c.end, 0);
        Place(5, At(10, 30));
        // A full second puts the command past any half-second wait, so each case tests the cursor
        // and not the paging rule.
        m_clock.Advance(1000);
        Page(c.command);
        EXPECT_EQ(timeline->Cursor(), c.cursor);
        if (c.saved >= 0) {
            EXPECT_EQ(timeline->SavedTime(), c.saved);
        }
    }
}

TEST_F(TimelineTest, CursorTimesOfTheFirstDayAreIgnored)
{
    const int64_t before = timeline->Cursor();
    // The limit is the same for both values of the second argument: 86399 is the last time ignored
    // and 86400 the first taken.
    timeline->SetCurrentTime(86399, 0);
    timeline->SetCurrentTime(0, 1);
    timeline->SetCurrentTime(-5, 0);
    EXPECT_EQ(timeline->Cursor(), before);
    timeline->SetCurrentTime(86400, 0);
    EXPECT_EQ(timeline->Cursor(), 86400);
    EXPECT_EQ(timeline->WindowBegin(), 86400) << "moved to that day";
}

TEST_F(TimelineTest, CursorStaysInsideTheRowsRecordings)
{
    timeline->AddSegment(0, 1, At(10, 5), At(10, 10), 0);
    timeline->AddSegment(0, 1, At(10, 20), At(10, 30), 0);
    // This recording of row 1 covers almost the whole hour. The selected row is 0, so it must not
    // widen the range that the cursor is held to.
    timeline->AddSegment(1, 1, At(10, 0), At(10, 59), 0);
    Place(5, At(10, 7));
    struct Case {
        int64_t t;
        int32_t page;
        int64_t cursor;
    };
    // Only the outer ends of the row's recordings in the window count, 10:05 and 10:30. A time in
    // the gap between the two recordings lies inside them and stays.
    const Case cases[] = {
        {At(10, 2), 0, At(10, 5)},    // before the first recording
        {At(10, 45), 0, At(10, 30)},  // after the last
        {At(10, 15), 0, At(10, 15)},  // between two: left alone
        {At(10, 50), 1, At(10, 50)},  // a paging call does not clamp
    };
    for (const Case& c : cases) {
        timeline->SetCurrentTime(c.t, c.page);
        EXPECT_EQ(timeline->Cursor(), c.cursor) << c.t - At(10, 0) << " s past 10:00";
    }
    // Recordings wholly outside the window leave the cursor where it was put.
    timeline->AddSegment(0, 1, At(15, 0), At(16, 0), 0);
    // The window is now 12:00 to 13:00, with row 0's recordings at 10:05, 10:20 and 15:00 all
    // outside it, so there is nothing to hold the cursor to.
    Place(5, At(12, 0));
    timeline->SetCurrentTime(At(12, 10), 0);
    EXPECT_EQ(timeline->Cursor(), At(12, 10));
}

TEST_F(TimelineTest, CursorOutsideAPagingWindowPagesOnce)
{
    Place(5, At(10, 30));
    m_clock.Advance(1000);
    timeline->SetCurrentTime(At(11, 15), 1);
    EXPECT_EQ(timeline->WindowBegin(), At(11, 0));
    m_clock.Advance(1000);
    // From 11:00 the time 08:15 is three pages away, yet one call turns a single page. A caller
    // that needs the window to follow a far jump has to go through level 0, as Place does.
    timeline->SetCurrentTime(At(8, 15), 1);
    EXPECT_EQ(timeline->WindowBegin(), At(10, 0)) << "one page back, not to 08:00";
}

TEST_F(TimelineTest, FirstSegmentOfARowMovesToItsDayAtLevelZero)
{
    Place(7, At(10, 47));
    const int64_t begin = At(18, 0, 0, 20);
    timeline->AddSegment(3, 1, begin, begin + 600, 0);
    // The first segment has to be visible wherever it lies, so the zoom drops from 7 to the whole
    // day and the window moves from the 14th to the 20th.
    EXPECT_EQ(timeline->GetZoom(), 0);
    EXPECT_EQ(timeline->WindowBegin(), At(0, 0, 0, 20));
    EXPECT_EQ(timeline->WindowEnd(), At(0, 0, 0, 21));
    timeline->AddSegment(3, 1, At(1, 0), At(2, 0), 0);
    EXPECT_EQ(timeline->WindowBegin(), At(0, 0, 0, 20)) << "only the row's first moves it";
    EXPECT_TRUE(timeline->HasSegments());
}

TEST_F(TimelineTest, RefusedRowsLevelsAndRanges)
{
    // Rows run from 0 to 127, so 128 is the first one refused. A refused row shows no message: the
    // two boxes counted further down come from the reversed ranges alone.
    for (const int row : {-1, 128, 200, INT_MAX}) {
        timeline->AddSegment(row, 1, At(10, 0), At(11, 0), 0);
        timeline->SetDstRange(row, At(10, 0), At(11, 0));
    }
    EXPECT_FALSE(timeline->HasSegments());
    EXPECT_TRUE(timeline->ShownSegments(200).empty());
    timeline->AddSegment(127, 1, At(10, 0), At(11, 0), 0);
    EXPECT_EQ(timeline->ShownSegments(127).size(), 1u);

    // An end before its begin is refused with a box, one for the segment and one for the daylight
    // range, and neither leaves anything on row 4.
    timeline->AddSegment(4, 1, At(11, 0), At(10, 0), 0);
    timeline->SetDstRange(4, At(11, 0), At(10, 0));
    EXPECT_TRUE(timeline->ShownSegments(4).empty());
    EXPECT_EQ(dialogs.BoxTexts(), std::vector<std::string>(2, "Timeline: Date input is invalid"));

    // The count is brought into 0 to 128 instead of being refused. With no rows the selection is
    // -1, and once there are rows again it is row 0.
    timeline->SetRowCount(500);
    EXPECT_EQ(timeline->RowCount(), 128);
    timeline->SetRowCount(-3);
    EXPECT_EQ(timeline->RowCount(), 0);
    EXPECT_EQ(timeline->GetSelectedRow(), -1);
    timeline->SetRowCount(17);
    timeline->SelectRow(17);
    timeline->SelectRow(-1);
    EXPECT_EQ(timeline->GetSelectedRow(), 0);

    // Painted, the rows beside the refused ones show only what was accepted:
    // row 127 its one recording, rows 0 and 4 nothing, and none of them a
    // daylight mark.
    const QColor segment(158, 213, 255);
    const QColor band(93, 93, 93);
    const std::pair<int, bool> rows[] = {{127, true}, {0, false}, {4, false}};
    for (const auto& [row, recording] : rows) {
        SCOPED_TRACE(row);
        // The row count is 17 here, but the top row may still be set to 127, which is how the
        // probe gets at the last row that can hold a segment.
        timeline->SetTopRow(row);
        const QImage image = timeline->grab().toImage();
        int blue = 0, red = 0;
        for (int y = timeline->RowTop() + 2; y < timeline->RowTop() + timeline->RowHeight() - 1; ++y)
            for (int x = timeline->TimeLeft(); x < timeline->TimeLeft() + timeline->TimeWidth(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c == segment;
                // The margin of 60 catches a daylight mark over either ground: blended over the
                // band it gives about 175 red to 45 green, over a segment 207 to 104. Neither
                // ground passes on its own.
                red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        EXPECT_EQ(red, 0);
        EXPECT_EQ(blue > 0, recording) << blue;
        const int y = timeline->RowTop() + 5;
        // With no left margin the x within the time area is also the x in the image. 10:40 is
        // 38400 seconds, at 120 a pixel x 320, inside the recording; 11:20 gives 340, beyond its
        // end at 330.
        auto x = [&](int64_t t) { return int((t - At(0, 0)) * timeline->TimeWidth() / 86400); };
        EXPECT_EQ(image.pixelColor(x(At(10, 40)), y).name(), (recording ? segment : band).name());
        EXPECT_EQ(image.pixelColor(x(At(11, 20)), y).name(), band.name());
    }
}

TEST_F(TimelineTest, SegmentsOfTypesOutsideTheMaskAreKeptButNotShown)
{
    timeline->AddSegment(2, 256, At(10, 0), At(11, 0), 0);
    EXPECT_TRUE(timeline->ShownSegments(2).empty());
    // HasSegments goes by the types that are shown, so a time line holding nothing but hidden
    // types answers like an empty one.
    EXPECT_FALSE(timeline->HasSegments());
}

TEST_F(TimelineTest, UpdateRowRangesSortsByBeginAndKeepsOverlaps)
{
    timeline->AddSegment(0, 1, At(12, 0), At(13, 0), 0);
    // This span reaches over both others, and 11:00 to 11:10 lies wholly inside it. Three spans
    // have to come back, so nothing is merged, and the 1 shows that the extra value travels with
    // its span through the sort.
    timeline->AddSegment(0, 1, At(10, 0), At(12, 30), 1);
    timeline->AddSegment(0, 1, At(11, 0), At(11, 10), 0);
    timeline->UpdateRowRanges();
    const auto& shown = timeline->ShownSegments(0);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].begin, At(10, 0));
    EXPECT_EQ(shown[0].end, At(12, 30));
    EXPECT_EQ(shown[0].extra, 1);
    EXPECT_EQ(shown[1].begin, At(11, 0));
    EXPECT_EQ(shown[2].begin, At(12, 0));
}

TEST_F(TimelineTest, NarrowClientAnswersTheWindowStart)
{
    timeline->AddSegment(0, 1, At(11, 0), At(13, 0), 0);
    timeline->UpdateRowRanges();
    // A margin of 122 in a width of 100 leaves less than nothing, and the time width is held at 0.
    // Turning an x into a time would divide by it, so every x answers the window's start.
    timeline->SetLeftMargin(122);
    timeline->resize(100, 40);
    EXPECT_EQ(timeline->TimeWidth(), 0);
    EXPECT_EQ(timeline->TimeAtX(50), timeline->WindowBegin());
    EXPECT_EQ(timeline->TimeAtX(500), timeline->WindowBegin());
    // Without a time area there is no recording, cursor or cursor text to
    // show: grey ground, band and frame, and the end of the ruler's last
    // label in black; nothing coloured, nothing lighter than the ground.
    const QImage image = timeline->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int coloured = 0, light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
            light += qGreen(p) > 118;
        }
    EXPECT_EQ(coloured, 0) << "a recording drawn";
    EXPECT_EQ(light, 0) << "the cursor or its text drawn";
    EXPECT_EQ(QColor(image.pixel(50, 20)), QColor(93, 93, 93)) << "the rows' band";
}

TEST_F(TimelineTest, CursorXOfAWideTimeLineDoesNotOverflow)
{
    // 86399 s x 30000 pixels is beyond 32 bits.
    timeline->resize(30001, 40);
    // The product is 2,591,970,000, above the 2,147,483,647 of a signed 32-bit number. The
    // expected x is 29999, and back from there the time is 86397 seconds after midnight, as one
    // pixel stands for 2.88 seconds.
    timeline->SetCurrentTime(At(23, 59, 59), 1);
    EXPECT_EQ(timeline->CursorX(), int(int64_t(86399) * 30000 / 86400));
    EXPECT_EQ(timeline->TimeAtX(29999), At(0, 0) + int64_t(29999) * 86400 / 30000);
}

TEST_F(TimelineTest, RulerAtLevelZeroLabelsEveryTwoHours)
{
    // The labels are recorded while painting, so a grab has to come before PaintedLabels is read.
    timeline->grab();
    QStringList texts;
    for (const CTimeline::RulerLabel& label : timeline->PaintedLabels())
        texts << label.text;
    EXPECT_EQ(texts, QStringList({"00:00", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00",
                                  "14:00", "16:00", "18:00", "20:00", "22:00", "24:00"}));
    const auto& labels = timeline->PaintedLabels();
    EXPECT_EQ(labels.front().box, QRect(0, 1, 30, 30)) << "the first starts at its x";
    EXPECT_EQ(labels.back().box, QRect(690, 1, 30, 30)) << "the last ends at its x";
    // Noon lies at x 360 and its box runs 30 pixels to either side. The two end labels get half a
    // box each, turned inwards, so that they are not cut off at the edges.
    EXPECT_EQ(labels[6].box, QRect(330, 1, 60, 30)) << "noon, centred";
}

TEST_F(TimelineTest, RulerLabelsShowSecondsWhereTheyAreNotZero)
{
    Place(11, At(10, 47, 30));
    timeline->grab();
    QStringList texts;
    for (const CTimeline::RulerLabel& label : timeline->PaintedLabels())
        texts << label.text;
    // front and back may not be called on an empty list, so this has to end the test.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), "10:47");
    // Ticks every 2 s, labels every 5 s: labels fall on the ticks of 10 s.
    EXPECT_TRUE(texts.contains("10:47:10"));
    EXPECT_FALSE(texts.contains("10:47:05"));
    EXPECT_EQ(texts.back(), "10:48");
}

TEST_F(TimelineTest, DaylightMarkIsRedBlendedOverTheRow)
{
    timeline->AddSegment(0, 1, At(10, 0), At(10, 20), 0);
    timeline->SetDstRange(0, At(10, 0), At(11, 0));
    timeline->SetCurrentTime(At(12, 0, 1), 1);
    const QImage image = timeline->grab().toImage();
    struct Probe {
        const char* over;
        int64_t t;
        QColor background;
    };
    const Probe probes[] = {
        {"the row", At(10, 40), QColor(93, 93, 93)},
        {"a segment", At(10, 10), QColor(158, 213, 255)},
    };
    const int y = timeline->RowTop() + 2 + 4;
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.over);
        const int x = int((p.t - At(0, 0)) * timeline->TimeWidth() / 86400);
        const QColor seen = image.pixelColor(x, y);
        // The mark covers with 130 parts of 255 and lets 125 through. Red over the band is (255 *
        // 130 + 93 * 125) / 255 = 175, green and blue 45; the tolerance of 2 leaves room for the
        // painter's rounding.
        auto blend = [](int over, int under) { return (over * 130 + under * 125) / 255; };
        EXPECT_NEAR(seen.red(), blend(255, p.background.red()), 2);
        EXPECT_NEAR(seen.green(), blend(0, p.background.green()), 2);
        EXPECT_NEAR(seen.blue(), blend(0, p.background.blue()), 2);
    }
    // Outside the mark the segment keeps its own blue.
    const int x = int((At(9, 50) - At(0, 0)) * timeline->TimeWidth() / 86400);
    // This is the row's second segment, so the window stays on the whole day and x 295 still means
    // 09:50.
    timeline->AddSegment(0, 1, At(9, 40), At(9, 59), 0);
    EXPECT_EQ(timeline->grab().toImage().pixelColor(x, y), QColor(158, 213, 255));
}

TEST_F(TimelineTest, CursorTextCarriesTheSpeed)
{
    timeline->SetCurrentTime(At(9, 5, 7), 1);
    // With no speed set, the x and its number are left out altogether.
    EXPECT_EQ(timeline->CursorText(), QString::fromUtf8("\u25BA 2026-03-14 09:05:07"));
    timeline->SetSpeedText("1/4");
    EXPECT_EQ(timeline->CursorText(), QString::fromUtf8("\u25BA x1/4 2026-03-14 09:05:07"));
}

// What the viewer controller tells a shown time line reaches the screen,
// each call on its own: spans, marks, the cursor and its text, rows, zoom.
TEST_F(TimelineTest, EveryCallOfTheControllerIsDrawn)
{
    // Qt paints only windows that are exposed, and a first paint still outstanding could pass for
    // the drawing of a change.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    // All calls act on one time line, so their order counts: the further span needs the first
    // before it, and the rows are taken away last because nothing could be drawn on them
    // afterwards.
    ExpectEachChangeDrawn<CTimeline>(
        *timeline,
        {
            {"a row's first span", [](CTimeline& t) { t.AddSegment(0, 1, At(10, 0), At(10, 20), 0); }},
            {"a further span", [](CTimeline& t) { t.AddSegment(0, 1, At(14, 0), At(15, 0), 0); }},
            {"a daylight-saving mark", [](CTimeline& t) { t.SetDstRange(0, At(16, 0), At(17, 0)); }},
            {"the cursor", [](CTimeline& t) { t.SetCurrentTime(At(14, 30), 1); }},
            {"the speed", [](CTimeline& t) { t.SetSpeedText("1/4"); }},
            {"the zoom", [](CTimeline& t) { t.SetZoom(3); }},
            {"the top row", [](CTimeline& t) { t.SetTopRow(1); }},
            {"the rows", [](CTimeline& t) { t.SetRowCount(0); }},
        });
}

TEST_F(TimelineTest, VerticalScrollKeepsTheTopRowInRange)
{
    // Three whole rows: 14 above, 15 below.
    timeline->resize(721, 14 + 3 * 12 + 15);
    ASSERT_EQ(timeline->VisibleRows(), 3);
    struct Step {
        int code, position, top;
    };
    // With 17 rows and 3 visible, the top row can reach 14. A thumb position of 99 is cut to that,
    // while -1 is ignored and does not go to 0. Code 4 changes nothing either, which shows because
    // its position 2 would have been a valid row.
    const Step steps[] = {
        {CTimeline::SB_LINEUP, 0, 0},     {CTimeline::SB_PAGEDOWN, 0, 3},
        {CTimeline::SB_LINEDOWN, 0, 4},   {CTimeline::SB_THUMBTRACK, 99, 14},
        {CTimeline::SB_LINEDOWN, 0, 14},  {CTimeline::SB_PAGEUP, 0, 11},
        {CTimeline::SB_TOP, 0, 0},        {CTimeline::SB_BOTTOM, 0, 14},
        {4 /* thumb position */, 2, 14},  {CTimeline::SB_THUMBTRACK, -1, 14},
    };
    for (const Step& s : steps) {
        timeline->OnVScroll(s.code, s.position);
        EXPECT_EQ(timeline->TopRow(), s.top) << "code " << s.code;
    }
}

TEST_F(TimelineTest, PostedCommandsPageAndSelectRows)
{
    Place(5, At(10, 30));
    m_clock.Advance(1000);
    // The message waits in the queue, so the window turns only when the posted events are sent.
    PostWindowMessage(timeline, WM_COMMAND, CTimeline::kCommandPageNext, 0);
    QCoreApplication::sendPostedEvents(timeline);
    EXPECT_EQ(timeline->WindowBegin(), At(11, 0));
    timeline->OnCommand(CTimeline::kCommandFirstRow + 5);
    EXPECT_EQ(timeline->GetSelectedRow(), 5);
    timeline->OnCommand(CTimeline::kCommandFirstRow + 20);
    EXPECT_EQ(timeline->GetSelectedRow(), 5) << "row 20 is beyond the 17 rows";
}

// ---- Inside the bar: the drag seeks through the bar's Seek ----

class TimelineInBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.resize(1000, 68);
        bar.show();
        bar.Timeline().SetRowCount(17);
        bar.Timeline().SetCurrentTime(At(12, 0), 1);
    }
    // The bar keeps using the viewer it is given, so the viewer is declared first and destroyed
    // last.
    CFakePlaybackViewer viewer;
    CPlaybackDlg bar{viewer};
};

TEST_F(TimelineInBarTest, DragEndingOutsideSeeksToTheLastPlaceInside)
{
    CTimeline& timeline = bar.Timeline();
    ASSERT_EQ(timeline.TimeWidth(), 720);
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(timeline.IsDragging());
    QTest::mouseMove(&timeline, QPoint(200, 20));
    // Places outside the time area are passed over, not cut to its edge. The drag keeps x 200,
    // which is 200 * 120 = 24000 seconds or 06:40, and the release outside sends that as the only
    // seek.
    QTest::mouseMove(&timeline, QPoint(760, 20));
    QTest::mouseMove(&timeline, QPoint(-40, 20));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(760, 20));
    EXPECT_FALSE(timeline.IsDragging());
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"SeekWithDst:" +
                                                      std::to_string(At(0, 0) + 200 * 120) + ",0"});
    // The saved time is where the cursor stood before the drag.
    EXPECT_EQ(timeline.SavedTime(), At(12, 0));
}

TEST_F(TimelineInBarTest, DragOnTheRulerKeepsTheRowAndCursorTimesWaitForTheDrag)
{
    CTimeline& timeline = bar.Timeline();
    timeline.SelectRow(3);
    // y 5 lies on the ruler, above the rows. x 360 is 43200 seconds, noon, where the cursor
    // already stands, and the release still sends a seek for it.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(360, 5));
    EXPECT_TRUE(timeline.IsDragging());
    timeline.SetCurrentTime(At(15, 0), 1);
    EXPECT_EQ(timeline.Cursor(), At(12, 0)) << "ignored while dragging";
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(360, 5));
    EXPECT_EQ(timeline.GetSelectedRow(), 3);
    EXPECT_EQ(viewer.Take(), std::vector<std::string>{"SeekWithDst:" + std::to_string(At(12, 0)) + ",0"});

    // Below the rows: no drag, no seek.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(360, 35));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(360, 35));
    EXPECT_TRUE(viewer.Take().empty());
}

}  // namespace

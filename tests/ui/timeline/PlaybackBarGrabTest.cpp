// Grabs of the playback bar and of a taller time line (segments on several
// rows, a daylight-saving mark, the cursor with its speed text), kept as PNGs
// in the artefact folder for a person to look at; the bar's grabs are also
// probed for the recordings, the mark, the cursor and its text.
#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <vector>

#include "FakePlaybackViewer.h"
#include "backup/TimeZone.h"
#include "support/CFakeDialogs.h"
#include "ui/timeline/CPlaybackDlg.h"

namespace {

int64_t At(int hour, int minute)
{
    return CalendarToSeconds(0, minute, hour, 25, 9, 126);
}

QImage Keep(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folder);
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    return image;
}

const QColor kRowBand(93, 93, 93);
const QColor kSegment(158, 213, 255);

// The daylight-saving mark: red at alpha 130 over what lies below.
QColor UnderTheMark(const QColor& below)
{
    auto blend = [](int over, int under) { return (over * 130 + under * 125) / 255; };
    return QColor(blend(255, below.red()), blend(0, below.green()), blend(0, below.blue()));
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// Where the time line in the bar paints second t of a visible row (the top
// one by default): inside the row, above the short ticks.
QPoint RowPoint(QWidget& bar, const CTimeline& timeline, int64_t t, int row = 0)
{
    const int64_t span = timeline.WindowEnd() - timeline.WindowBegin();
    const int x = timeline.TimeLeft() + int((t - timeline.WindowBegin()) * timeline.TimeWidth() / span);
    return timeline.mapTo(&bar, QPoint(x, timeline.RowTop() + row * timeline.RowHeight() + 5));
}

struct Probe {
    int hour, minute;
    QColor colour;
};

void ExpectRow(QWidget& bar, const CTimeline& timeline, const QImage& image,
               const std::vector<Probe>& probes)
{
    for (const Probe& p : probes) {
        const QPoint at = RowPoint(bar, timeline, At(p.hour, p.minute));
        const QColor seen = image.pixelColor(at);
        EXPECT_TRUE(Near(seen, p.colour))
            << p.hour << ":" << p.minute << " at " << at.x() << "," << at.y() << " is "
            << seen.name().toStdString() << ", not " << p.colour.name().toStdString();
    }
}

// The cursor's text, light grey outlined in black on the darker bar: light
// pixels right of the cursor below the row, none left of it.
void ExpectCursorTextRightOf(QWidget& bar, const CTimeline& timeline, const QImage& image)
{
    const QPoint cursor = timeline.mapTo(&bar, QPoint(timeline.CursorX(), 0));
    const int top = timeline.mapTo(&bar, QPoint(0, timeline.RowTop() + timeline.RowHeight())).y();
    const int bottom = timeline.mapTo(&bar, QPoint(0, timeline.height() - 1)).y();
    int right = 0, left = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = timeline.mapTo(&bar, QPoint(0, 0)).x();
             x < timeline.mapTo(&bar, QPoint(timeline.width(), 0)).x(); ++x)
            if (const QColor c = image.pixelColor(x, y);
                c.red() >= 170 && c.green() >= 170 && c.blue() >= 170)
                ++(x > cursor.x() + 10 ? right : left);
    EXPECT_GT(right, 60) << "the cursor text";
    EXPECT_EQ(left, 0);
}

// Start and end (hour, minute) of each recording; row r holds the last 5 - r
// of them, each r half-hours later; row 0 also 20:00-23:30.
const int kSpans[5][4] = {{0, 10, 1, 40}, {2, 0, 6, 30}, {7, 0, 9, 0}, {10, 15, 11, 0}, {12, 0, 18, 0}};

bool Recorded(int row, int64_t t)
{
    if (row == 0 && t >= At(20, 0) && t < At(23, 30))
        return true;
    for (int i = row; i < 5; ++i) {
        const int* s = kSpans[i];
        if (t >= At(s[0], s[1]) + row * 1800 && t < At(s[2], s[3]) + row * 1800)
            return true;
    }
    return false;
}

// Recordings on rows 0-4 around the repeated hour 02:00-03:00 of that day.
void Fill(CTimeline& timeline)
{
    timeline.SetRowCount(17);
    for (int row = 0; row < 5; ++row)
        for (int i = row; i < 5; ++i) {
            const int* s = kSpans[i];
            timeline.AddSegment(row, 1, At(s[0], s[1]) + row * 1800, At(s[2], s[3]) + row * 1800,
                                0);
        }
    timeline.AddSegment(0, 1, At(20, 0), At(23, 30), 0);
    for (int row = 0; row < 17; ++row)
        timeline.SetDstRange(row, At(2, 0), At(3, 0));
    timeline.UpdateRowRanges();
    timeline.SetSpeedText("2");
    timeline.SetCurrentTime(At(14, 27), 0);
}

class PlaybackBarGrab : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(dialogs.boxes.empty()) << testing::PrintToString(dialogs.BoxTexts());
        EXPECT_TRUE(dialogs.messages.empty());
    }
    CFakeDialogs dialogs;
};

TEST_F(PlaybackBarGrab, BarWithTheTimeLine)
{
    CFakePlaybackViewer viewer;
    CPlaybackDlg bar(viewer);
    bar.SetDialogs(&dialogs);
    bar.resize(1100, 68);
    bar.show();
    Fill(bar.Timeline());
    bar.SetPlayButtons(0);
    const CTimeline& timeline = bar.Timeline();
    ASSERT_EQ(timeline.WindowBegin(), At(0, 0));
    ASSERT_EQ(timeline.WindowEnd(), At(0, 0) + 86400);
    const QImage day = Keep(bar, "playback_bar");
    // The top row's recordings, blue on the row's band; the repeated hour red
    // over the recording it falls in.
    ExpectRow(bar, timeline, day,
              {{0, 15, kSegment},   {1, 15, kSegment},  {1, 50, kRowBand},  {2, 15, UnderTheMark(kSegment)},
               {2, 45, UnderTheMark(kSegment)},         {3, 15, kSegment},  {6, 15, kSegment},
               {6, 45, kRowBand},   {8, 15, kSegment},  {9, 45, kRowBand},  {10, 45, kSegment},
               {11, 45, kRowBand},  {13, 15, kSegment}, {17, 45, kSegment}, {18, 45, kRowBand},
               {21, 15, kSegment},  {23, 45, kRowBand}});
    // The cursor at 14:27 in the recording of 12:00-18:00: its line breaks the blue.
    const QPoint cursor = RowPoint(bar, timeline, At(14, 27));
    EXPECT_FALSE(Near(day.pixelColor(cursor), kSegment));
    EXPECT_TRUE(Near(day.pixelColor(cursor + QPoint(5, 0)), kSegment));
    ExpectCursorTextRightOf(bar, timeline, day);

    bar.Timeline().SetZoom(4);
    ASSERT_EQ(timeline.WindowBegin(), At(14, 0));
    ASSERT_EQ(timeline.WindowEnd(), At(16, 0));
    const QImage twoHours = Keep(bar, "playback_bar_level4");
    // Two hours inside one recording: blue from edge to edge, no mark.
    std::vector<Probe> inside;
    for (int minute = 2; minute < 120; minute += 5)
        if (minute != 27)
            inside.push_back({14 + minute / 60, minute % 60, kSegment});
    ExpectRow(bar, timeline, twoHours, inside);
    EXPECT_FALSE(Near(twoHours.pixelColor(RowPoint(bar, timeline, At(14, 27))), kSegment)) << "the cursor";
    ExpectCursorTextRightOf(bar, timeline, twoHours);
}

TEST_F(PlaybackBarGrab, TimeLineWithSeveralRows)
{
    QWidget parent;
    parent.resize(900, 120);
    CTimeline timeline(24, 8, &parent);
    timeline.SetDialogs(&dialogs);
    timeline.SetLeftMargin(0);
    timeline.setGeometry(0, 0, 900, 14 + 6 * 12 + 15);
    parent.show();
    Fill(timeline);
    EXPECT_EQ(timeline.VisibleRows(), 6);
    const QImage image = Keep(timeline, "timeline_rows");
    // Every visible row: its own recordings blue on the band (the sixth has
    // none), the repeated hour red over both.
    for (int row = 0; row < 6; ++row)
        for (int hour = 0; hour < 24; ++hour)
            for (int minute : {20, 50}) {
                if ((hour == 14 && minute == 20) || (row == 1 && hour >= 14 && hour < 19))
                    continue;  // beside the cursor, under its text
                const int64_t t = At(hour, minute);
                const QColor want = hour == 2 ? UnderTheMark(Recorded(row, t) ? kSegment : kRowBand)
                                              : (Recorded(row, t) ? kSegment : kRowBand);
                const QPoint at = RowPoint(parent, timeline, t, row);
                const QColor seen = image.pixelColor(at);
                EXPECT_TRUE(Near(seen, want)) << "row " << row << " " << hour << ":" << minute << " is "
                                              << seen.name().toStdString() << ", not "
                                              << want.name().toStdString();
            }
}

}  // namespace

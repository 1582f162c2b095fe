// Grabs of the playback bar and of a taller time line (segments on several
// rows, a daylight-saving mark, the cursor with its speed text), kept as PNGs
// in the artefact folder for a person to look at.
#include <gtest/gtest.h>

#include <QDir>

#include "FakePlaybackViewer.h"
#include "backup/TimeZone.h"
#include "ui/CMessageBox.h"
#include "ui/CPlaybackDlg.h"

namespace {

int64_t At(int hour, int minute)
{
    return CalendarToSeconds(0, minute, hour, 25, 9, 126);
}

void Keep(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folder);
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Recordings on rows 0-4 around the repeated hour 02:00-03:00 of that day.
void Fill(CTimeline& timeline)
{
    timeline.SetRowCount(17);
    // Start and end (hour, minute) of each recording; row r draws the last
    // 5 - r of them, each r half-hours later.
    const int spans[][4] = {{0, 10, 1, 40}, {2, 0, 6, 30}, {7, 0, 9, 0}, {10, 15, 11, 0},
                            {12, 0, 18, 0}};
    for (int row = 0; row < 5; ++row)
        for (int i = row; i < 5; ++i) {
            const int* s = spans[i];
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
    void SetUp() override
    {
        CMessageBox::SetSink([this](const QString& text, const QString&) { boxes << text; });
    }
    void TearDown() override
    {
        CMessageBox::SetSink({});
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
    }
    QStringList boxes;
};

TEST_F(PlaybackBarGrab, BarWithTheTimeLine)
{
    CFakePlaybackViewer viewer;
    CPlaybackDlg bar(viewer);
    bar.resize(1100, 68);
    bar.show();
    Fill(bar.Timeline());
    bar.SetPlayButtons(0);
    Keep(bar, "playback_bar");
    bar.Timeline().SetZoom(4);
    Keep(bar, "playback_bar_level4");
}

TEST_F(PlaybackBarGrab, TimeLineWithSeveralRows)
{
    QWidget parent;
    parent.resize(900, 120);
    CTimeline timeline(24, 8, &parent);
    timeline.SetLeftMargin(0);
    timeline.setGeometry(0, 0, 900, 14 + 6 * 12 + 15);
    parent.show();
    Fill(timeline);
    EXPECT_EQ(timeline.VisibleRows(), 6);
    Keep(timeline, "timeline_rows");
}

}  // namespace

// The playback bar and its time line with the real viewer controller (play
// control turned by hand, the media engine a fake) on a set written by the
// test writer: loading fills the time line, the buttons drive the
// controller, its notices and Stop come back to the bar, and a drag seeks.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <thread>

#include "../../playback/ViewerTestBase.h"
#include "backup/TimeZone.h"
#include "ui/timeline/CPlaybackDlg.h"

namespace {

class PlaybackBarViewerTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        bar = std::make_unique<CPlaybackDlg>(*m_core);
        // The program's one runner: the controller's and the bar's boxes meet.
        bar->SetDialogs(&m_ui->dialogs);
        bar->resize(1000, 68);
        bar->show();
    }
    void TearDown() override
    {
        // The controller may still talk to the bar while it closes.
        m_core.reset();
        bar.reset();
        ViewerTest::TearDown();
    }
    int32_t LoadWithBar(const std::vector<std::string>& paths)
    {
        return m_core->LoadSet(&m_ui->main, &m_ui->cameras, &m_ui->tiles, bar.get(), paths,
                               m_folder.Path());
    }
    void Click(int id) { QTest::mouseClick(bar->Button(id), Qt::LeftButton); }

    std::unique_ptr<CPlaybackDlg> bar;
};

TEST_F(PlaybackBarViewerTest, LoadingFillsTheTimeLineAndButtonsDriveTheController)
{
    ChannelSpec spec;
    spec.seconds = 4;
    ASSERT_EQ(LoadWithBar(WriteAll({spec})), 1);
    CTimeline& timeline = bar->Timeline();
    const int32_t row = m_core->GetFileSet().GetGroup(0)->GetId();
    ASSERT_GE(row, 0);
    EXPECT_EQ(timeline.RowCount(), 17);
    ASSERT_EQ(timeline.ShownSegments(row).size(), 1u);
    EXPECT_EQ(timeline.ShownSegments(row)[0].begin, int64_t(spec.start));
    EXPECT_EQ(timeline.Cursor(), int64_t(spec.start));
    EXPECT_EQ(timeline.GetSelectedRow(), row);
    EXPECT_EQ(timeline.TopRow(), row);

    Click(CPlaybackDlg::kPlayPause);
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_PLAY);
    EXPECT_TRUE(bar->IsFast());
    Click(CPlaybackDlg::kForward);
    EXPECT_EQ(m_core->GetSpeed(), 2);
    EXPECT_EQ(timeline.SpeedText(), "2");

    // The end of the data, as a worker reports it.
    std::thread worker([this] { m_core->RequestPause(); });
    worker.join();
    QCoreApplication::sendPostedEvents(bar.get());
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_PAUSE);
    EXPECT_FALSE(bar->IsFast());

    Click(CPlaybackDlg::kForward);
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_SLOW_PLAY);
    EXPECT_EQ(timeline.SpeedText(), "1/2");
    Click(CPlaybackDlg::kStop);
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_STOP);
    EXPECT_FALSE(bar->IsSlow());
    EXPECT_TRUE(bar->Button(CPlaybackDlg::kStepForward)->isEnabled()) << "Stop reset the buttons";
    EXPECT_TRUE(m_ui->dialogs.boxes.empty());
}

TEST_F(PlaybackBarViewerTest, DragOnTheTimeLineSeeksThePlayControl)
{
    ChannelSpec spec;
    spec.seconds = 6;
    ASSERT_EQ(LoadWithBar(WriteAll({spec})), 1);
    CTimeline& timeline = bar->Timeline();
    timeline.SetZoom(11);  // a minute over 720 pixels: 12 pixels a second
    const int x = timeline.CursorX() + 3 * 12;
    const int y = timeline.RowTop() + 5;
    LastSeekSecond();
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(timeline.Cursor(), int64_t(spec.start) + 3);
    EXPECT_EQ(LastSeekSecond(), int64_t(spec.start) + 3);
}

// Groups named up to group064 in the list file: their rows exist on the
// time line, selecting their tiles selects them, and a tile without a
// channel selects a row of its own past them, with no recording on it.
TEST_F(PlaybackBarViewerTest, HighChannelIdsHaveTheirRowsAndNoChannelIsNoneOfThem)
{
    ChannelSpec spec;
    spec.seconds = 4;
    WriteListSet({{17, spec}, {40, spec}, {64, spec}});
    ASSERT_EQ(LoadWithBar({}), 1);
    CTimeline& timeline = bar->Timeline();
    EXPECT_EQ(timeline.RowCount(), 65);
    for (int32_t tile : {0, 1, 2}) {
        const int32_t id = m_core->GetTileChannel(tile);
        ASSERT_GE(id, 16) << tile;
        m_core->SelectTile(tile, 1);
        EXPECT_EQ(timeline.GetSelectedRow(), id) << tile;
        EXPECT_EQ(timeline.TopRow(), id) << tile;
        ASSERT_EQ(timeline.ShownSegments(id).size(), 1u) << tile;
        EXPECT_EQ(timeline.ShownSegments(id)[0].begin, int64_t(spec.start)) << tile;
    }
    EXPECT_EQ(m_core->GetTileChannel(3), -1);
    m_core->SelectTile(3, 1);
    EXPECT_EQ(timeline.GetSelectedRow(), 64);
    EXPECT_TRUE(timeline.ShownSegments(64).empty());
}

TEST_F(PlaybackBarViewerTest, WithoutASetTheButtonsOnlyShowTheError)
{
    Click(CPlaybackDlg::kPlayPause);
    Click(CPlaybackDlg::kStepForward);
    EXPECT_EQ(m_ui->dialogs.BoxTexts(),
              std::vector<std::string>(2, "Vantory: ERROR: Failed to Load Kav File!"));
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_STOP);
}

}  // namespace

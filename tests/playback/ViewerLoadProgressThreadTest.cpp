// Loading a set whose file must be scanned: the load runs on a helper thread
// while the user-interface thread (the test's) runs the progress dialog of
// the fake runner. The scan is held at its first step by a gate, so the test
// knows it runs; the manual clock moves only when the test moves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "ScanGate.h"
#include "ViewerTestBase.h"
#include "viewer/CSetLoader.h"

namespace {

// A channel of 5 MB: the scan of its cut copy takes several steps.
ChannelSpec BigChannel()
{
    ChannelSpec spec;
    spec.seconds = 4;
    spec.payloadBytes = 256 * 1024;
    return spec;
}

// Cuts the file's last byte: its tail no longer describes it, so it is scanned.
void Cut(const std::string& path)
{
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

TEST_F(ViewerTest, ACutFileIsScannedWhileTheWindowAnswersAndCancelLeavesOnlyItOut)
{
    ChannelSpec small;
    small.seconds = 3;
    const std::vector<std::string> paths = WriteAll({small, BigChannel(), small});
    Cut(paths[1]);
    CScanGate gate;
    gate.Watch(*m_core);
    int pollsWhileHeld = 0;
    bool cancelled = false;
    m_ui->dialogs.onProgressPoll = [&](const ProgressView& view, const std::function<void()>& cancel) {
        if (gate.Held())
            ++pollsWhileHeld;
        if (!view.visible) {
            m_clock.Advance(50);
        } else if (!cancelled) {
            cancel();
            cancelled = true;
            gate.Release();
        }
    };
    ASSERT_EQ(Load(paths), 1);
    EXPECT_FALSE(gate.TimedOut()) << "the scan was held until the dialog's Cancel";
    EXPECT_FALSE(m_ui->dialogs.progressGaveUp);
    // The user-interface thread went on polling while the loading thread was held.
    EXPECT_GE(pollsWhileHeld, 3);
    EXPECT_EQ(m_ui->dialogs.progressRuns, 1);
    EXPECT_EQ(m_ui->dialogs.progressTitle, "In Progress");
    EXPECT_EQ(m_ui->dialogs.progressThread, std::this_thread::get_id()) << "the dialog runs on the user's thread";
    ASSERT_GE(m_ui->dialogs.shownPolls, 1);
    const ProgressView& shown = m_ui->dialogs.firstShown;
    EXPECT_EQ(shown.text, FileName(paths[1]));
    const CLoadProgress& progress = m_core->GetLoadProgress();
    EXPECT_FALSE(progress.IsScanning());
    // The cancelled scan stopped at the step it was held at.
    EXPECT_EQ(shown.percent, int32_t(progress.GetScanDone() * 100 / progress.GetScanTotal()));
    EXPECT_GT(shown.percent, 0);
    EXPECT_LT(shown.percent, 100);

    // The cut file is left out; the rest is loaded and placed, and plays.
    CKavFileSet& set = m_core->GetFileSet();
    ASSERT_EQ(set.GetGroupCount(), 2);
    EXPECT_EQ(set.GetGroup(0)->GetFile(0)->GetPath(), paths[0]);
    EXPECT_EQ(set.GetGroup(1)->GetFile(0)->GetPath(), paths[2]);
    EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), 2u);
    EXPECT_EQ(m_core->GetPlayControl().GetStreamMap().size(), 2u);
    m_core->Play();
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_PLAY);
    EXPECT_EQ(m_core->GetPlayControl().GetCurrentSecond(), small.start);
}

TEST_F(ViewerTest, TheProgressDialogOpensOnlyOnceAScanHasRunAWhile)
{
    const struct {
        const char* what;
        bool cut;
        uint64_t scanMs;  // how far the clock moves while the scan is held
        int32_t runs;
        bool shown;
    } cases[] = {
        {"intact trailers: no scan, no dialog", false, 0, 0, false},
        {"a scan shorter than the delay", true, CSetLoader::kShowDelayMs - 1, 1, false},
        {"a scan as long as the delay", true, CSetLoader::kShowDelayMs, 1, true},
    };
    for (const auto& c : cases) {
        Restart();
        const std::vector<std::string> paths = WriteAll({BigChannel()});
        if (c.cut)
            Cut(paths[0]);
        CScanGate gate;
        gate.Watch(*m_core);
        uint64_t moved = 0;
        int pollsWhileHeld = 0;
        m_ui->dialogs.onProgressPoll = [&](const ProgressView&, const std::function<void()>&) {
            if (!gate.Held())
                return;
            ++pollsWhileHeld;
            const uint64_t step = std::min<uint64_t>(50, c.scanMs - moved);
            m_clock.Advance(step);
            moved += step;
            // A poll has seen the clock where the case moves it: the scan may end.
            if (step == 0 && pollsWhileHeld >= 3)
                gate.Release();
        };
        ASSERT_EQ(Load(paths), 1) << c.what;
        EXPECT_FALSE(gate.TimedOut()) << c.what;
        EXPECT_EQ(m_ui->dialogs.progressRuns, c.runs) << c.what;
        EXPECT_EQ(m_ui->dialogs.shownPolls > 0, c.shown) << c.what;
        EXPECT_EQ(m_core->GetFileSet().GetGroupCount(), 1) << c.what;
        EXPECT_EQ(m_core->GetFileSet().GetGroup(0)->GetFile(0)->WasScanned(), c.cut) << c.what;
    }
}

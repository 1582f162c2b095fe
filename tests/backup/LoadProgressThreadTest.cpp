// A set loaded on a helper thread while another thread watches its progress
// and cancels the scan it sees running, as a user interface does.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "KavTestFiles.h"
#include "backup/CKavFileSet.h"
#include "backup/CLoadProgress.h"

TEST(LoadProgress, WatchedAndCancelledFromAnotherThread)
{
    CTempFolder folder;
    CKavWriter w(3);
    for (int k = 0; k < 200; ++k)
        w.AddVideo(3, 1, 0, 1000 + uint32_t(k), 0, 64, 48, std::vector<uint8_t>(20'000, uint8_t(k)));
    std::vector<uint8_t> cut = w.Build();
    cut.resize(cut.size() - 3);
    const std::vector<std::string> paths = {folder.Write("cut.kav", cut),
                                            folder.Write("whole.kav", w.Build())};
    CLoadProgress progress;
    CKavFileSet set;
    set.SetProgramPath("/nonexistent/none");
    set.SetProgress(&progress);
    auto result = std::async(std::launch::async, [&set, &paths] { return set.Load(paths); });
    bool cancelled = false;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result.wait_for(std::chrono::microseconds(200)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < guard) {
        if (!cancelled && progress.IsScanning() && progress.GetScanDone() > 0) {
            progress.CancelScan(progress.GetScanNumber());
            cancelled = true;
        }
    }
    ASSERT_EQ(result.get(), 1);
    // The cancel may come after the scan has ended; then it reaches nothing.
    const bool cutLoaded = set.GetGroupCount() == 2;
    EXPECT_TRUE(cutLoaded || cancelled);
    EXPECT_EQ(progress.GetFilesOpened(), set.GetGroupCount());
    EXPECT_EQ(set.GetGroup(set.GetGroupCount() - 1)->GetFile(0)->GetPath(), paths[1]);
    EXPECT_FALSE(progress.IsScanning());
}

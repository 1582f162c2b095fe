// The demo set with 64 KiB zeroed in the middle of one channel's file, played
// by the play control on real threads with real decoding: every channel plays
// to the end of the recording; the damaged one passes over the damaged span
// and the others never wait on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "backup/KavTestFiles.h"
#include "PipelineFakes.h"
#include "backup/CKavFileSet.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "tools/demoset/CDemoSetWriter.h"

namespace {

constexpr int kChannels = 4;
constexpr int kDamagedChannel = 2;
// The demo set's recording: 60 seconds from this time.
constexpr uint32_t kStart = 1729990770;
constexpr uint32_t kLast = kStart + 59;

// The last second each tile has shown.
class CLatestDisplay : public CFakeTileDisplay {
public:
    int32_t RenderFrame(const VideoPicture& p) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            uint32_t& latest = latestSecond[p.tile];
            latest = std::max(latest, p.frameTime2);
            ++pictures[p.tile];
        }
        return CFakeTileDisplay::RenderFrame(p);
    }
    bool AllTilesReached(uint32_t second)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int reached = 0;
        for (const auto& [tile, latest] : latestSecond)
            reached += latest >= second ? 1 : 0;
        return reached == kChannels;
    }
    std::map<int32_t, uint32_t> latestSecond;
    std::map<int32_t, int> pictures;
};

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

// Zeros 64 KiB in the middle of the file's frame data.
void Damage(const std::string& path)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    const std::vector<char> zeros(64 * 1024, 0);
    f.seekp(size / 3);
    f.write(zeros.data(), std::streamsize(zeros.size()));
}

// Lets the play go on until done answers true; the bound only keeps a broken
// build from hanging.
bool PlayUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(8);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

TEST(DamagedSetPlayThreadTest, EveryChannelPlaysToTheEndPastTheDamage)
{
    CTempFolder folder;
    ASSERT_TRUE(CDemoSetWriter(folder.Path(), "").Write());
    char name[32];
    std::snprintf(name, sizeof name, "/channel%02d.kav", kDamagedChannel);
    Damage(folder.Path() + name);

    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/vantory");
    ASSERT_EQ(set.Load({}), 1);
    ASSERT_EQ(set.GetGroupCount(), kChannels);

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CLatestDisplay display;
    CViewer viewer;
    viewer.layout = 1;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    bool reachedEnd = false;
    {
        CKavPlayControl control;
        control.Init(&viewer);
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kLast));
        for (int c = 0; c < kChannels; ++c)
            control.Insert(set.GetGroup(c), c, kStart, 1);
        control.Play(kStart, 1, 1, 1);
        reachedEnd = PlayUntil([&] { return display.AllTilesReached(kLast); });
        control.Pause();
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();

    std::lock_guard<std::mutex> lock(display.mutex);
    EXPECT_TRUE(reachedEnd);
    for (const auto& [tile, latest] : display.latestSecond)
        EXPECT_EQ(latest, kLast) << "tile " << tile << " stopped at second " << latest - kStart
                                 << " after " << display.pictures[tile] << " pictures";
}

}  // namespace

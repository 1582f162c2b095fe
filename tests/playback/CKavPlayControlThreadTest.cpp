// The play control on real threads with real decoding and the real timer:
// four H.264 channels play at normal speed into a recording tile window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"

namespace {

constexpr int kChannels = 4;
constexpr uint32_t kStart = 1'700'000'000;
// Frames are 200 ms apart.
constexpr int64_t kFrameInterval = 200;

class CTimedDisplay : public CFakeTileDisplay {
public:
    int32_t RenderFrame(const VideoPicture& p) override
    {
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        {
            std::lock_guard<std::mutex> lock(mutex);
            // First arrival of each second on each tile.
            firstShown[uint32_t(p.frameTime2)].emplace(p.tile, now);
        }
        return CFakeTileDisplay::RenderFrame(p);
    }
    std::map<uint32_t, std::map<int32_t, int64_t>> firstShown;
};

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

TEST(PlayControlThreadTest, FourChannelsPlayInStepOnRealThreads)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CTimedDisplay display;
    CViewer viewer;
    viewer.layout = 1;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        CKavPlayControl control;
        control.Init(&viewer);
        for (int c = 0; c < kChannels; ++c) {
            groups.push_back(MakeGroup(folder,
                                       {.framesPerFile = 50, .gop = 10, .startSecond = kStart,
                                        .width = 160, .height = 120, .encode = true,
                                        .hue = c * 40},
                                       c + 1));
            ASSERT_NE(groups.back(), nullptr);
        }
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + 9));
        for (int c = 0; c < kChannels; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        control.Play(kStart, 1, 1, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // A pause stops the scheduler while it may be inside a turn; playing
        // on afterwards must find it restartable.
        control.Pause();
        EXPECT_EQ(control.GetPlayState(), PLAY_STATE_PAUSED);
        control.Play(control.GetCurrentSecond(), 1, 1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        control.Pause();
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();

    std::lock_guard<std::mutex> lock(display.mutex);
    int complete = 0;
    for (const auto& [second, tiles] : display.firstShown) {
        // The first second's pictures arrive as each channel is inserted.
        if (second == kStart || tiles.size() != size_t(kChannels))
            continue;
        ++complete;
        int64_t first = INT64_MAX, last = INT64_MIN;
        for (const auto& [tile, at] : tiles) {
            first = std::min(first, at);
            last = std::max(last, at);
        }
        EXPECT_LE(last - first, kFrameInterval) << "second " << second - kStart;
    }
    EXPECT_GE(complete, 2);
}

}  // namespace

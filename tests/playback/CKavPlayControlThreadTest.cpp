// The play control on real threads with real decoding and the real timer:
// four H.264 channels play at normal speed into a tile window that records
// the order of arrivals (no timings: a loaded machine must not fail it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "CArrivalDisplay.h"
#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/CKavPlayData.h"
#include "support/WaitFor.h"

namespace {

constexpr int kChannels = 4;
constexpr uint32_t kStart = 1'700'000'000;

// Records the order in which pictures reach the tiles (span: 0 before the
// first play, 1 and 2 during the two plays, -1 between).
class COrderDisplay : public CArrivalDisplay {
public:
    // Every tile has shown a picture of second or later in span.
    bool AllTilesReached(int inSpan, uint32_t second)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::set<int32_t> tiles;
        for (const Arrival& a : arrivals)
            if (a.span == inSpan && a.second >= second)
                tiles.insert(a.tile);
        return tiles.size() == size_t(kChannels);
    }
};

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
    uint32_t GetCurrentTime() const override { return currentTime; }

    std::atomic<uint32_t> currentTime{0};
};

// Lock-step on the tiles, told by order rather than by time: once a second
// has reached some tile, no tile may show a picture two seconds later before
// every tile has shown that second. Paced frames of the next second take
// most of a second of play to come, so a render thread would have to stall
// that long to upset the order; while the load check sheds load, key frames
// of successive seconds go out back to back and their order proves nothing.
void ExpectLockStep(const std::vector<COrderDisplay::Arrival>& all, int span)
{
    std::map<uint32_t, std::map<int32_t, size_t>> first;  // second -> tile -> index
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].span == span)
            first[all[i].second].emplace(all[i].tile, i);
    for (const auto& [second, tiles] : first) {
        // The first second's pictures arrive as each channel is inserted.
        if (second == kStart || tiles.size() != size_t(kChannels))
            continue;
        size_t last = 0;
        for (const auto& [tile, index] : tiles)
            last = std::max(last, index);
        for (size_t i = 0; i < last; ++i) {
            const COrderDisplay::Arrival& a = all[i];
            if (a.span == span && !a.shedding) {
                EXPECT_LT(a.second, second + 2)
                    << "tile " << a.tile << " ran ahead of second " << second - kStart;
            }
        }
    }
}

// Writes the four channels (frames at 5 a second, encoded) and inserts
// channel c + 1 in tile c at the start; the set spans their seconds.
bool InsertChannels(CKavPlayControl& control, const CTempFolder& folder,
                    std::vector<std::unique_ptr<CFileGroup>>& groups, int frames, int gop)
{
    for (int c = 0; c < kChannels; ++c) {
        groups.push_back(MakeGroup(folder,
                                   {.framesPerFile = frames, .gop = gop, .startSecond = kStart,
                                    .width = 160, .height = 120, .encode = true, .hue = c * 40},
                                   c + 1));
        if (!groups.back())
            return false;
    }
    control.SetStartTime(kStart);
    control.SetEndTime(kStart + uint32_t(frames / 5) - 1);
    for (int c = 0; c < kChannels; ++c)
        control.Insert(groups[size_t(c)].get(), c, kStart, 1);
    return true;
}

// Lets the play go on until done answers true.
void PlayUntil(const std::function<bool()>& done)
{
    EXPECT_TRUE(WaitFor(done));
}

// Two channels whose recorder's clock was set back 3 s between their two
// files play both recordings on real threads, in the order they were
// recorded: each tile's pictures follow storage order, from the first
// recording into the second, to the second recording's last second. Which
// pictures are shown is not fixed: on a loaded machine a decoder or a
// renderer that fell behind sheds pictures to keep time (a renderer shows the
// newest of those it was handed late), and that may take all of the repeated
// seconds. So pictures are told apart by their own luma, not by their stamps.
TEST(PlayControlThreadTest, AClockSetBackPlaysBothRecordingsOnRealThreads)
{
    constexpr int kFrames = 25;
    constexpr uint32_t kSetBack = 3;
    // Picture n of a channel (counted over both files) carries this second.
    const auto secondOf = [](int n) {
        return kStart + uint32_t(n / 5) - (n < kFrames ? 0 : kSetBack);
    };
    // The picture of a channel shown with this second and luma, or -1.
    const auto pictureOf = [&](uint32_t second, uint8_t luma) {
        for (int n = 0; n < 2 * kFrames; ++n)
            if (secondOf(n) == second && std::abs(int(luma) - int(FrameLuma(n))) <= 3)
                return n;
        return -1;
    };
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CArrivalDisplay display;
    CViewer viewer;
    viewer.lastCommand = 3;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        CKavPlayControl control;
        control.Init(&viewer);
        for (int32_t c = 0; c < 2; ++c) {
            groups.push_back(MakeGroup(folder,
                                       {.files = 2, .framesPerFile = kFrames, .startSecond = kStart,
                                        .width = 160, .height = 120, .encode = true,
                                        .lumaPerFrame = true, .setBackSeconds = kSetBack},
                                       c + 1));
            ASSERT_TRUE(groups.back());
        }
        const uint32_t last = secondOf(2 * kFrames - 1);
        control.SetStartTime(kStart);
        control.SetEndTime(last);
        for (int32_t c = 0; c < 2; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        control.Play(kStart, 1, 1, 1);
        // Every tile shows the last picture: nothing after it to shed it for.
        const auto reached = [&] {
            std::lock_guard<std::mutex> lock(display.mutex);
            std::set<int32_t> tiles;
            for (const CArrivalDisplay::Arrival& a : display.arrivals)
                if (pictureOf(a.second, a.luma) == 2 * kFrames - 1)
                    tiles.insert(a.tile);
            return tiles.size() == 2;
        };
        EXPECT_TRUE(WaitFor(reached));
        control.Pause();
        control.Uninit();
        std::lock_guard<std::mutex> lock(display.mutex);
        for (int32_t tile = 0; tile < 2; ++tile) {
            std::string shown;
            std::vector<int> pictures;
            for (const CArrivalDisplay::Arrival& a : display.arrivals)
                if (a.tile == tile) {
                    pictures.push_back(pictureOf(a.second, a.luma));
                    shown += " #" + std::to_string(pictures.back()) + "@" +
                             std::to_string(a.second - kStart);
                }
            ASSERT_FALSE(pictures.empty()) << "tile " << tile;
            EXPECT_TRUE(std::find(pictures.begin(), pictures.end(), -1) == pictures.end())
                << "tile " << tile << " showed a picture of neither recording:" << shown;
            // The still shown on insertion may be handed over again.
            EXPECT_TRUE(std::is_sorted(pictures.begin(), pictures.end()))
                << "tile " << tile << " left storage order:" << shown;
            EXPECT_LT(pictures.front(), kFrames) << "tile " << tile << shown;
            EXPECT_EQ(pictures.back(), 2 * kFrames - 1) << "tile " << tile << shown;
        }
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
}

TEST(PlayControlThreadTest, FourChannelsPlayInStepOnRealThreads)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    COrderDisplay display;
    CViewer viewer;
    viewer.layout = 1;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        CKavPlayControl control;
        display.control = &control;
        control.Init(&viewer);
        ASSERT_TRUE(InsertChannels(control, folder, groups, 50, 10));
        display.span = 1;
        control.Play(kStart, 1, 1, 1);
        PlayUntil([&] { return display.AllTilesReached(1, kStart + 2); });
        // A pause stops the scheduler while it may be inside a turn; playing
        // on afterwards must find it restartable.
        control.Pause();
        EXPECT_EQ(control.GetPlayState(), PLAY_STATE_PAUSED);
        display.span = -1;
        control.Play(control.GetCurrentSecond(), 1, 1, 0);
        display.span = 2;
        PlayUntil([&] { return display.AllTilesReached(2, kStart); });
        control.Pause();
        display.span = -1;
        control.Uninit();
        display.control = nullptr;
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();

    // Both plays reached every tile (PlayUntil checked); the first kept step.
    std::lock_guard<std::mutex> lock(display.mutex);
    ExpectLockStep(display.arrivals, 1);
}

// Stepping back and forth turns the direction every time, so each step
// re-positions every channel while its decode thread is running: the
// thread must be stopped before its queues and decoder go.
TEST(PlayControlThreadTest, AlternateStepsWhilePausedRepositionRunningChannelsSafely)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CFakeTileDisplay display;
    CViewer viewer;
    viewer.layout = 1;
    viewer.currentTime = kStart + 2;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        CKavPlayControl control;
        control.Init(&viewer);
        ASSERT_TRUE(InsertChannels(control, folder, groups, 30, 5));
        control.Pause();
        // A step shows what the channel's thread has decoded by then, so on
        // real threads a step may show nothing; what it shows is of the set.
        std::vector<int> shownSteps(kChannels, 0);
        for (int i = 0; i < 60; ++i) {
            control.Step(i % 2 ? 0 : 1);
            for (int c = 0; c < kChannels; ++c) {
                const uint32_t shown = control.GetStreamMap().at(c + 1)->m_lastSentSecond;
                if (shown == 0)
                    continue;
                ++shownSteps[size_t(c)];
                EXPECT_GE(shown, kStart) << "step " << i << " channel " << c + 1;
                EXPECT_LE(shown, kStart + 5) << "step " << i << " channel " << c + 1;
            }
        }
        for (int c = 0; c < kChannels; ++c)
            EXPECT_GT(shownSteps[size_t(c)], 0) << "channel " << c + 1;
        EXPECT_EQ(control.GetPlayState(), PLAY_STATE_PAUSED);
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
    EXPECT_GT(display.RenderedCount(), 0u);
}

// A seek while paused positions every channel side by side and shows each
// channel's picture of the second sought: at a key frame, inside a group of
// pictures (decoded on from its key frame), and clamped to the set's ends;
// the same picture on every channel, whichever thread positioned it.
TEST(PlayControlThreadTest, PausedSeeksShowEveryChannelsPictureOfTheSecond)
{
    constexpr int kSeekChannels = 16;
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CFakeTileDisplay display;
    CViewer viewer;
    viewer.layout = 1;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        CKavPlayControl control;
        control.Init(&viewer);
        // 12 seconds at 5 frames a second, a key frame every 3 seconds.
        for (int c = 0; c < kSeekChannels; ++c) {
            groups.push_back(MakeGroup(folder,
                                       {.framesPerFile = 60, .gop = 15, .startSecond = kStart,
                                        .width = 64, .height = 48, .encode = true, .hue = c * 15},
                                       c + 1));
            ASSERT_TRUE(groups.back());
        }
        control.SetStartTime(kStart);
        control.SetEndTime(kStart + 11);
        for (int c = 0; c < kSeekChannels; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        control.Pause();
        const struct {
            int64_t sought;
            uint32_t shown;
        } cases[] = {
            {3, kStart + 3},     // a key frame
            {4, kStart + 4},     // a second into its group
            {1, kStart + 1},
            {11, kStart + 11},   // the last second
            {0, kStart},         // the first
            {100, kStart + 11},  // beyond the end
            {-10, kStart},       // before the start
            {7, kStart + 7},
            // A key frame a second away stands for the second sought.
            {5, kStart + 6},
            {10, kStart + 9},
        };
        for (const auto& c : cases) {
            control.Seek(uint32_t(int64_t(kStart) + c.sought), 1);
            for (int channel = 1; channel <= kSeekChannels; ++channel) {
                const CKavPlayData* stream = control.GetStreamMap().at(channel);
                EXPECT_EQ(stream->m_lastSentSecond, c.shown)
                    << "seek to " << c.sought << ", channel " << channel;
            }
        }
        EXPECT_EQ(control.GetPlayState(), PLAY_STATE_PAUSED);
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
}

}  // namespace

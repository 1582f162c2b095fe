// The whole channel pipeline on real threads with real decoding: four H.264
// channels are read ahead by the buffer manager, decoded on each channel's
// thread, handed on by this test (standing in for the scheduler) and drawn by
// the render workers into a recording tile window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "media/engine/Vidrune.h"
#include "playback/CBufferManager.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayData.h"
#include "playback/CMediaStream.h"
#include "platform/core/WinTime.h"

namespace {

constexpr int kChannels = 4;
constexpr int kFrames = 30;

TEST(PipelineThreadTest, FourChannelsAreDecodedAndDrawnInTimeOrder)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();
    CFakeTileDisplay display;
    CFakeViewer viewer;
    viewer.layout = 1;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        std::vector<std::unique_ptr<CKavPlayData>> streams;
        CFakePlayControl control;
        for (int c = 0; c < kChannels; ++c) {
            groups.push_back(MakeGroup(folder,
                                       {.framesPerFile = kFrames, .gop = 10, .width = 160,
                                        .height = 120, .encode = true, .hue = c * 40},
                                       c + 1));
            ASSERT_NE(groups.back(), nullptr);
            streams.push_back(std::make_unique<CKavPlayData>(groups.back().get(), &viewer, c + 1));
            streams.back()->GetMediaStream().SetTile(c);
            control.map[c + 1] = streams.back().get();
        }
        CBufferManager manager(&control);
        manager.Pause();
        ASSERT_TRUE(manager.Start());
        manager.Resume();

        // Hand each decoded frame on once the tile's queue is empty, so that
        // every one is drawn; give up after a generous while.
        std::vector<int> sent(kChannels, 0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (display.RenderedCount() < size_t(kChannels * kFrames) &&
               std::chrono::steady_clock::now() < giveUp) {
            for (int c = 0; c < kChannels; ++c) {
                CKavPlayData& s = *streams[size_t(c)];
                if (s.GetMediaStream().GetQueueCount() > 0 || !s.PeekDecoded())
                    continue;
                s.GetMediaStream().PushFrame(s.PopDecoded(), 0);
                ++sent[size_t(c)];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        manager.Stop(INFINITE);
        streams.clear();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term_decoder();
    Vidrune_term();

    std::vector<std::vector<RenderedPicture>> perTile(kChannels);
    for (const RenderedPicture& r : display.rendered) {
        ASSERT_GE(r.tile, 0);
        ASSERT_LT(r.tile, kChannels);
        perTile[size_t(r.tile)].push_back(r);
    }
    for (int c = 0; c < kChannels; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(perTile[size_t(c)].size(), size_t(kFrames));
        for (size_t i = 0; i < perTile[size_t(c)].size(); ++i) {
            const RenderedPicture& r = perTile[size_t(c)][i];
            EXPECT_EQ(r.width, 160);
            EXPECT_EQ(r.height, 120);
            EXPECT_EQ(r.format, kPictureFormatPlanar);
            EXPECT_EQ(r.frameTime2, FrameTime(1'700'000'000 + i / 5)) << i;
        }
    }
}

// With B-frames the decoder gives pictures in presentation order, not in the
// order it was fed: each picture must still reach the tile with its own
// frame's stamp (its luma names the picture), in presentation order.
TEST(PipelineThreadTest, BFramePicturesReachTheTileWithTheirOwnFramesStamps)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();
    CFakeTileDisplay display;
    CFakeViewer viewer;
    CChannelRenderer::SetTileDisplay(&display);
    constexpr uint32_t kStart = 1'700'000'000;
    struct Handed {
        uint32_t second, ms;
    };
    std::vector<Handed> handed;
    {
        CTempFolder folder;
        std::unique_ptr<CFileGroup> group = MakeGroup(
            folder, {.framesPerFile = kFrames, .gop = 10, .startSecond = kStart, .width = 160,
                     .height = 120, .encode = true, .bFrames = 3});
        ASSERT_NE(group, nullptr);
        CKavPlayData stream(group.get(), &viewer, 1);
        stream.GetMediaStream().SetTile(0);
        CFakePlayControl control;
        control.map[1] = &stream;
        CBufferManager manager(&control);
        manager.Pause();
        ASSERT_TRUE(manager.Start());
        manager.Resume();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (display.RenderedCount() < size_t(kFrames) &&
               std::chrono::steady_clock::now() < giveUp) {
            if (stream.GetMediaStream().GetQueueCount() == 0 && stream.PeekDecoded()) {
                std::unique_ptr<CMediaFrame> f = stream.PopDecoded();
                handed.push_back({f->GetInfo().time, f->GetInfo().milliseconds});
                stream.GetMediaStream().PushFrame(std::move(f), 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        manager.Stop(INFINITE);
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term_decoder();
    Vidrune_term();

    // Flat grey pictures come back within a step or two of their luma.
    auto near = [](uint8_t got, int64_t n) { return std::abs(int(got) - int(FrameLuma(n))) <= 3; };
    ASSERT_EQ(handed.size(), size_t(kFrames));
    for (size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].second, kStart + i / 5) << i;
        EXPECT_EQ(handed[i].ms, (i % 5) * 200) << i;
    }
    std::lock_guard<std::mutex> lock(display.mutex);
    ASSERT_EQ(display.rendered.size(), size_t(kFrames));
    for (size_t i = 0; i < display.rendered.size(); ++i) {
        EXPECT_EQ(display.rendered[i].frameTime2, FrameTime(kStart + i / 5)) << i;
        EXPECT_TRUE(near(display.rendered[i].firstByte, int64_t(i)))
            << i << ": luma " << int(display.rendered[i].firstByte);
    }
}

// Stopping and restarting the render worker while frames arrive, then
// destroying it: one thread at a time, joined before the next.
TEST(PipelineThreadTest, TheRenderWorkerRestartsAndStopsCleanly)
{
    CFakeTileDisplay display;
    CFakeViewer viewer;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CMediaStream stream(&viewer);
        stream.SetTile(0);
        for (int round = 0; round < 20; ++round) {
            auto f = MakeFrame(uint8_t(round), 1, 100 + uint32_t(round), 0, 16, 8);
            for (int i = 0; i < 3; ++i)
                f->AttachPlane(i, ByteBuffer(new uint8_t[16 * 8]()), i == 0 ? 16 : 8);
            stream.PushFrame(std::move(f), 0);  // starts the worker when stopped
            if (round % 3 == 0)
                stream.StopRenderer();
        }
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    EXPECT_LE(display.RenderedCount(), 20u);
}

}  // namespace

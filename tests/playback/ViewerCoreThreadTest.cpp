// The viewer controller over the real play control: threads, real decoding
// and the real timer. The test thread is the user-interface thread: it gives
// the commands and reports each shown picture's time as the tile window's
// tick would, while the workers read the controller's values. Progress is
// told by pictures arriving, never by time (a hang guard only).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "PlaybackSets.h"
#include "ViewerFakes.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CViewerCore.h"
#include "support/CTestVideoEncoder.h"

namespace {

constexpr int kChannels = 4;
constexpr int kSeconds = 30;
constexpr uint32_t kStart = 1'700'000'000;

std::vector<std::string> WriteEncodedSet(const CTempFolder& folder)
{
    std::vector<std::string> paths;
    for (int c = 0; c < kChannels; ++c) {
        CTestVideoEncoder encoder;
        if (!encoder.Open(160, 120, 5, 5, c * 40))
            return {};
        CKavWriter writer(3);
        for (int i = 0; i < kSeconds * 5; ++i) {
            EncodedPicture picture;
            if (!encoder.Encode(&picture))
                return {};
            writer.AddVideo(3, picture.key ? 1 : 0, 0, kStart + uint32_t(i / 5),
                            uint32_t(i % 5) * 200, 160, 120, std::move(picture.data));
        }
        paths.push_back(folder.Write("ch" + std::to_string(c) + ".kav", writer.Build()));
    }
    return paths;
}

// Waits in real time; the bound only keeps a broken build from hanging.
bool WaitFor(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class CUserThread {
public:
    CUserThread(CViewerCore& core, ViewerFakes& ui) : m_core(core), m_ui(ui) {}

    // One tick of the tile window: report the last picture's time.
    void Tick()
    {
        RenderedPicture last{};
        {
            std::lock_guard<std::mutex> lock(m_ui.tiles.display.mutex);
            if (m_ui.tiles.display.rendered.empty())
                return;
            last = m_ui.tiles.display.rendered.back();
        }
        m_core.SetCurrentTime(int64_t(last.frameTime1), uint32_t(last.frameTime2), last.tile);
    }

    // Ticks until done answers true; the bound only keeps a broken build from hanging.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // Ticks until n more pictures were drawn.
    bool Pictures(size_t n)
    {
        const size_t target = m_ui.tiles.display.RenderedCount() + n;
        return TickUntil([&] { return m_ui.tiles.display.RenderedCount() >= target; });
    }

private:
    CViewerCore& m_core;
    ViewerFakes& m_ui;
};

TEST(ViewerCoreThreadTest, CommandsWhileThePlayControlReadsTheController)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CTempFolder folder;
    const std::vector<std::string> paths = WriteEncodedSet(folder);
    ASSERT_EQ(paths.size(), size_t(kChannels));
    ViewerFakes ui;
    {
        CViewerCore core;
        core.SetDialogs(&ui.dialogs, &ui.strings);
        core.GetFileSet().SetProgramPath(folder.Path() + "/nothing.exe");
        // The program opens its set before its window has a size.
        ui.tiles.display.SetRect({});
        ASSERT_EQ(core.LoadSet(&ui.main, &ui.cameras, &ui.tiles, &ui.bar, paths, folder.Path()), 1);
        CUserThread user(core, ui);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> lock(ui.tiles.display.mutex);
            return ui.tiles.display.kept.size() == size_t(kChannels);
        }));
        EXPECT_EQ(ui.tiles.display.RenderedCount(), 0u);
        EXPECT_EQ(core.GetCurrentTime(), kStart) << "the load's seek gives the current time";
        ui.tiles.display.SetRect({0, 0, 640, 480});  // the first layout draws the pictures kept
        EXPECT_EQ(ui.tiles.display.RenderedCount(), size_t(kChannels));
        user.Tick();  // the still pictures of the load give the current time
        EXPECT_EQ(core.GetCurrentTime(), kStart);
        core.Play();
        EXPECT_TRUE(user.Pictures(3 * kChannels));
        core.SlowPlay(2);
        EXPECT_TRUE(user.Pictures(kChannels));
        core.ChangeSpeed(4);
        EXPECT_TRUE(user.Pictures(1));
        core.Pause();
        core.SelectTile(1, 1);
        // Well past where play stood; local time is UTC in this set's zone.
        const uint32_t target = kStart + 20;
        core.SeekWithDst(target);
        // The seek's still pictures, waited for without the tile window's
        // tick: Play right after a seek must not need one to start there.
        ASSERT_TRUE(WaitFor([&] { return ui.tiles.display.LastPerTileFrom(target - 1, kChannels); }));
        const size_t afterSeek = ui.tiles.display.RenderedCount();
        core.Play();
        EXPECT_TRUE(user.Pictures(kChannels));
        {
            std::lock_guard<std::mutex> lock(ui.tiles.display.mutex);
            const std::vector<RenderedPicture>& shown = ui.tiles.display.rendered;
            for (size_t i = afterSeek; i < shown.size(); ++i)
                EXPECT_GE(uint32_t(shown[i].frameTime2), target - 1) << "picture " << i << " of tile " << shown[i].tile;
        }
        core.ChangeSpeed(2);
        EXPECT_TRUE(user.Pictures(2));
        core.Pause();
        core.Stop();
        EXPECT_EQ(core.GetLastCommand(), VIEWER_STOP);
        core.CloseAll();
        EXPECT_EQ(ui.tiles.log.Count("DestroyDisplay"), 1u);
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
    EXPECT_TRUE(ui.dialogs.boxes.empty());
    EXPECT_TRUE(ui.dialogs.messages.empty());
    // The workers read the controller's mirrors, never the user interface.
    EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{});
}

}  // namespace

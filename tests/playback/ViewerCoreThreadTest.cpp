// The viewer controller over the real play control: threads, real decoding
// and the real timer. The test thread is the user-interface thread: it gives
// the commands and reports each shown picture's time as the tile window's
// tick would, while the workers read the controller's values. Each command
// is followed until every tile shows where it leads (forward, backward, from
// a seek), and each tile's pictures must come in that command's order.
// Progress is told by pictures arriving, never by time (a hang guard only).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "PlaybackSets.h"
#include "ScanGate.h"
#include "ViewerFakes.h"
#include "support/WaitFor.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "viewer/CViewerCore.h"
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
        m_core.SetCurrentTime(last.frameTime1, last.frameTime2, last.tile);
    }

    // Ticks until done answers true.
    bool TickUntil(const std::function<bool()>& done)
    {
        return WaitFor(done, [this] {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }

    // Ticks until n more pictures were drawn.
    bool Pictures(size_t n)
    {
        const size_t target = m_ui.tiles.display.RenderedCount() + n;
        return TickUntil([&] { return m_ui.tiles.display.RenderedCount() >= target; });
    }

    // Each tile's picture seconds (from the set's start) drawn since picture `from`.
    std::vector<std::vector<int32_t>> TimesSince(size_t from)
    {
        std::vector<std::vector<int32_t>> times(kChannels);
        std::lock_guard<std::mutex> lock(m_ui.tiles.display.mutex);
        const std::vector<RenderedPicture>& rendered = m_ui.tiles.display.rendered;
        for (size_t i = from; i < rendered.size(); ++i)
            if (rendered[i].tile >= 0 && rendered[i].tile < kChannels)
                times[size_t(rendered[i].tile)].push_back(rendered[i].frameTime1 - int32_t(kStart));
        return times;
    }

    // Ticks until every tile drew, since picture `from`, a picture for which
    // reached(second) holds.
    bool EveryTileReaches(size_t from, const std::function<bool(int32_t)>& reached)
    {
        return TickUntil([&] {
            for (const std::vector<int32_t>& tile : TimesSince(from))
                if (std::none_of(tile.begin(), tile.end(), reached))
                    return false;
            return true;
        });
    }

private:
    CViewerCore& m_core;
    ViewerFakes& m_ui;
};

// The pictures each tile drew after a command (counted from when it
// returned) run one way, forward never back and backward never on, and stay
// inside [low, high]. A picture the renderer had taken before the command
// may still come first; it is left out.
void ExpectOrder(const std::vector<std::vector<int32_t>>& times, int direction, int32_t low,
                 int32_t high, const std::string& what)
{
    for (size_t tile = 0; tile < times.size(); ++tile) {
        std::string seen;
        for (int32_t second : times[tile])
            seen += " " + std::to_string(second);
        if (times[tile].empty())
            continue;
        const std::vector<int32_t> t(times[tile].begin() + 1, times[tile].end());
        const bool ordered = direction > 0 ? std::is_sorted(t.begin(), t.end())
                                           : std::is_sorted(t.rbegin(), t.rend());
        const bool inside =
            std::all_of(t.begin(), t.end(), [&](int32_t second) { return second >= low && second <= high; });
        EXPECT_TRUE(ordered) << what << ", tile " << tile << ":" << seen;
        EXPECT_TRUE(inside) << what << " within " << low << "-" << high << ", tile " << tile << ":" << seen;
    }
}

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
        auto mark = [&] { return ui.tiles.display.RenderedCount(); };

        // Forward from the start: every tile's seconds climb from 0.
        core.Play();
        size_t from = mark();
        EXPECT_TRUE(user.EveryTileReaches(from, [](int32_t s) { return s >= 3; }));
        ExpectOrder(user.TimesSince(from), 1, 0, kSeconds - 1, "play");
        user.Tick();
        EXPECT_GE(core.GetCurrentTime(), kStart + 3) << "the reported time follows the pictures";
        // Slower, then faster, still forward.
        core.SlowPlay(2);
        from = mark();
        EXPECT_TRUE(user.Pictures(kChannels));
        core.ChangeSpeed(4);
        EXPECT_TRUE(user.Pictures(1));
        ExpectOrder(user.TimesSince(from), 1, 0, kSeconds - 1, "slow, then four times");

        // Backward at normal speed from the reported second: every tile's
        // seconds fall (out of slow mode first).
        core.Pause();
        core.Play();
        user.Tick();
        const int32_t turn = int32_t(core.GetCurrentTime() - kStart);
        core.ChangeSpeed(-1);
        from = mark();
        EXPECT_TRUE(user.EveryTileReaches(from, [&](int32_t s) { return s <= turn - 2; }));
        ExpectOrder(user.TimesSince(from), -1, 0, turn, "backward from " + std::to_string(turn));

        // A seek while paused shows that second on every tile; play goes on from it.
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
        from = mark();
        EXPECT_TRUE(user.EveryTileReaches(from, [](int32_t s) { return s >= 22; }));
        ExpectOrder(user.TimesSince(from), 1, 19, kSeconds - 1, "play after the seek");
        {
            std::lock_guard<std::mutex> lock(ui.tiles.display.mutex);
            const std::vector<RenderedPicture>& shown = ui.tiles.display.rendered;
            for (size_t i = afterSeek; i < shown.size(); ++i)
                EXPECT_GE(shown[i].frameTime2, target - 1) << "picture " << i << " of tile " << shown[i].tile;
        }
        core.ChangeSpeed(2);
        from = mark();
        EXPECT_TRUE(user.EveryTileReaches(from, [](int32_t s) { return s >= 25; }));
        ExpectOrder(user.TimesSince(from), 1, 19, kSeconds - 1, "double speed");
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

// A set with a long cut file among its channels: the file's scan is cancelled
// from the progress dialog while it runs (held at its first step), and the
// other channels load and play.
TEST(ViewerCoreThreadTest, ACancelledScanLeavesOnlyThatFileOutAndTheRestPlays)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CTempFolder folder;
    std::vector<std::string> paths = WriteEncodedSet(folder);
    ASSERT_EQ(paths.size(), size_t(kChannels));
    CKavWriter writer(3);
    for (int i = 0; i < 40; ++i)
        writer.AddVideo(3, 1, 0, kStart + uint32_t(i), 0, 160, 120, std::vector<uint8_t>(64 * 1024, 0x11));
    std::vector<uint8_t> cut = writer.Build();
    cut.pop_back();
    paths.insert(paths.begin() + 2, folder.Write("cut.kav", cut));
    ViewerFakes ui;
    {
        CViewerCore core;
        core.SetDialogs(&ui.dialogs, &ui.strings);
        core.GetFileSet().SetProgramPath(folder.Path() + "/nothing.exe");
        CScanGate gate;
        gate.Watch(core);
        ui.dialogs.onProgressPoll = [&](const ProgressView& view, const std::function<void()>& cancel) {
            if (view.visible && gate.Held()) {
                cancel();
                gate.Release();
            }
        };
        ASSERT_EQ(core.LoadSet(&ui.main, &ui.cameras, &ui.tiles, &ui.bar, paths, folder.Path()), 1);
        EXPECT_FALSE(gate.TimedOut());
        EXPECT_EQ(ui.dialogs.firstShown.text, "cut.kav");
        ASSERT_EQ(core.GetFileSet().GetGroupCount(), kChannels);
        for (int g = 0; g < kChannels; ++g)
            EXPECT_NE(core.GetFileSet().GetGroup(g)->GetFile(0)->GetPath(), paths[2]);
        ui.tiles.display.SetRect({0, 0, 640, 480});
        CUserThread user(core, ui);
        core.Play();
        EXPECT_TRUE(user.EveryTileReaches(0, [](int32_t s) { return s >= 3; }));
        core.Stop();
        core.CloseAll();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
    EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{});
}

}  // namespace

// The viewer controller's tile operations over recording fakes: channels put
// into tiles and taken out, the question when every tile is in use, the
// memory budget, the single view, the mirrors the workers read, the picture
// and zoom settings, the dewarp settings and mouse input of the selected
// channel, the map key, and worker reads that never reach the fakes.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "ViewerTestBase.h"
#include "support/WaitFor.h"
#include "backup/CFileGroup.h"
#include "playback/CChannelRenderer.h"

namespace {

class ViewerTilesTest : public ViewerTest {
protected:
    // The workers' mirrors agree with the tile container.
    void ExpectMirrors(const std::string& what)
    {
        EXPECT_EQ(m_core->GetSelectedTile(), m_ui->tiles.selected) << what;
        EXPECT_EQ(m_core->GetLayout(), m_ui->tiles.layout) << what;
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(m_core->GetTileChannel(i), m_ui->tiles.GetTileChannel(i)) << what << ", tile " << i;
    }
    void ClearLogs()
    {
        m_ui->tiles.log.Clear();
        m_ui->main.log.Clear();
        m_ui->cameras.log.Clear();
        m_ui->bar.log.Clear();
        m_ui->dialogs.messages.clear();
        platform::CDebugSink::TakeCaptured();
    }
    CFileGroup* Group(int32_t i) { return m_core->GetFileSet().GetGroup(i); }
    bool Streams(int32_t id) { return m_core->GetPlayControl().GetStreamMap().count(id) != 0; }

    ChannelSpec m_spec;
};

TEST_F(ViewerTilesTest, ShowChannelIntoAnEmptySetPlaysFromTheGivenSecond)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec})), 1);  // four tiles, channels 0 and 1
    for (int32_t tile : {0, 1}) {
        m_core->SelectTile(tile, 1);
        m_core->RemoveSelectedChannel();
    }
    ASSERT_EQ(m_core->GetLastCommand(), VIEWER_STOP);
    ClearLogs();
    m_core->ShowChannel(1, m_spec.start + 1);
    EXPECT_EQ(LastLoggedSecond("INTERT TIME SET: "), int64_t(m_spec.start + 1));
    EXPECT_EQ(m_ui->tiles.log.Named("SetTileStream"), std::vector<std::string>{"SetTileStream:1,0"});
    EXPECT_EQ(m_core->GetTileChannel(0), 1);
    EXPECT_EQ(m_core->GetSelectedTile(), 0);
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_PLAY);
    EXPECT_TRUE(Streams(1));
    EXPECT_EQ(m_ui->cameras.log.Named("MarkChannelShown"), std::vector<std::string>{"MarkChannelShown:1"});
    EXPECT_EQ(m_ui->bar.log.Named("SetPlayButtons"), std::vector<std::string>{"SetPlayButtons:0"});
    EXPECT_TRUE(m_ui->dialogs.messages.empty());
}

TEST_F(ViewerTilesTest, ShowChannelBesideOthersStartsAtTheCurrentTime)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec, m_spec})), 1);  // four tiles, channels 0-2
    m_core->SelectTile(2, 1);
    m_core->RemoveSelectedChannel();
    m_core->SetCurrentTime(int64_t(m_spec.start + 1), m_spec.start + 1, 0);
    ClearLogs();
    m_core->ShowChannel(2, 0);
    EXPECT_EQ(LastLoggedSecond("INTERT TIME SET: "), int64_t(m_spec.start + 1));
    // The first free visible tile.
    EXPECT_EQ(m_core->GetTileChannel(2), 2);
    EXPECT_EQ(m_core->GetSelectedTile(), 2);
    ExpectMirrors("after ShowChannel");
}

TEST_F(ViewerTilesTest, ReplacingTheOnlyShownChannelGoesOnFromTheCurrentTime)
{
    m_spec.seconds = 10;
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec})), 1);
    // One tile, showing channel 0, playing at the seventh second.
    m_core->SelectTile(1, 0);
    m_core->RemoveSelectedChannel();
    m_core->SetLayout1();
    m_core->SelectTile(0, 1);
    m_core->Play();
    m_core->SetCurrentTime(int64_t(m_spec.start + 6), m_spec.start + 6, 0);
    ClearLogs();
    m_core->ShowChannel(1, 0);  // as the camera list's double click; the user answers Yes
    ASSERT_EQ(m_ui->dialogs.messages.size(), 1u);
    EXPECT_EQ(m_core->GetTileChannel(0), 1);
    EXPECT_EQ(LastLoggedSecond("INTERT TIME SET: "), int64_t(m_spec.start + 6));
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_PLAY);
    EXPECT_EQ(m_core->GetPlayControl().GetCurrentSecond(), m_spec.start + 6);
}

TEST_F(ViewerTilesTest, WithEveryTileInUseTheUserIsAskedWhetherToReplace)
{
    struct Case {
        const char* what;
        int32_t selected;
        std::deque<int32_t> answers;
        size_t asked;
        int32_t tileZero;  // the channel tile 0 shows afterwards
    } cases[] = {
        {"yes replaces the selected tile's channel", 0, {kDialogOk}, 1, 1},
        {"no changes nothing", 0, {kDialogCancel}, 1, 0},
        {"no selection: nothing asked, nothing changed", -1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Restart();
        ASSERT_EQ(Load(WriteAll({m_spec, m_spec})), 1);
        // Channel 1 out of its tile, then one tile showing channel 0.
        m_core->SelectTile(1, 0);
        m_core->RemoveSelectedChannel();
        m_core->SetLayout1();
        m_core->SelectTile(c.selected, 1);
        m_core->Play();
        ClearLogs();
        m_ui->dialogs.messageAnswers = c.answers;
        m_core->ShowChannel(1, 0);
        ASSERT_EQ(m_ui->dialogs.messages.size(), c.asked) << c.what;
        if (c.asked) {
            const MessageRecord& asked = m_ui->dialogs.messages[0];
            EXPECT_EQ(asked.title, "Vantory");
            EXPECT_EQ(asked.buttons, kMessageButtonsYesNo);
            EXPECT_EQ(asked.lines, (std::vector<std::string>{
                                       "All visible tiles are in use.",
                                       "The desired camera/video will be added to the currently selected tile.",
                                       "Click OK to continue, or click Cancel."}));
        }
        EXPECT_EQ(m_core->GetTileChannel(0), c.tileZero) << c.what;
        EXPECT_EQ(Streams(0), c.tileZero == 0) << c.what;
        EXPECT_EQ(m_ui->cameras.log.Count("MarkChannelHidden"), c.tileZero == 1 ? 1u : 0u) << c.what;
        if (c.tileZero == 0) {
            EXPECT_TRUE(m_ui->tiles.log.Calls().empty()) << c.what;
        }
        EXPECT_EQ(m_core->GetLastCommand(), VIEWER_PLAY) << c.what;
        ExpectMirrors(c.what);
    }
}

TEST_F(ViewerTilesTest, ARefusedBudgetLeavesTheReplacedTileEmpty)
{
    ChannelSpec huge = m_spec;
    huge.width = 8192;
    huge.height = 8192;
    Restart(0);  // the smaller limit: the 8192 x 8192 channel never fits
    ASSERT_EQ(Load(WriteAll({m_spec, huge})), 1);
    m_core->SetLayout1();
    m_core->SelectTile(0, 1);
    ClearLogs();
    m_core->ShowChannel(1, 0);
    ASSERT_EQ(m_ui->dialogs.messages.size(), 2u);
    EXPECT_EQ(m_ui->dialogs.messages[1].lines,
              std::vector<std::string>{"Failed to call the image. (Insufficient resource)"});
    EXPECT_EQ(m_ui->dialogs.messages[1].buttons, kMessageButtonsOk);
    EXPECT_EQ(m_core->GetTileChannel(0), -1);
    EXPECT_FALSE(Streams(0));
    EXPECT_FALSE(Streams(1));
    EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), 0u);
    // Nothing is shown any more: playback stopped.
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_STOP);
}

TEST_F(ViewerTilesTest, ShowChannelOfAnUnknownIdChangesNothing)
{
    ASSERT_EQ(Load(WriteAll({m_spec})), 1);
    m_core->SelectTile(0, 1);
    ClearLogs();
    m_core->ShowChannel(9, 0);
    EXPECT_TRUE(m_ui->tiles.log.Calls().empty());
    EXPECT_TRUE(m_ui->dialogs.messages.empty());
    EXPECT_EQ(m_core->GetTileChannel(0), 0);
}

TEST_F(ViewerTilesTest, RemovingTheLastShownChannelStopsPlayback)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec})), 1);
    m_core->Play();
    struct Step {
        int32_t tile;
        std::vector<std::string> tileCalls;
        int32_t lastCommand;
    } steps[] = {
        {1, {"ClearTileStream:1", "SelectTile:1,1"}, VIEWER_PLAY},
        {1, {}, VIEWER_PLAY},  // the tile is empty now: nothing to remove
        {0, {"ClearTileStream:0", "SelectTile:0,1"}, VIEWER_STOP},
    };
    for (const Step& s : steps) {
        m_core->SelectTile(s.tile, 0);
        ClearLogs();
        m_core->RemoveSelectedChannel();
        EXPECT_EQ(m_ui->tiles.log.Calls(), s.tileCalls) << s.tile;
        EXPECT_EQ(m_core->GetLastCommand(), s.lastCommand) << s.tile;
        EXPECT_FALSE(Streams(s.tile));
        ExpectMirrors("remove tile " + std::to_string(s.tile));
    }
    // Stop clears the GPS track.
    EXPECT_EQ(m_ui->cameras.log.Calls(),
              (std::vector<std::string>{"MarkChannelHidden:0", "SelectChannel:-1", "ClearPolyline"}));
    EXPECT_EQ(m_ui->bar.log.Count("ResetButtons"), 1u);
}

TEST_F(ViewerTilesTest, MirrorsFollowEveryChangeOfTheTiles)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec, m_spec, m_spec, m_spec})), 1);  // six tiles
    const int32_t shown[] = {1, 1};
    const int32_t ids[] = {0, 1};
    struct Change {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"sixteen tiles", [&] { m_core->SetLayout16(); }},
        {"selection notice", [&] { m_core->SelectTile(4, 1); }},
        {"single view", [&] { m_core->OpenSingleView(3); }},
        {"twelve tiles", [&] { m_core->SetLayout12(); }},
        {"remove", [&] { m_core->RemoveSelectedChannel(); }},
        {"show", [&] { m_core->ShowChannel(3, 0); }},
        {"nine tiles", [&] { m_core->SetLayout9(); }},
        {"page", [&] { m_core->ShowChannelGroup(7); }},
        {"channels handed back",
         [&] {
             // The container changes its tiles itself during its layout run.
             m_ui->tiles.groups[5] = nullptr;
             m_ui->tiles.layout = 1;
             m_core->ApplyTileChannels(shown, ids, 2);
         }},
    };
    for (const Change& c : changes) {
        c.change();
        ExpectMirrors(c.what);
    }
    EXPECT_EQ(m_ui->main.log.Named("SetSplitMode"),
              (std::vector<std::string>{"SetSplitMode:6", "SetSplitMode:16", "SetSplitMode:1", "SetSplitMode:12",
                                        "SetSplitMode:9"}));
    EXPECT_EQ(m_ui->tiles.log.Named("ShowSingleTile"), std::vector<std::string>{"ShowSingleTile:3"});
    EXPECT_EQ(m_ui->tiles.log.Named("ShowTileGroup"), std::vector<std::string>{"ShowTileGroup:7"});
}

// A layout change makes the channels' streams anew; only a channel with no
// recording at the current second may be marked idle (its tile then shows
// the no-data icon until it has pictures again).
TEST_F(ViewerTilesTest, ALayoutChangeMarksIdleOnlyTheChannelsWithoutRecordingNow)
{
    ChannelSpec longer = m_spec;
    longer.seconds = 6;
    ASSERT_EQ(Load(WriteAll({longer, m_spec})), 1);  // channel 1 ends after 2 s
    // Playing: no still picture is sent at once to clear the mark.
    m_core->Play();
    ASSERT_EQ(m_core->GetPlayControl().GetPlayState(), PLAY_STATE_PLAYING);
    m_core->SetCurrentTime(int64_t(m_spec.start + 4), m_spec.start + 4, 0);
    const int32_t shown[] = {1, 1};
    const int32_t ids[] = {0, 1};
    m_core->ApplyTileChannels(shown, ids, 1);
    ASSERT_TRUE(Streams(0));
    ASSERT_FALSE(Streams(1));
    EXPECT_EQ(Group(0)->GetNoVideoNow(), 0) << "recording at the current second";
    m_core->ApplyTileChannels(shown, ids, 2);
    ASSERT_TRUE(Streams(1));
    EXPECT_EQ(Group(0)->GetNoVideoNow(), 0) << "recording at the current second";
    EXPECT_EQ(Group(1)->GetNoVideoNow(), 1) << "its recording ended before";
}

TEST_F(ViewerTilesTest, TheSoundCodecIsKnownFromTheDataWhilePausedAndAcrossALayoutChange)
{
    ChannelSpec spec = m_spec;
    spec.seconds = 4;
    spec.soundCode = 1;  // G.711
    ASSERT_EQ(Load(WriteAll({spec, spec})), 1);
    m_core->Pause();
    EXPECT_EQ(m_core->GetStreamInfo(0).audioCodec, "G.711") << "loaded, before any sound played";
    // The layout run hands back one tile, then two: the streams are made anew.
    const int32_t shown[] = {1, 1};
    const int32_t ids[] = {0, 1};
    m_core->ApplyTileChannels(shown, ids, 1);
    m_core->ApplyTileChannels(shown, ids, 2);
    ASSERT_TRUE(Streams(0) && Streams(1));
    for (int32_t id : {0, 1})
        EXPECT_EQ(m_core->GetStreamInfo(id).audioCodec, "G.711") << "channel " << id;
}

TEST_F(ViewerTilesTest, PictureAndZoomSettingsReachTheTileContainerAndGroup)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec})), 1);
    struct Noise {
        int32_t value, stored;
    } noise[] = {{-3, 0}, {9, 5}, {4, 4}, {0, 0}, {5, 5}};
    for (const Noise& n : noise) {
        m_core->SetNoiseReduction(n.value);
        EXPECT_EQ(m_core->GetNoiseReduction(), n.stored) << n.value;
    }

    ClearLogs();
    m_core->SetBrightness(-40);
    m_core->SetContrast(25);
    EXPECT_EQ(m_core->GetBrightness(), -40);
    EXPECT_EQ(m_core->GetContrast(), 25);
    m_core->SetZoomRect(0.1, 0.2, 0.5, 0.4, 250);
    m_core->ResetZoom();
    m_core->Snapshot();
    m_core->Print();
    EXPECT_EQ(m_ui->tiles.log.Calls(),
              (std::vector<std::string>{"SetBrightness:-40", "SetContrast:25", "SetZoomRect:0.1,0.2,0.5,0.4,250",
                                        "ResetZoomRects", "Capture", "Print"}));
    double x = 0, y = 0, w = 1, h = 1;
    int32_t percent = 100;
    m_core->SelectTile(1, 0);
    m_core->GetZoomRect(&x, &y, &w, &h, &percent);
    EXPECT_EQ(percent, 400);

    // Keep-aspect goes to the selected tile's group only, and nowhere from an empty tile.
    Group(0)->SetKeepAspect(1);
    Group(1)->SetKeepAspect(1);
    m_core->SetKeepAspect(0);
    EXPECT_EQ(Group(1)->GetKeepAspect(), 0);
    EXPECT_EQ(Group(0)->GetKeepAspect(), 1);
    m_core->SelectTile(3, 0);
    m_core->SetKeepAspect(1);
    EXPECT_EQ(Group(1)->GetKeepAspect(), 0);
    EXPECT_EQ(Group(0)->GetKeepAspect(), 1);
}

class ViewerDewarpTest : public ViewerTilesTest {
protected:
    void SetUp() override
    {
        ViewerTilesTest::SetUp();
        FakeWarplens::Get().Reset();
        m_table = FakeWarplens::Table();
        CChannelRenderer::SetWarplens(&m_table);
    }
    std::vector<std::string> TakeWarplensCalls()
    {
        std::lock_guard<std::mutex> lock(FakeWarplens::Get().mutex);
        return std::exchange(FakeWarplens::Get().calls, {});
    }
    WarplensTable m_table;
};

TEST_F(ViewerDewarpTest, FisheyeSettingsAndMouseReachTheSelectedChannelOnly)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec})), 1);
    CKavPlayControl& play = m_core->GetPlayControl();
    // The Digital Zoom button follows the view mode.
    struct View {
        int32_t mode, zoomButton;
    } views[] = {{2, 1}, {1, 0}, {3, 0}, {5, 0}, {0, 1}};  // ends in a view the wheel turns
    const int32_t lensOfChannel0 = play.GetLensId(0);
    m_core->SelectTile(1, 0);
    for (const View& v : views) {
        m_ui->main.log.Clear();
        m_core->SetFisheyeMode(2, 1, v.mode);
        EXPECT_EQ(m_ui->main.log.Calls(), std::vector<std::string>{"EnableZoomButton:" + std::to_string(v.zoomButton)})
            << v.mode;
        EXPECT_EQ(play.GetViewMode(1), v.mode);
    }
    EXPECT_EQ(play.GetLensId(1), 2);
    EXPECT_EQ(play.GetLensId(0), lensOfChannel0);

    TakeWarplensCalls();
    m_core->FisheyeMouseDown(10, 20);
    m_core->FisheyeMouseMove(11, 21);
    m_core->FisheyeMouseUp(12, 22);
    m_core->FisheyeMouseWheel(3, 0, 13, 23);
    const auto calls = TakeWarplensCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].substr(0, 12), "mouse:0@10,2");
    EXPECT_EQ(calls[1].substr(0, 12), "mouse:3@11,2");
    EXPECT_EQ(calls[2].substr(0, 12), "mouse:1@12,2");
    EXPECT_EQ(calls[3], "wheel:3");

    // An empty tile: nothing reaches any stream.
    m_core->SelectTile(3, 0);
    m_core->SetFisheyeMode(3, 1, 4);
    m_core->FisheyeMouseDown(10, 20);
    m_core->FisheyeMouseWheel(3, 0, 13, 23);
    EXPECT_TRUE(TakeWarplensCalls().empty());
    EXPECT_EQ(play.GetLensId(1), 2);
    EXPECT_EQ(play.GetViewMode(1), 0);
    int32_t lens = -7;
    EXPECT_EQ(m_core->GetSelectedLens(&lens), 0);
    EXPECT_EQ(lens, -7);
}

// The map key is the one written in the first group's file, none before a
// set is loaded or after it is closed; the camera list handed to the load
// is told the cameras; stream information is there for a shown channel only.
TEST_F(ViewerTilesTest, MapKeyAndCameraList)
{
    ASSERT_EQ(Load({}), 0);
    EXPECT_EQ(m_core->GetMapKey(), nullptr);
    Restart();
    ChannelSpec first = m_spec, second = m_spec;
    first.mapKey = "FirstKey_0-9";
    first.title = "Gate";
    second.mapKey = "SecondKey";
    second.title = "Yard";
    ASSERT_EQ(Load(WriteAll({first, second})), 1);
    ASSERT_NE(m_core->GetMapKey(), nullptr);
    EXPECT_STREQ(m_core->GetMapKey(), "FirstKey_0-9");
    EXPECT_EQ(m_ui->cameras.log.Named("AddCamera"),
              (std::vector<std::string>{"AddCamera:Gate,0", "AddCamera:Yard,1"}));
    EXPECT_FALSE(m_core->GetStreamInfo(1).videoCodec.empty());
    EXPECT_TRUE(m_core->GetStreamInfo(7).videoCodec.empty());
    m_core->CloseAll();
    EXPECT_EQ(m_core->GetMapKey(), nullptr);

    // A first group without a key: none, whatever the others carry.
    Restart();
    ASSERT_EQ(Load(WriteAll({m_spec, second})), 1);
    EXPECT_EQ(m_core->GetMapKey(), nullptr);
}

// A worker reads the controller's values over and over while the user
// interface thread changes tiles, layouts and settings. Every round waits
// for the worker to read after the change, so the reads really overlap the
// changes. The worker never reaches the user interface, reads only values
// that can be, and in the end reads what the tile container holds.
TEST_F(ViewerTilesTest, WorkerReadsNeverTouchTheUserInterface)
{
    ASSERT_EQ(Load(WriteAll({m_spec, m_spec, m_spec})), 1);
    struct Seen {
        std::atomic<int32_t> layout{-1}, selected{-2}, noise{-1};
        std::array<std::atomic<int32_t>, 16> tiles{};
    } seen;
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::mutex badMutex;
    std::vector<std::string> bad;
    // Values the rounds leave alone: the worker reads them as they are now.
    const int32_t speed = m_core->GetSpeed(), slow = m_core->IsSlowMode(), watermark = m_core->IsWatermarkCheckOn();
    const uint32_t time = m_core->GetCurrentTime();
    std::thread worker([&] {
        const IViewerCore& core = *m_core;
        auto check = [&](bool ok, const std::string& what) {
            std::lock_guard<std::mutex> lock(badMutex);
            if (!ok && bad.size() < 8)
                bad.push_back(what);
        };
        while (!done.load()) {
            const int32_t layout = core.GetLayout(), selected = core.GetSelectedTile();
            const int32_t noise = core.GetNoiseReduction();
            check(layout == 1 || layout == 8, "layout " + std::to_string(layout));
            check(selected >= -1 && selected < 16, "selected " + std::to_string(selected));
            check(noise >= 0 && noise <= 5, "noise " + std::to_string(noise));
            check(core.GetSpeed() == speed && core.IsSlowMode() == slow, "speed");
            check(core.GetCurrentTime() == time, "time");
            check(core.IsWatermarkCheckOn() == watermark, "watermark");
            check(core.GetTileChannel(-1) == -1 && core.GetTileChannel(16) == -1, "tiles out of range");
            for (int32_t i = 0; i < 16; ++i) {
                const int32_t channel = core.GetTileChannel(i);
                check(channel >= -1 && channel <= 2, "tile " + std::to_string(i));
                seen.tiles[size_t(i)] = channel;
            }
            seen.layout = layout;
            seen.selected = selected;
            seen.noise = noise;
            ++passes;
        }
    });
    // Two more passes: one of them read wholly after the caller's change.
    auto readAfterChange = [&] {
        const int from = passes.load();
        return WaitFor([&] { return passes.load() >= from + 2; });
    };
    bool overlapped = true;
    for (int round = 0; round < 20; ++round) {
        m_core->SetLayout16();
        m_core->SelectTile(round % 3, 1);
        m_core->RemoveSelectedChannel();
        overlapped = readAfterChange() && overlapped;
        m_core->ShowChannel(round % 3, m_spec.start);
        m_core->SetLayout4();
        m_core->SetNoiseReduction(round);
        overlapped = readAfterChange() && overlapped;
    }
    done = true;
    worker.join();
    EXPECT_TRUE(overlapped) << "the worker stopped reading";
    EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{});
    EXPECT_EQ(bad, std::vector<std::string>{});
    EXPECT_EQ(seen.layout.load(), m_ui->tiles.layout);
    EXPECT_EQ(seen.selected.load(), m_ui->tiles.selected);
    EXPECT_EQ(seen.noise.load(), 5);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(seen.tiles[size_t(i)].load(), m_ui->tiles.GetTileChannel(i)) << "tile " << i;
}

}  // namespace

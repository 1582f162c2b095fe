// Recorder-like sets played on real threads with the processor load held
// high so that the play control sheds load: sixteen channels of H.264, H.265,
// MPEG-4 with B-frames and MJPEG (codes 1 and 2) in the sixteen-tile layout
// played to both ends, and a mixed set with VP8 through x16 and Pause. Every
// picture is flat grey of a luma that names its frame or its second, so the
// tile window can tell what a picture really shows. No timings: a loaded
// machine may only make it slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "CArrivalDisplay.h"
#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "support/WaitFor.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/CKavPlayData.h"

namespace {

constexpr int kChannels = 16;
constexpr int32_t kSixteenTiles = 8;
constexpr uint32_t kStart = 1'700'000'000;
// Six seconds at five frames a second, a key frame every two seconds: the
// last second has none.
constexpr int kFrames = 28;
constexpr int kGop = 10;
constexpr uint32_t kLast = kStart + uint32_t(kFrames - 1) / 5;
// Kav codec codes: H.264, H.265, MPEG-4, MJPEG (code 1), MJPEG (code 2).
constexpr uint8_t kCodes[] = {3, 10, 4, 1, 2};

// The frame a picture shows, told by its luma; -1 for none.
int FrameOfLuma(uint8_t luma)
{
    for (int n = 0; n < kFrames; ++n)
        if (std::abs(int(luma) - int(FrameLuma(n))) <= 3)
            return n;
    return -1;
}

class CShownDisplay : public CArrivalDisplay {
public:
    // The last picture of each tile in span.
    std::map<int32_t, Arrival> LastOfEachTile(int inSpan)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::map<int32_t, Arrival> last;
        for (const Arrival& s : arrivals)
            if (s.span == inSpan)
                last[s.tile] = s;
        return last;
    }
};

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

// The play control on the groups (channel n + 1 on tile n) with no load
// monitor, the test holding the load where shedding starts; the set runs to
// lastSecond.
void StartControl(CKavPlayControl& control, CViewer& viewer, CShownDisplay& display,
                  const std::string& folder,
                  const std::vector<std::unique_ptr<CFileGroup>>& groups, uint32_t lastSecond)
{
    control.SetLoadSource(folder + "/no-such-stat");
    display.control = &control;
    control.Init(&viewer);
    control.CurrentLoad() = 90;
    control.SetStartTime(kStart);
    control.SetEndTime(lastSecond);
    for (size_t c = 0; c < groups.size(); ++c)
        control.Insert(groups[c].get(), int32_t(c), kStart, 1);
}

bool RenderQueuesEmpty(const CKavPlayControl& control)
{
    for (const auto& [id, stream] : control.GetStreamMap())
        if (stream->GetMediaStream().GetQueueCount() > 0)
            return false;
    return true;
}

// Plays from `from` in the direction until the control asks for the pause,
// pauses as the viewer would, and lets every tile draw the end frame: a tile's
// renderer takes a picture off its queue before it draws it, so an empty
// queue does not yet mean the last picture has arrived.
void PlayToTheEnd(CKavPlayControl& control, CViewer& viewer, CShownDisplay& display, int span,
                  uint32_t from, int32_t forward, int endFrame)
{
    viewer.pauses = 0;
    viewer.speed = forward ? 1 : -1;
    display.span = span;
    control.Play(from, 1, forward, 1);
    EXPECT_TRUE(WaitFor([&] { return viewer.pauses.load() > 0; }))
        << "the end was never reached, span " << span;
    control.Pause();
    EXPECT_TRUE(WaitFor([&] {
        const std::map<int32_t, CShownDisplay::Arrival> last = display.LastOfEachTile(span);
        return last.size() == size_t(kChannels) &&
               std::all_of(last.begin(), last.end(),
                           [&](const auto& tile) { return FrameOfLuma(tile.second.luma) == endFrame; });
    })) << "span " << span;
    display.span = -1;
}

// Every picture shows a frame of the second it was sent with (the tile
// window sees whole seconds only); every tile's last picture is the last
// frame in that direction, of the play clock's second.
void ExpectInStepToTheEnd(CShownDisplay& display, int span, int endFrame, uint32_t clock)
{
    const uint32_t end = kStart + uint32_t(endFrame) / 5;
    SCOPED_TRACE(span);
    EXPECT_EQ(clock, end);
    {
        std::lock_guard<std::mutex> lock(display.mutex);
        bool shed = false;
        for (const CShownDisplay::Arrival& s : display.arrivals) {
            if (s.span != span)
                continue;
            shed = shed || s.shedding;
            const int frame = FrameOfLuma(s.luma);
            ASSERT_GE(frame, 0) << "tile " << s.tile << ": a picture of no frame";
            EXPECT_EQ(kStart + uint32_t(frame) / 5, s.second)
                << "tile " << s.tile << " shows frame " << frame << " as second "
                << s.second - kStart;
        }
        EXPECT_TRUE(shed) << "the load was never shed";
    }
    const std::map<int32_t, CShownDisplay::Arrival> last = display.LastOfEachTile(span);
    EXPECT_EQ(last.size(), size_t(kChannels));
    for (const auto& [tile, s] : last) {
        EXPECT_EQ(s.second, end) << "tile " << tile;
        EXPECT_EQ(FrameOfLuma(s.luma), endFrame) << "tile " << tile;
    }
}

TEST(MultiCodecSetThreadTest, SixteenCodecsSheddingLoadPlayInStepToBothEnds)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CShownDisplay display;
    CViewer viewer;
    viewer.layout = kSixteenTiles;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        for (int c = 0; c < kChannels; ++c) {
            const uint8_t code = kCodes[c % std::size(kCodes)];
            groups.push_back(MakeGroup(folder,
                                       {.framesPerFile = kFrames, .gop = kGop, .startSecond = kStart,
                                        .codecCode = code, .encode = true,
                                        .bFrames = code == 4 ? 2 : 0, .lumaPerFrame = true},
                                       c + 1));
            ASSERT_NE(groups.back(), nullptr) << "channel " << c + 1;
        }
        CKavPlayControl control;
        StartControl(control, viewer, display, folder.Path(), groups, kLast);

        PlayToTheEnd(control, viewer, display, 1, kStart, 1, kFrames - 1);
        ExpectInStepToTheEnd(display, 1, kFrames - 1, control.GetCurrentSecond());
        PlayToTheEnd(control, viewer, display, 2, kLast, 0, 0);
        ExpectInStepToTheEnd(display, 2, 0, control.GetCurrentSecond());
        EXPECT_EQ(control.GetPlayState(), PLAY_STATE_PAUSED);

        control.Uninit();
        display.control = nullptr;
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
}

// A mixed set through normal play, x16 and Pause on real threads, the load
// held where shedding starts: H.264, H.265, MPEG-4 with B-frames stamped in
// stored order, all-key MJPEG and VP8, a key frame every second. Every
// picture is flat grey of a luma that names its second, so each tile can be
// checked against the second it was shown as; after the pause every tile
// stands within the lock-step's second of the play clock.
constexpr int kMixedSeconds = 40;
constexpr uint8_t kMixedCodes[] = {3, 10, 4, 1, 11};
constexpr int kMixedChannels = int(std::size(kMixedCodes));

bool AllTilesReached(CShownDisplay& display, int span, uint32_t second, int tiles)
{
    std::lock_guard<std::mutex> lock(display.mutex);
    std::map<int32_t, bool> reached;
    for (const CShownDisplay::Arrival& a : display.arrivals)
        if (a.span == span && a.second >= second)
            reached[a.tile] = true;
    return int(reached.size()) == tiles;
}

// Plays the mixed set from its start at x1, then at x16 until the play clock
// is 24 s on, and pauses; answers the play clock's second after the pause
// (0 when the set could not be written).
uint32_t PlayMixedSetAndPause(CShownDisplay& display)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CViewer viewer;
    viewer.layout = kSixteenTiles;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    uint32_t clock = 0;
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        for (int c = 0; c < kMixedChannels; ++c) {
            const uint8_t code = kMixedCodes[c];
            groups.push_back(MakeGroup(folder,
                                       {.framesPerFile = kMixedSeconds * 5, .gop = 5,
                                        .startSecond = kStart, .width = 160, .height = 120,
                                        .codecCode = code, .encode = true,
                                        .bFrames = code == 4 ? 2 : 0,
                                        .storedOrderStamps = code == 4, .lumaPerSecond = true},
                                       c + 1));
            if (!groups.back()) {
                ADD_FAILURE() << "channel " << c + 1 << " not written";
                CChannelRenderer::SetTileDisplay(nullptr);
                Vidrune_term();
                return 0;
            }
        }
        CKavPlayControl control;
        StartControl(control, viewer, display, folder.Path(), groups, kStart + kMixedSeconds - 1);

        display.span = 1;
        viewer.speed = 1;
        control.Play(kStart, 1, 1, 1);
        EXPECT_TRUE(WaitFor([&] { return AllTilesReached(display, 1, kStart + 3, kMixedChannels); }));
        display.span = 2;
        viewer.speed = 16;
        control.Play(control.GetCurrentSecond(), 16, 1, 0);
        EXPECT_TRUE(WaitFor([&] { return control.GetCurrentSecond() >= kStart + 24; }));
        viewer.lastCommand = 2;
        control.Pause();
        // A tile may take a picture sent at the pause a moment later.
        EXPECT_TRUE(WaitFor([&] {
            return RenderQueuesEmpty(control) &&
                   AllTilesReached(display, 2, control.GetCurrentSecond() - 1, kMixedChannels);
        }));
        display.span = -1;
        clock = control.GetCurrentSecond();
        control.Uninit();
        display.control = nullptr;
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();
    return clock;
}

TEST(MultiCodecSetThreadTest, MixedSetShowsEachPictureInItsSecondThroughFastPlayAndPause)
{
    CShownDisplay display;
    ASSERT_NE(PlayMixedSetAndPause(display), 0u);
    std::lock_guard<std::mutex> lock(display.mutex);
    bool shed = false;
    for (const CShownDisplay::Arrival& a : display.arrivals) {
        shed = shed || a.shedding;
        EXPECT_NEAR(int(a.luma), int(SecondLuma(a.second - kStart)), 3)
            << "tile " << a.tile << " (span " << a.span << ") shown as second "
            << a.second - kStart;
    }
    EXPECT_TRUE(shed) << "the load was never shed";
}

// Fast play reads key frames, which an all-key MJPEG channel has five times a
// second and the others once: paused after x16, every tile still stands at
// the play clock's second.
TEST(MultiCodecSetThreadTest, AfterFastPlayAndPauseEveryTileStandsAtThePlayClock)
{
    CShownDisplay display;
    const uint32_t clock = PlayMixedSetAndPause(display);
    ASSERT_NE(clock, 0u);
    const std::map<int32_t, CShownDisplay::Arrival> last = display.LastOfEachTile(2);
    EXPECT_EQ(last.size(), size_t(kMixedChannels));
    for (const auto& [tile, a] : last) {
        EXPECT_LE(a.second, clock + 1) << "tile " << tile << " after the pause";
        EXPECT_GE(a.second + 1, clock) << "tile " << tile << " after the pause";
    }
}

}  // namespace

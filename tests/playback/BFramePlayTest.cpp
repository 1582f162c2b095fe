// Four-channel sets whose B-frame channels (H.265 and MPEG-4 at five frames a
// second, MPEG-4 alone at twenty) carry B-frames stamped in the order they are
// stored, played at normal speed in simulated time through the real engine: the decoder gives its pictures in
// presentation order, so their stored stamps come out of order. Both encoders
// make open groups: pictures stored after a key frame but shown before it
// lean on the group before. Every worker is turned by hand; the clock
// only moves when the workers sleep or a tick advances it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "TurnWorkers.h"
#include "media/engine/Vidrune.h"
#include "platform/core/ManualClock.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/CKavPlayData.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kChannels = 4;
constexpr int32_t kFourTiles = 1;

struct SetShape {
    int fps;
    int gop;
    int seconds;
    // Kav codec codes.
    std::array<uint8_t, kChannels> codes;
    std::array<bool, kChannels> bFrames;
    int Frames() const { return fps * seconds; }
};

// Fourteen seconds at five frames a second, a key frame every second: H.264,
// H.265 with B-frames, MPEG-4, MPEG-4 with B-frames.
constexpr SetShape kFiveFps = {5, 5, 14, {3, 10, 4, 4}, {false, true, false, true}};
// As the demo set: twenty frames a second, a key frame every second, only
// the last MPEG-4 channel with B-frames. FFmpeg's MPEG-4 encoder then puts
// its key frames 18 pictures apart, off the second.
constexpr SetShape kTwentyFps = {20, 20, 14, {3, 10, 4, 4}, {false, false, false, true}};

// The frame of second s (counted from the start) a picture of this luma
// shows; -1 when it shows none of that second's frames. Lumas repeat every
// 28 frames, so a second of up to 28 frames tells them apart.
int FrameInSecond(const SetShape& shape, uint8_t luma, uint32_t s)
{
    for (int n = int(s) * shape.fps; n < int(s + 1) * shape.fps && n < shape.Frames(); ++n)
        if (std::abs(int(luma) - int(FrameLuma(n))) <= 3)
            return n;
    return -1;
}

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

class CShownDisplay : public CFakeTileDisplay {
public:
    struct Shown {
        int32_t tile;
        uint32_t second;
        uint8_t luma;
    };
    int32_t RenderFrame(const VideoPicture& p) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            shown.push_back({p.tile, p.frameTime2, p.planes[0] ? p.planes[0][0] : uint8_t(0)});
        }
        return CFakeTileDisplay::RenderFrame(p);
    }
    std::vector<Shown> shown;
};

class BFramePlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetClockSource(&m_clock);
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        CChannelRenderer::SetTileDisplay(&m_display);
        m_viewer.layout = kFourTiles;
        m_viewer.lastCommand = 3;
        m_viewer.selectedTile = 0;
        m_control = std::make_unique<CKavPlayControl>(true);
        m_control->Init(&m_viewer);
    }
    void TearDown() override
    {
        m_control->Uninit();
        m_control.reset();
        CChannelRenderer::SetTileDisplay(nullptr);
        Vidrune_term();
        platform::SetClockSource(nullptr);
    }

    // Writes the set, inserts every channel at its start and plays at x1.
    bool PlaySetFromStart(const SetShape& shape = kFiveFps)
    {
        for (int c = 0; c < kChannels; ++c) {
            const bool bFrames = shape.bFrames[size_t(c)];
            m_groups.push_back(MakeGroup(m_folder,
                                         {.framesPerFile = shape.Frames(), .gop = shape.gop,
                                          .framesPerSecond = shape.fps, .startSecond = kStart,
                                          .width = 160, .height = 120,
                                          .codecCode = shape.codes[size_t(c)], .encode = true,
                                          .bFrames = bFrames ? 2 : 0, .storedOrderStamps = bFrames,
                                          .lumaPerFrame = true},
                                         c + 1));
            if (!m_groups.back()) {
                ADD_FAILURE() << "channel " << c + 1 << " not written";
                return false;
            }
        }
        m_control->SetStartTime(kStart);
        m_control->SetEndTime(kStart + uint32_t(shape.seconds) - 1);
        for (int c = 0; c < kChannels; ++c)
            m_control->Insert(m_groups[size_t(c)].get(), c, kStart, 1);
        m_control->Play(kStart, 1, 1, 1);
        return true;
    }

    struct Handed {
        int32_t tile;
        int frame;
        uint64_t atMs;  // into play
        bool shedding;  // the control was shedding load then
    };

    // Plays the shape for the given time and notes every picture a tile is
    // handed: the frame it shows and when. A picture that is no frame of the
    // second it is shown under fails the test and ends the play.
    std::vector<Handed> PlayNoting(const SetShape& shape, uint64_t playMs)
    {
        const uint64_t playedFrom = m_clock.NowMs();
        std::vector<Handed> handed;
        size_t seen = 0;
        while (m_clock.NowMs() - playedFrom < playMs) {
            TurnWorkers(m_clock, *m_control);
            std::lock_guard<std::mutex> lock(m_display.mutex);
            for (; seen < m_display.shown.size(); ++seen) {
                const CShownDisplay::Shown& s = m_display.shown[seen];
                const int frame = FrameInSecond(shape, s.luma, s.second - kStart);
                if (frame < 0) {
                    ADD_FAILURE() << "tile " << s.tile << " shows luma " << int(s.luma)
                                  << " as second " << s.second - kStart << ", "
                                  << m_clock.NowMs() - playedFrom << " ms into play";
                    return handed;
                }
                handed.push_back({s.tile, frame, m_clock.NowMs() - playedFrom,
                                  m_control->GetSkipLevel() > 0});
            }
        }
        return handed;
    }

    // Whenever a tile is handed a picture, every tile's last frame is within
    // one frame of it. Answers the number of comparisons.
    static int ExpectTilesInStep(const std::vector<Handed>& handed)
    {
        std::map<int32_t, int> last;
        int compared = 0;
        for (const Handed& h : handed) {
            last[h.tile] = h.frame;
            if (last.size() < size_t(kChannels))
                continue;
            ++compared;
            for (const auto& [tile, other] : last)
                EXPECT_LE(std::abs(other - h.frame), 1)
                    << "tile " << tile << " shows frame " << other << " when tile " << h.tile
                    << " is handed frame " << h.frame << ", " << h.atMs << " ms into play";
        }
        return compared;
    }

    platform::CManualClock m_clock;
    CViewer m_viewer;
    CShownDisplay m_display;
    CTempFolder m_folder;
    std::vector<std::unique_ptr<CFileGroup>> m_groups;
    std::unique_ptr<CKavPlayControl> m_control;
};

// Ten seconds of play move every tile ten seconds on, the B-frame channel
// too, and every picture is shown as a second of its own.
TEST_F(BFramePlayTest, AChannelWithBFramesKeepsTheSetAtNormalSpeed)
{
    ASSERT_TRUE(PlaySetFromStart());
    const uint64_t playedFrom = m_clock.NowMs();
    while (m_clock.NowMs() - playedFrom < 10'000)
        TurnWorkers(m_clock, *m_control);

    std::lock_guard<std::mutex> lock(m_display.mutex);
    std::map<int32_t, CShownDisplay::Shown> last;
    for (const CShownDisplay::Shown& s : m_display.shown) {
        last[s.tile] = s;
        EXPECT_GE(FrameInSecond(kFiveFps, s.luma, s.second - kStart), 0)
            << "tile " << s.tile << " shows luma " << int(s.luma) << " as second "
            << s.second - kStart;
    }
    ASSERT_EQ(last.size(), size_t(kChannels));
    for (const auto& [tile, s] : last) {
        // Ten seconds on from the first; the last second may still be coming.
        EXPECT_GE(s.second - kStart, 9u) << "tile " << tile << " after 10 s of play";
    }
}

// At normal speed the B-frame tile keeps with the others: whenever a tile
// is handed a picture, every tile's last picture is within one frame of it.
TEST_F(BFramePlayTest, TheBFrameTileShowsTheSameFrameTimeAsTheOthers)
{
    ASSERT_TRUE(PlaySetFromStart());
    EXPECT_GT(ExpectTilesInStep(PlayNoting(kFiveFps, 10'000)), 100);
}

// The same at the demo set's twenty frames a second, to the frame: with key
// frames off the second, the B-frame tile must not run ahead of or behind
// the others within the second.
TEST_F(BFramePlayTest, AtTwentyFramesASecondTheBFrameTileShowsTheSameFrameAsTheOthers)
{
    ASSERT_TRUE(PlaySetFromStart(kTwentyFps));
    EXPECT_GT(ExpectTilesInStep(PlayNoting(kTwentyFps, 12'000)), 400);
}

// While load is shed every tile shows its key frames alone. The B-frame
// channel's lie off the second, and the two pictures stored after each but
// shown before it are left out undecoded: the key frame's picture must still
// be shown at its own instant, as in full play, not at the earlier one its
// place in storage is stamped with. The first tile's key frames tell when
// each second began.
TEST_F(BFramePlayTest, WhileLoadIsShedTheBFrameTileShowsEachPictureAtItsOwnInstant)
{
    constexpr int kFps = kTwentyFps.fps;
    constexpr int kFrameMs = 1000 / kFps;
    ASSERT_TRUE(PlaySetFromStart(kTwentyFps));
    m_control->CurrentLoad() = 75;
    const std::vector<Handed> handed = PlayNoting(kTwentyFps, 12'000);
    std::map<int, uint64_t> secondBegan;
    int shedOffSecond = 0;
    for (const Handed& h : handed) {
        if (h.tile == 0 && h.frame % kFps == 0)
            secondBegan[h.frame / kFps] = h.atMs;
        const auto began = secondBegan.find(h.frame / kFps);
        if (h.tile != 3 || began == secondBegan.end())
            continue;
        const int64_t due = int64_t(began->second) + h.frame % kFps * kFrameMs;
        EXPECT_LE(std::llabs(int64_t(h.atMs) - due), kFrameMs / 2)
            << "frame " << h.frame << " shown at " << h.atMs << " ms into play, due at " << due;
        shedOffSecond += h.shedding && h.frame % kFps != 0;
    }
    EXPECT_GT(shedOffSecond, 8) << "key frames off the second shown while load was shed";
}

// Pause and Play re-position every channel at the clock's second. Reading
// then starts at a key frame whose leading pictures lean on one before it:
// fed to the decoder, they gave no picture, their stamps stayed waiting and
// the next pictures took them (frames 20 and 21 shown as second 3).
TEST_F(BFramePlayTest, AfterPauseAndPlayEveryPictureIsShownAsItsOwnSecond)
{
    ASSERT_TRUE(PlaySetFromStart());
    uint64_t from = m_clock.NowMs();
    while (m_clock.NowMs() - from < 4'000)
        TurnWorkers(m_clock, *m_control);
    m_control->Pause();
    for (int i = 0; i < 50; ++i)
        TurnWorkers(m_clock, *m_control);
    const uint32_t pausedAt = m_control->GetCurrentSecond();
    size_t beforePlay = 0;
    {
        std::lock_guard<std::mutex> lock(m_display.mutex);
        beforePlay = m_display.shown.size();
    }
    m_control->Play(pausedAt, 1, 1, 1);
    from = m_clock.NowMs();
    while (m_clock.NowMs() - from < 4'000)
        TurnWorkers(m_clock, *m_control);
    std::lock_guard<std::mutex> lock(m_display.mutex);
    std::map<int32_t, int> afterPlay;
    for (size_t i = 0; i < m_display.shown.size(); ++i) {
        const CShownDisplay::Shown& s = m_display.shown[i];
        EXPECT_GE(FrameInSecond(kFiveFps, s.luma, s.second - kStart), 0)
            << "tile " << s.tile << " shows luma " << int(s.luma) << " as second "
            << s.second - kStart;
        if (i >= beforePlay && s.second >= pausedAt + 3)
            ++afterPlay[s.tile];
    }
    // Every tile plays on: leaving pictures out must not leave a tile still.
    for (int32_t tile = 0; tile < kChannels; ++tile)
        EXPECT_GE(afterPlay[tile], 5) << "tile " << tile << " three seconds after Play";
}

}  // namespace


// A four-channel set whose H.265 and MPEG-4 B-frame channels carry B-frames
// stamped in the order they are stored, played at normal speed in simulated
// time through the real engine: the decoder gives its pictures in
// presentation order, so their stored stamps come out of order. Both encoders
// make open groups: pictures stored after a key frame but shown before it
// lean on the group before. Every worker is turned by hand; the clock
// only moves when the workers sleep or a tick advances it.
#include <gtest/gtest.h>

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
// Fourteen seconds at five frames a second, a key frame every second.
constexpr int kFrames = 70;
constexpr int kGop = 5;
constexpr int32_t kFourTiles = 1;
// Kav codec codes: H.264, H.265 with B-frames, MPEG-4, MPEG-4 with B-frames.
constexpr uint8_t kCodes[kChannels] = {3, 10, 4, 4};
constexpr bool kBFrames[kChannels] = {false, true, false, true};

// The frame of second s (counted from the start) a picture of this luma
// shows; -1 when it shows none of that second's frames.
int FrameInSecond(uint8_t luma, uint32_t s)
{
    for (int n = int(s) * 5; n < int(s) * 5 + 5 && n < kFrames; ++n)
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
    bool PlaySetFromStart()
    {
        for (int c = 0; c < kChannels; ++c) {
            const bool bFrames = kBFrames[c];
            m_groups.push_back(MakeGroup(m_folder,
                                         {.framesPerFile = kFrames, .gop = kGop,
                                          .startSecond = kStart, .width = 160, .height = 120,
                                          .codecCode = kCodes[c], .encode = true,
                                          .bFrames = bFrames ? 2 : 0, .storedOrderStamps = bFrames,
                                          .lumaPerFrame = true},
                                         c + 1));
            if (!m_groups.back()) {
                ADD_FAILURE() << "channel " << c + 1 << " not written";
                return false;
            }
        }
        m_control->SetStartTime(kStart);
        m_control->SetEndTime(kStart + kFrames / 5 - 1);
        for (int c = 0; c < kChannels; ++c)
            m_control->Insert(m_groups[size_t(c)].get(), c, kStart, 1);
        m_control->Play(kStart, 1, 1, 1);
        return true;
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
        EXPECT_GE(FrameInSecond(s.luma, s.second - kStart), 0)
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
    const uint64_t playedFrom = m_clock.NowMs();
    std::map<int32_t, int> last;
    size_t seen = 0;
    int compared = 0;
    while (m_clock.NowMs() - playedFrom < 10'000) {
        TurnWorkers(m_clock, *m_control);
        std::lock_guard<std::mutex> lock(m_display.mutex);
        for (; seen < m_display.shown.size(); ++seen) {
            const CShownDisplay::Shown& s = m_display.shown[seen];
            const int frame = FrameInSecond(s.luma, s.second - kStart);
            ASSERT_GE(frame, 0) << "tile " << s.tile << " at " << m_clock.NowMs() - playedFrom;
            last[s.tile] = frame;
            if (last.size() < size_t(kChannels))
                continue;
            ++compared;
            for (const auto& [tile, other] : last)
                EXPECT_LE(std::abs(other - frame), 1)
                    << "tile " << tile << " shows frame " << other << " when tile " << s.tile
                    << " is handed frame " << frame << ", " << m_clock.NowMs() - playedFrom
                    << " ms into play";
        }
    }
    EXPECT_GT(compared, 100);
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
        EXPECT_GE(FrameInSecond(s.luma, s.second - kStart), 0)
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

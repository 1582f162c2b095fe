// A four-channel set whose last channel carries B-frames stamped in the order
// they are stored, played at normal speed in simulated time through the real
// engine: the decoder gives its pictures in presentation order, so their
// stored stamps come out of order. Every worker is turned by hand; the clock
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
// Kav codec codes: H.264, H.265, MPEG-4, MPEG-4 with B-frames.
constexpr uint8_t kCodes[kChannels] = {3, 10, 4, 4};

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
            shown.push_back({p.tile, uint32_t(p.frameTime2), p.planes[0] ? p.planes[0][0] : uint8_t(0)});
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
    for (int c = 0; c < kChannels; ++c) {
        const bool bFrames = c == kChannels - 1;
        m_groups.push_back(MakeGroup(m_folder,
                                     {.framesPerFile = kFrames, .gop = kGop, .startSecond = kStart,
                                      .width = 160, .height = 120, .codecCode = kCodes[c],
                                      .encode = true, .bFrames = bFrames ? 2 : 0,
                                      .storedOrderStamps = bFrames, .lumaPerFrame = true},
                                     c + 1));
        ASSERT_NE(m_groups.back(), nullptr) << "channel " << c + 1;
    }
    m_control->SetStartTime(kStart);
    m_control->SetEndTime(kStart + kFrames / 5 - 1);
    for (int c = 0; c < kChannels; ++c)
        m_control->Insert(m_groups[size_t(c)].get(), c, kStart, 1);
    m_control->Play(kStart, 1, 1, 1);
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

}  // namespace

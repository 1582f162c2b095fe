// A channel put into a tile while the others play, through the viewer's own
// path (the camera list's ShowChannel), in simulated time: the test reports
// each picture drawn as the tile window's tick does, and knows when every
// picture was taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TurnWorkers.h"
#include "ViewerTestBase.h"

namespace {

constexpr uint32_t kT0 = 1'700'000'000;
constexpr int kFps = 5;
constexpr int kFrames = 10 * kFps;
constexpr uint32_t kSetBack = 50;

// Pictures five a second from `start`, numbered on from `first`, a key frame
// a second.
void AddRun(CKavWriter& writer, uint32_t start, int first)
{
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> payload(16, 0x11);
        payload[0] = uint8_t(first + i);
        writer.AddVideo(3, i % kFps == 0 ? 1 : 0, 0, start + uint32_t(i / kFps),
                        uint32_t(i % kFps) * (1000 / kFps), 64, 48, std::move(payload));
    }
    writer.AddSegment(0, start, start + kFrames / kFps);
}

class ViewerChannelInsertTest : public ViewerTest {
protected:
    // One turn of every worker, then the tile window's tick: the time of the
    // last picture drawn becomes the viewer's current time.
    void Tick()
    {
        TurnWorkers(m_clock, m_core->GetPlayControl());
        std::lock_guard<std::mutex> lock(m_ui->tiles.display.mutex);
        const std::vector<RenderedPicture>& rendered = m_ui->tiles.display.rendered;
        for (; m_seen < rendered.size(); ++m_seen) {
            const RenderedPicture& p = rendered[m_seen];
            m_shown[p.tile].push_back(p.firstByte);
            m_last = p;
        }
        if (m_last)
            m_core->SetCurrentTime(m_last->frameTime1, m_last->frameTime2,
                                   m_core->GetTileChannel(m_last->tile));
    }

    std::string Seen(int32_t tile)
    {
        std::string text;
        for (const int n : m_shown[tile]) text += " #" + std::to_string(n);
        return text;
    }

    size_t m_seen = 0;
    std::optional<RenderedPicture> m_last;
    std::map<int32_t, std::vector<int>> m_shown;
};

// Channel 0 records 10 s, its recorder's clock is set back 50 s, and it
// records 10 s more; channel 1's camera records only those last 10 s, at the
// same moments. While channel 0 plays (or stands paused) at the picture of its
// second recording taken 5.4 s in, channel 1 is ticked on: the viewer gives
// the second shown, and from that second's first picture on channel 1 shows
// its pictures, each once and in order; channel 0 plays on undisturbed, none
// of its pictures twice.
TEST_F(ViewerChannelInsertTest, AChannelTickedOnShowsItsPicturesFromTheSecondShown)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "while paused" : "during play");
        Restart();
        m_seen = 0;
        m_last.reset();
        m_shown.clear();
        CKavWriter both(3), late(3);
        AddRun(both, kT0, 0);
        AddRun(both, kT0 + kFrames / kFps - kSetBack, kFrames);
        AddRun(late, kT0 + kFrames / kFps - kSetBack, 0);
        ASSERT_EQ(Load({m_folder.Write("both.kav", both.Build()),
                        m_folder.Write("late.kav", late.Build())}),
                  1);
        m_core->SelectTile(1, 1);
        m_core->RemoveSelectedChannel();
        ASSERT_EQ(m_core->GetTileChannel(0), 0);
        m_core->SelectTile(0, 1);
        m_core->Play();

        // Channel 0's picture taken 5.4 s into its second recording; channel
        // 1's first picture of that second is its number 25.
        const int moment = kFrames + 5 * kFps + 2;
        for (int i = 0; i < 60000 && (m_shown[0].empty() || m_shown[0].back() != moment); ++i)
            Tick();
        ASSERT_FALSE(m_shown[0].empty());
        ASSERT_EQ(m_shown[0].back(), moment) << Seen(0);
        if (paused) {
            m_core->Pause();
            Tick();
        }
        m_core->ShowChannel(1, 0);
        ASSERT_EQ(m_core->GetTileChannel(1), 1);
        for (int i = 0; i < 60000 && m_ui->bar.pauses.load() == 0; ++i)
            Tick();

        // A still handed over again as play starts shows nothing new.
        for (auto& [tile, shown] : m_shown)
            shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        std::vector<int> expected;
        for (int n = 5 * kFps; n < kFrames; ++n)
            expected.push_back(n);
        EXPECT_EQ(m_shown[1], expected) << "the channel ticked on showed" << Seen(1);
        expected.clear();
        for (int n = 0; n < 2 * kFrames; ++n)
            expected.push_back(n);
        EXPECT_EQ(m_shown[0], expected) << "the channel already shown showed" << Seen(0);
    }
}

}  // namespace

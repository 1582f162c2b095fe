// The stream information a dialog asks for on the command thread while the
// scheduler plays sound on its own: ThreadSanitizer watches the audio codec
// both touch. The scheduler is turned by hand on this test's thread, the
// questions come from a second one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "PlaySimulation.h"

namespace {

using StreamInfoRaceTest = PlaySimulationTest;

TEST_F(StreamInfoRaceTest, StreamInfoReadsTheSoundCodecWhileTheSchedulerPlaysSound)
{
    AddChannel(1, {{.start = kT0, .frames = 60, .audio = true, .audioCode = 1}});
    m_control_viewer.selectedTile = 0;
    InsertAll(kT0);
    m_control->Play(kT0, 1, 1, 1);
    std::atomic<bool> done{false};
    std::thread asker([&] {
        char16_t video[32] = {}, audio[32] = {};
        int32_t width = 0, height = 0;
        while (!done) {
            m_control->GetStreamInfo(1, video, &width, &height, audio);
        }
    });
    RunUntil(30);
    done = true;
    asker.join();
    char16_t video[32] = {}, audio[32] = {};
    int32_t width = 0, height = 0;
    m_control->GetStreamInfo(1, video, &width, &height, audio);
    EXPECT_EQ(std::u16string(audio), u"G.711");
}

}  // namespace

// The sound output against a recording fake of the engine port.
#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "playback/CAudioOutput.h"

namespace {

// Checks the sound output by the calls it makes on a fake engine port, each logged as a name and a
// number. A test drives the output, then takes the log through Calls(), which also empties it, so
// a comparison covers just the calls since the one before. The fake engine is shared, so it is
// reset before each test to keep one test's calls out of the next.
class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeEngine(); }
    static std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        std::vector<std::string> out;
        out.swap(FakeEngine().portCalls);
        return out;
    }
    static std::unique_ptr<CMediaFrame> Audio()
    {
        auto f = MakeFrame(1, 2, 100, 0);
        FrameInfo& info = f->GetInfo();
        info.streamType = STREAM_TYPE_AUDIO;
        info.codec = codec::G711;
        info.audioSampleRate = 8000;
        info.audioBits = 16;
        return f;
    }

    CFakeViewer m_viewer;
    CAudioOutput m_output;
};

TEST_F(AudioOutputTest, EachFrameBringsTheEngineVolumeInLineWithTheMuteState)
{
    m_output.Open(&m_viewer);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create:1"}));
    m_output.PlayFrame(Audio());  // engine at 50 already
    // The frame's media time goes with it (second 100, 0 ms).
    EXPECT_EQ(Calls(), (std::vector<std::string>{"at:100000", "decode:16", "codec:65536",
                                                 "format:2080006"}));
    m_output.SetMute(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"volume:0"}));
    // A volume change while muted is heard only until the next frame.
    m_output.SetVolume(80);
    // The engine stands at 80 by now while the output is still muted, so volume 0 has to go out
    // again ahead of the frame's own calls.
    m_output.PlayFrame(Audio());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"volume:80", "volume:0", "at:100000",
                                                 "decode:16", "codec:65536", "format:2080006"}));
    // Unmuting sends 80, the volume set during the mute, not the 50 from before it.
    m_output.SetMute(0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"volume:80"}));
    m_output.Start();
    m_output.Flush();
    m_output.Reset();
    m_output.Close();
    m_output.Close();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"play:1", "flush:1", "restart:1", "destroy:1"}));
}

TEST_F(AudioOutputTest, PicturesAndFramesCarryTheirMediaTime)
{
    m_output.Open(&m_viewer);
    Calls();
    m_output.ShowPicture(100, 600);
    auto frame = Audio();
    // Second 100 and 40 ms must arrive as 100 * 1000 + 40 = 100040.
    frame->GetInfo().milliseconds = 40;
    m_output.PlayFrame(std::move(frame));
    // A stamp beyond the second is no time: the frame still plays, the
    // picture is not taken as the clock.
    m_output.ShowPicture(100, 1000);
    frame = Audio();
    frame->GetInfo().milliseconds = 0xFFFFFFFFu;
    m_output.PlayFrame(std::move(frame));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"picture:100600", "at:100040", "decode:16",
                                                 "codec:65536", "format:2080006", "at:-1",
                                                 "decode:16", "codec:65536", "format:2080006"}));
}

TEST_F(AudioOutputTest, WithoutAPortSettingsAreIgnoredAndFramesStillFreed)
{
    // Open was not called, so both settings must leave the initial state: unmuted, volume 50.
    m_output.SetMute(1);
    m_output.SetVolume(10);
    EXPECT_EQ(m_output.IsMuted(), 0);
    EXPECT_EQ(m_output.GetVolume(), 50);
    m_output.PlayFrame(Audio());
    m_output.Start();
    std::vector<std::string> calls = Calls();
    // Just the last call is compared: Start still reaches the engine, with 0 where an opened
    // output logs 1.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "play:0");
}

TEST_F(AudioOutputTest, OpeningAgainReleasesTheEarlierPort)
{
    m_output.Open(&m_viewer);
    m_output.Open(&m_viewer);
    m_output.Close();
    // Both creates come before the first destroy: the earlier port is still held while the new one
    // is made.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create:1", "create:1", "destroy:1",
                                                 "destroy:1"}));
}

}  // namespace

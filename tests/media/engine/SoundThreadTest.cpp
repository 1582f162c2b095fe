// The sound renderer's feeder against Stop, Restart, Flush, the volume calls
// and destruction, in the sound layer's test mode: a player thread moves the
// play cursor (as the device's thread would) while the others call in.
// Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "media/engine/CDSAudioRenderer.h"
#include "media/engine/CMedia.h"
#include "media/engine/Vidrune.h"
#include "platform/dsound/IDirectSound8.h"
#include "support/WaitFor.h"

namespace {

int g_window;

class SoundThreadTest : public testing::Test {
protected:
    void SetUp() override { SetDirectSoundTestMode(true); }
    void TearDown() override { SetDirectSoundTestMode(false); }
};

// Plays the buffer it holds a reference to until told to stop.
class CPlayer {
public:
    explicit CPlayer(IDirectSoundBuffer8* buffer) : m_buffer(buffer)
    {
        m_buffer->AddRef();
        m_thread = std::thread([this] {
            while (!m_stop.load()) m_buffer->TestPlay(320, nullptr);
        });
    }
    ~CPlayer()
    {
        m_stop = true;
        m_thread.join();
        m_buffer->Release();
    }

private:
    IDirectSoundBuffer8* m_buffer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(SoundThreadTest, FeederAgainstStopRestartAndTheVolumeCalls)
{
    CDSAudioRenderer r(&g_window);
    ASSERT_EQ(r.Init(), 0);
    ASSERT_EQ(r.Open(1, 8000, 16), 1);
    std::atomic<bool> stop{false};
    // The scheduler's calls: stamped and plain chunks, and the picture's
    // clock (which keeps the feeder dropping and padding).
    std::thread writer([&] {
        std::vector<uint8_t> chunk(700, 0x33);
        for (int64_t us = 0; !stop.load(); us += 43'750) {
            r.WriteAt(chunk.data(), int(chunk.size()), us);
            r.Write(chunk.data(), int(chunk.size()));
            r.ShowPicture(us % 2'000'000);
        }
    });
    for (int round = 0; round < 12; ++round) {
        {
            CPlayer player(r.SecondBuffer());
            for (int i = 0; i < 40; ++i) {
                r.SetVolume(i * 3);
                r.Mute(i % 2);
                r.Flush();
                r.Play();
            }
        }
        if (round % 2)
            r.Restart();
        else
            r.Open(2, 16000, 16);
        r.Play();
    }
    stop = true;
    writer.join();
    // Through the storm the feeder may rightly have dropped everything (the
    // picture's clock jumps about); after it, it still feeds: sound written
    // now is taken as the player moves on.
    r.Flush();
    r.Play();
    const int before = r.SegmentsWritten();
    std::vector<uint8_t> chunk(700, 0x33);
    for (int i = 0; i < 8; ++i)
        r.Write(chunk.data(), int(chunk.size()));
    {
        CPlayer player(r.SecondBuffer());
        WaitFor([&] { return r.SegmentsWritten() > before; });
    }
    EXPECT_GT(r.SegmentsWritten(), before);
}

TEST_F(SoundThreadTest, DestructionWhileTheFeederIsBusy)
{
    for (int round = 0; round < 20; ++round) {
        auto* r = new CDSAudioRenderer(&g_window);
        ASSERT_EQ(r->Init(), 0);
        ASSERT_EQ(r->Open(1, 8000, 16), 1);
        std::vector<uint8_t> chunk(5000, 0x44);
        for (int i = 0; i < 8; ++i) r->Write(chunk.data(), int(chunk.size()));
        {
            CPlayer player(r->SecondBuffer());
            while (r->SegmentsWritten() < 3) std::this_thread::yield();
            // The player goes on signalling while the renderer goes.
            delete r;
        }
    }
}

TEST_F(SoundThreadTest, PortsMadeAndDestroyedWhileOthersPlay)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            std::vector<uint8_t> payload(320, 0x5A);
            for (int i = 0; i < 10; ++i) {
                CMedia* port = Vidrune_create(&g_window, &g_window);
                ASSERT_NE(port, nullptr);
                for (int f = 0; f < 5; ++f)
                    Vidrune_decode_audio_at(port, payload.data(), int(payload.size()), 0x10000000,
                                            1, 8000, 16, f * 40);
                Vidrune_sync_audio(port, 100);
                Vidrune_set_volume(port, i * 10);
                Vidrune_flush_audio(port);
                Vidrune_destroy(port);
            }
        });
    }
    for (std::thread& t : threads) t.join();
}

}  // namespace

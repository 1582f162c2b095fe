// Real AAC frames (FFmpeg's encoder, ADTS framed) through the engine port, in
// the sound layer's test mode: the sound renderer plays at the rate the
// stream decodes to, whatever rate the frames are labelled with. The pitch of
// what the renderer plays, at its own rate, tells.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "media/engine/CMedia.h"
#include "media/engine/Vidrune.h"
#include "support/CTestAacEncoder.h"

namespace {

using soundtest::WaitFor;

constexpr uint32_t kAacFlag = 0x20000000;
constexpr double kTone = 440.0;

int g_child, g_parent;

class PortAacTest : public testing::Test {
protected:
    void SetUp() override
    {
        // FFmpeg stays loaded after the engine lets it go, as in a program.
        for (const char* name : {"libavutil.so.57", "libswscale.so.6", "libavcodec.so.59"})
            dlopen(name, RTLD_NOW | RTLD_LOCAL);
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        m_port = Vidrune_create(&g_child, &g_parent);
        ASSERT_NE(m_port, nullptr);
    }
    void TearDown() override
    {
        Vidrune_destroy(m_port);
        Vidrune_term();
    }

    static std::vector<std::vector<uint8_t>> Frames(int rate, int channels, double seconds)
    {
        CTestAacEncoder encoder;
        std::vector<std::vector<uint8_t>> frames;
        EXPECT_TRUE(encoder.Open(rate, channels, kTone));
        EXPECT_TRUE(encoder.Encode(int(seconds * rate / 1024), &frames));
        return frames;
    }

    // The renderer's rate, from its segment (a tenth of a second, mono, 16 bits).
    int RendererRate() const
    {
        CDSAudioRenderer* r = m_port->GetAudioRenderer();
        return r && r->SecondBuffer() ? r->SegmentSize() * 5 : 0;
    }

    // Plays what is queued, a segment at a time, and a few silent segments on.
    std::vector<int16_t> PlayOut()
    {
        CDSAudioRenderer* r = m_port->GetAudioRenderer();
        std::vector<int16_t> samples;
        int quiet = 0;
        for (int n = 0; n < 1000 && quiet < 3; ++n) {
            std::vector<uint8_t> out;
            const int wakes = r->WakesAnswered();
            EXPECT_EQ(r->SecondBuffer()->TestPlay(DWORD(r->SegmentSize()), &out), DS_OK);
            EXPECT_TRUE(WaitFor([&] { return r->WakesAnswered() > wakes; }));
            for (size_t i = 0; i + 1 < out.size(); i += 2)
                samples.push_back(int16_t(uint16_t(out[i] | (out[i + 1] << 8))));
            quiet = r->QueuedChunks() == 0 ? quiet + 1 : 0;
        }
        return samples;
    }

    soundtest::CSteppedSoundMode m_mode;
    CMedia* m_port = nullptr;
};

// Upward zero crossings (with a little hysteresis) per second of the sound,
// from its first loud sample to its last.
double Pitch(const std::vector<int16_t>& s, int rate)
{
    size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(s[first]) < 2000) ++first;
    while (last > first && std::abs(s[last - 1]) < 2000) --last;
    int crossings = 0;
    bool low = false;
    for (size_t i = first; i < last; ++i) {
        if (s[i] < -1000)
            low = true;
        else if (low && s[i] > 1000) {
            low = false;
            ++crossings;
        }
    }
    return last > first ? crossings * double(rate) / double(last - first) : 0.0;
}

TEST_F(PortAacTest, TheRendererPlaysAtTheStreamsOwnRate)
{
    struct Case {
        const char* name;
        int rate, channels;             // the stream's
        int labelRate, labelChannels;   // the frames'
    } cases[] = {
        {"mono 16 kHz in frames labelled 8 kHz", 16000, 1, 8000, 1},
        {"stereo 44.1 kHz", 44100, 2, 44100, 2},
        {"mono 8 kHz", 8000, 1, 8000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vidrune_destroy(m_port);  // a fresh port for each stream
        m_port = Vidrune_create(&g_child, &g_parent);
        ASSERT_NE(m_port, nullptr);
        for (const auto& f : Frames(c.rate, c.channels, 1.5))
            ASSERT_EQ(Vidrune_decode_audio(m_port, f.data(), int(f.size()), kAacFlag,
                                           c.labelChannels, c.labelRate, 16),
                      0);
        EXPECT_EQ(RendererRate(), c.rate);
        const std::vector<int16_t> played = PlayOut();
        const double pitch = Pitch(played, RendererRate());
        RecordProperty(std::string("pitch ") + c.name, int(pitch));
        EXPECT_NEAR(pitch, kTone, kTone * 0.02) << "played at " << RendererRate() << " Hz";
        EXPECT_GT(played.size(), size_t(c.rate)) << "a second and more";
    }
}

TEST_F(PortAacTest, AFlagChangeToAacOpensAtTheDecodedRate)
{
    const std::vector<uint8_t> g726(160, 0x5A);
    ASSERT_EQ(Vidrune_decode_audio(m_port, g726.data(), 160, 0x20000, 1, 8000, 16), 0);
    EXPECT_EQ(RendererRate(), 8000);
    const auto frames = Frames(16000, 1, 0.5);
    ASSERT_GT(frames.size(), 3u);
    EXPECT_EQ(Vidrune_decode_audio(m_port, frames[0].data(), int(frames[0].size()), kAacFlag, 1,
                                   8000, 16),
              0);
    EXPECT_EQ(RendererRate(), 16000);
    // Bytes that are no AAC fail; the renderer stays as it is.
    EXPECT_EQ(Vidrune_decode_audio(m_port, g726.data(), 160, kAacFlag, 1, 8000, 16), 12293);
    EXPECT_EQ(RendererRate(), 16000);
    EXPECT_EQ(Vidrune_decode_audio(m_port, frames[1].data(), int(frames[1].size()), kAacFlag, 1,
                                   8000, 16),
              0);
}

}  // namespace

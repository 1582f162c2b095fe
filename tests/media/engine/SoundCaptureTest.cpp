// Sound through a real SDL2 device: the disk driver writes what it plays into
// a file in the build tree (kept as an artefact), at the pace of real time.
// The decoders' own output must be found in it in order, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CaptureMatch.h"
#include "SoundTestSupport.h"
#include "media/engine/CMedia.h"
#include "media/engine/Vidrune.h"
#include "platform/core/ClockSource.h"
#include "platform/core/DebugSink.h"
#include "platform/core/ManualClock.h"
#include "playback/CAudioOutput.h"
#include "playback/PipelineFakes.h"
#include "support/CTestAudioEncoder.h"

namespace {

using soundtest::WaitFor;

constexpr uint32_t kMuLawFlag = 0x10000000;  // G.711 µ-law frames, 1 channel, 8,000 Hz
constexpr uint32_t kRawFlag = 0x800000;      // raw 16-bit PCM, 1 channel, 16,000 Hz
constexpr uint32_t kUnknownFlag = 0x1;

int g_child, g_parent;

std::string CapturePath(const std::string& name)
{
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    return std::string(VANTORY_ARTEFACT_DIR) + "/" + name + ".raw";
}

std::vector<std::vector<uint8_t>> MuLawFrames(int count)
{
    CTestAudioEncoder encoder;
    EXPECT_TRUE(encoder.Open(440.0));
    std::vector<std::vector<uint8_t>> frames{size_t(count)};
    for (auto& f : frames) EXPECT_TRUE(encoder.Encode(320, &f));
    return frames;
}

std::vector<std::vector<uint8_t>> RawFrames(int count)
{
    std::vector<std::vector<uint8_t>> frames;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> f;
        for (int s = 0; s < 640; ++s, ++n) {
            const auto v = int16_t(std::lrint(9000 * std::sin(n * 2 * M_PI * 523.0 / 16000)) | 1);
            f.push_back(uint8_t(v & 0xFF));
            f.push_back(uint8_t((v >> 8) & 0xFF));
        }
        frames.push_back(f);
    }
    return frames;
}

// Waits until everything queued has been played out and a few silent
// segments followed, then closes the port (and with it the capture).
void PlayOut(CMedia* port)
{
    CDSAudioRenderer* r = port->GetAudioRenderer();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(WaitFor([&] { return r->QueuedChunks() == 0; }));
    const int written = r->SegmentsWritten();
    ASSERT_TRUE(WaitFor([&] { return r->SegmentsWritten() >= written + 4; }));
}

struct Scenario {
    const char* name;
    uint32_t flag;
    int rate;
    int volume;
    int tolerance;
};

class SoundCaptureTest : public testing::TestWithParam<Scenario> {};

TEST_P(SoundCaptureTest, TheDecodersOutputReachesTheDevice)
{
    const Scenario& s = GetParam();
    const auto frames = s.flag == kRawFlag ? RawFrames(50) : MuLawFrames(50);
    const std::vector<int16_t> decoded = soundtest::DecodedSamples(s.flag, frames);
    const double gain = std::pow(10.0, CDSAudioRenderer::BufferVolume(s.volume) / 2000.0);
    std::vector<int16_t> expected;
    for (int16_t v : decoded) expected.push_back(int16_t(std::lrint(v * gain)));

    const std::string path = CapturePath(s.name);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    CMedia* port = Vidrune_create(&g_child, &g_parent);
    ASSERT_NE(port, nullptr);
    // A frame of no known codec makes the sound renderer without opening a
    // device, so the volume is set before the first segment plays.
    ASSERT_EQ(Vidrune_decode_audio(port, frames[0].data(), 4, kUnknownFlag, 1, 8000, 16), 12288);
    ASSERT_EQ(Vidrune_set_volume(port, s.volume), 0);
    for (const auto& f : frames)
        ASSERT_EQ(Vidrune_decode_audio(port, f.data(), int(f.size()), s.flag, 1, s.rate, 16), 0);
    PlayOut(port);
    Vidrune_destroy(port);

    const std::vector<int16_t> capture = soundtest::ReadCapture(path);
    const size_t segment = size_t(s.rate) / 10;
    const soundtest::CaptureMatch m =
        soundtest::FindInCapture(capture, expected, segment, s.tolerance);
    EXPECT_EQ(m.matched, expected.size()) << "capture of " << capture.size() << " samples";
    for (size_t i = 0; i < m.start && i < capture.size(); ++i)
        ASSERT_EQ(capture[i], 0) << "before the sound, at " << i;
}

INSTANTIATE_TEST_SUITE_P(Captures, SoundCaptureTest,
                         testing::Values(Scenario{"mulaw_volume100", kMuLawFlag, 8000, 100, 0},
                                         Scenario{"raw_volume100", kRawFlag, 16000, 100, 0},
                                         Scenario{"mulaw_volume50", kMuLawFlag, 8000, 50, 1}),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

TEST(SoundCaptureMuteTest, SilenceWhileTheOutputIsMuted)
{
    const auto frames = MuLawFrames(25);
    const std::string path = CapturePath("mulaw_muted");
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    CFakeViewer viewer;
    CAudioOutput output;
    output.Open(&viewer);
    output.SetMute(1);
    for (const auto& f : frames) {
        FrameInfo info{};
        info.streamType = STREAM_TYPE_AUDIO;
        info.codec = kMuLawFlag;
        info.kind = 1;  // channels
        info.audioSampleRate = 8000;
        info.audioBits = 16;
        info.plainLength = int32_t(f.size());
        ByteBuffer payload = AllocatePayload(f.size());
        std::memcpy(payload.get(), f.data(), f.size());
        output.PlayFrame(
            std::make_unique<CMediaFrame>(info, 0, std::move(payload), int32_t(f.size())));
    }
    ASSERT_TRUE(output.IsMuted());
    // The queued second of sound and more have been played once the device
    // wrote two seconds (it writes silence from the moment it opens).
    ASSERT_TRUE(WaitFor([&] {
        std::error_code error;
        return std::filesystem::file_size(path, error) >= 2 * 16000;
    }));
    output.Close();

    const std::vector<int16_t> capture = soundtest::ReadCapture(path);
    EXPECT_GT(capture.size(), 8000u) << "the device played";
    size_t loud = 0;
    for (int16_t v : capture) loud += v != 0;
    EXPECT_EQ(loud, 0u);
}

TEST(SoundStartTest, ARendererThatCouldNotStartIsKeptAndTriedAgainLater)
{
    // No driver of that name: DirectSound cannot be made. Every other test has
    // closed its devices, so SDL starts its audio again and reads the name.
    const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    setenv("SDL_DISKAUDIOFILE", CapturePath("started_again").c_str(), 1);
    const auto frames = MuLawFrames(1);
    CMedia* port = Vidrune_create(&g_child, &g_parent);
    ASSERT_NE(port, nullptr);
    const uint8_t* data = frames[0].data();
    EXPECT_EQ(Vidrune_decode_audio(port, data, 320, kMuLawFlag, 1, 8000, 16), 12289);
    ASSERT_NE(port->GetAudioRenderer(), nullptr) << "kept";
    EXPECT_EQ(Vidrune_decode_audio(port, data, 320, kMuLawFlag, 1, 8000, 16), 12288)
        << "not tried again at once";
    EXPECT_EQ(port->GetAudioRenderer()->OpenAttempts(), 0);
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    // After the wait an open starts DirectSound again but still answers no;
    // the next frame opens.
    int result = 0;
    EXPECT_TRUE(WaitFor([&] {
        result = Vidrune_decode_audio(port, data, 320, kMuLawFlag, 1, 8000, 16);
        return result != 12288;
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(port->GetAudioRenderer()->OpenAttempts(), 2);
    Vidrune_destroy(port);
}

TEST(SoundStartTest, WithoutADeviceRetriesWaitLongerAndLogOnce)
{
    // The disk driver cannot open a file there: every device open fails, as
    // without a sound card. Frames come every 40 ms for 30 s of a stepped clock.
    const std::string missing = "/nonexistent/vantory/no_device.raw";
    setenv("SDL_DISKAUDIOFILE", missing.c_str(), 1);
    platform::CManualClock clock;
    clock.SetAutoAdvance(false);
    platform::SetClockSource(&clock);
    platform::CDebugSink::StartCapture();
    const auto frames = MuLawFrames(1);
    const uint8_t* data = frames[0].data();
    CMedia* port = Vidrune_create(&g_child, &g_parent);
    ASSERT_NE(port, nullptr);
    std::vector<int> attemptsAt;  // open attempts at each full second
    for (int ms = 0; ms < 30'000; ms += 40) {
        EXPECT_EQ(Vidrune_decode_audio(port, data, 320, kMuLawFlag, 1, 8000, 16), 12288);
        if (ms % 1000 == 0)
            attemptsAt.push_back(port->GetAudioRenderer()->OpenAttempts());
        clock.Advance(40);
    }
    const auto lines = platform::CDebugSink::TakeCaptured();
    platform::CDebugSink::StopCapture();
    const int attempts = port->GetAudioRenderer()->OpenAttempts();
    RecordProperty("open_attempts", attempts);
    // 250 ms, doubling up to 4 s: about a dozen in 30 s, not one a frame.
    EXPECT_GE(attempts, 6);
    EXPECT_LE(attempts, 14);
    EXPECT_LE(attemptsAt[29] - attemptsAt[20], 3) << "at most one in four seconds by now";
    auto count = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("[Vidrune3] Can't Create Sound Buffer!"), 1);
    EXPECT_EQ(count("SDL audio device:"), 1);
    EXPECT_EQ(count("[Vidrune3] No sound device"), 1);

    // A device again: the next attempt opens it, and sound flows.
    setenv("SDL_DISKAUDIOFILE", CapturePath("device_back").c_str(), 1);
    int result = 12288;
    for (int ms = 0; ms <= 4000 && result != 0; ms += 40) {
        result = Vidrune_decode_audio(port, data, 320, kMuLawFlag, 1, 8000, 16);
        clock.Advance(40);
    }
    EXPECT_EQ(result, 0);
    Vidrune_destroy(port);
    platform::SetClockSource(nullptr);
}

}  // namespace

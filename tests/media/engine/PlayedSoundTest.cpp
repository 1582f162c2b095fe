// End to end: the play control plays a two-channel set whose first channel
// carries µ-law sound, tile 0 selected; the sound reaches SDL's disk driver.
// A busy machine makes the player drop sound to keep it with the picture, so
// what is heard is set against what the player says it left out, not against
// a share of the whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureMatch.h"
#include "SoundTestSupport.h"
#include "media/engine/Vidrune.h"
#include "platform/dsound/CDSoundRing.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/PipelineFakes.h"
#include "playback/PlaybackSets.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kPictures = 30;  // six seconds
constexpr uint32_t kMuLawFlag = 0x10000000;
constexpr int kSoundFrames = kPictures * 5;
constexpr uint64_t kSamplesPerFrame = 320;  // 16-bit mono once decoded

class CTwoTileViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

// Everything the devices were handed, across device restarts.
std::mutex g_tapMutex;
std::vector<int16_t> g_tapped;

void Tap(const uint8_t* out, uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(g_tapMutex);
    for (uint32_t i = 0; i + 1 < bytes; i += 2)
        g_tapped.push_back(int16_t(uint16_t(out[i] | (out[i + 1] << 8))));
}

std::vector<int16_t> Tapped()
{
    std::lock_guard<std::mutex> lock(g_tapMutex);
    return g_tapped;
}

size_t Heard(const std::vector<int64_t>& source)
{
    size_t heard = 0;
    for (int64_t s : source) heard += s >= 0;
    return heard;
}

TEST(PlayedSoundTest, TheSelectedChannelsSoundPlays)
{
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    const std::string path = std::string(VANTORY_ARTEFACT_DIR) + "/played_set.raw";
    std::filesystem::remove(path);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    {
        std::lock_guard<std::mutex> lock(g_tapMutex);
        g_tapped.clear();
    }
    CDSoundRing::SetRenderTap(&Tap);

    const std::vector<int16_t> expected =
        soundtest::DecodedSamples(kMuLawFlag, GroupSoundFrames(kSoundFrames, true));
    ASSERT_EQ(expected.size(), kSoundFrames * kSamplesPerFrame);

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CFakeTileDisplay display;
    CTwoTileViewer viewer;
    viewer.layout = 1;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    std::vector<int16_t> capture;
    uint64_t leftOut = 0;
    {
        CTempFolder folder;
        std::vector<std::unique_ptr<CFileGroup>> groups;
        CKavPlayControl control;
        control.Init(&viewer);
        control.SetVolume(100);
        for (int c = 0; c < 2; ++c) {
            groups.push_back(MakeGroup(folder,
                                       {.framesPerFile = kPictures,
                                        .gop = 10,
                                        .startSecond = kStart,
                                        .width = 160,
                                        .height = 120,
                                        .encode = true,
                                        .hue = c * 40,
                                        .sound = c == 0,
                                        .tonePerSecond = true},
                                       c + 1));
            ASSERT_NE(groups.back(), nullptr);
        }
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + kPictures / 5 - 1));
        for (int c = 0; c < 2; ++c) control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        control.Play(kStart, 1, 1, 1);
        // Until every sample of the channel is heard or left out; the device
        // goes on playing at the end of the data, so the last is played too.
        const CAudioOutput& output = control.GetAudioOutput();
        auto leftOutSamples = [&] {
            return output.LeftOutFrames() * kSamplesPerFrame + output.DroppedBytes() / 2;
        };
        EXPECT_TRUE(soundtest::WaitFor(
            [&] {
                leftOut = leftOutSamples();
                capture = Tapped();
                return Heard(soundtest::SourceIndices(capture, expected)) + leftOut >=
                       expected.size();
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }));
        control.Pause();
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    CDSoundRing::SetRenderTap(nullptr);
    Vidrune_term();

    // Every sample is heard once or left out, and what is heard is the
    // channel's sound, in order. How much keeping with the picture drops is
    // the renderer's tests' business, on a stepped clock.
    const std::vector<int64_t> source = soundtest::SourceIndices(capture, expected);
    const size_t heard = Heard(source);
    size_t stray = 0, backwards = 0;
    int64_t last = -1;
    for (size_t i = 0; i < capture.size(); ++i) {
        if (source[i] < 0) {
            stray += capture[i] != 0;
            continue;
        }
        backwards += source[i] <= last;
        last = source[i];
    }
    RecordProperty("heard_samples", int(heard));
    RecordProperty("left_out_samples", int(leftOut));
    EXPECT_EQ(heard + leftOut, expected.size())
        << heard << " samples heard, " << leftOut << " left out";
    EXPECT_GT(heard, 0u);
    EXPECT_EQ(stray, 0u) << "sound that is not the channel's";
    EXPECT_EQ(backwards, 0u) << "sound out of order";
}

}  // namespace

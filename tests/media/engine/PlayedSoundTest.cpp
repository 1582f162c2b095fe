// End to end: the play control plays a two-channel set whose first channel
// carries µ-law sound, tile 0 selected; the sound reaches SDL's disk driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CaptureMatch.h"
#include "SoundTestSupport.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/PipelineFakes.h"
#include "playback/PlaybackSets.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kPictures = 30;  // six seconds
constexpr uint32_t kMuLawFlag = 0x10000000;

class CTwoTileViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

uintmax_t FileSize(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

TEST(PlayedSoundTest, TheSelectedChannelsSoundPlays)
{
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    const std::string path = std::string(VANTORY_ARTEFACT_DIR) + "/played_set.raw";
    std::filesystem::remove(path);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CFakeTileDisplay display;
    CTwoTileViewer viewer;
    viewer.layout = 1;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    std::vector<int16_t> capture;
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
                                        .sound = c == 0},
                                       c + 1));
            ASSERT_NE(groups.back(), nullptr);
        }
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + kPictures / 5 - 1));
        for (int c = 0; c < 2; ++c) control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        control.Play(kStart, 1, 1, 1);
        // Until the last second but one is played (the last is where the data
        // ends), and the device has written another second and a half (it
        // writes at the pace of real time).
        EXPECT_TRUE(soundtest::WaitFor(
            [&] { return control.GetCurrentSecond() >= kStart + kPictures / 5 - 2; }));
        const uintmax_t reached = FileSize(path);
        EXPECT_TRUE(soundtest::WaitFor([&] { return FileSize(path) >= reached + 24000; }));
        // Read before the pause: it restarts the sound renderer, and the disk
        // driver starts a new file for the new device.
        capture = soundtest::ReadCapture(path);
        control.Pause();
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();

    const std::vector<int16_t> expected =
        soundtest::DecodedSamples(kMuLawFlag, GroupSoundFrames(kPictures * 5));
    const soundtest::CaptureMatch m = soundtest::LongestPartInCapture(capture, expected, 800);
    RecordProperty("matched_samples", int(m.matched));
    EXPECT_GE(m.matched, 8000u) << "of " << expected.size() << " samples; capture of "
                                << capture.size();
}

}  // namespace

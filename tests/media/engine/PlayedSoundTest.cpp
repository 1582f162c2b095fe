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
                                        .sound = c == 0,
                                        .tonePerSecond = true},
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

    // Everything heard is the channel's sound, in order; what it leaves out
    // is only what keeping with the picture dropped. The second before the
    // last (reached) has been heard whole.
    const std::vector<int16_t> expected =
        soundtest::DecodedSamples(kMuLawFlag, GroupSoundFrames(kPictures * 5, true));
    const std::vector<int64_t> source = soundtest::SourceIndices(capture, expected);
    size_t heard = 0, stray = 0, backwards = 0;
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < capture.size(); ++i) {
        if (source[i] < 0) {
            stray += capture[i] != 0;
            continue;
        }
        backwards += source[i] <= last;
        last = source[i];
        first = first < 0 ? source[i] : first;
        ++heard;
    }
    RecordProperty("heard_samples", int(heard));
    EXPECT_EQ(stray, 0u) << "sound that is not the channel's";
    EXPECT_EQ(backwards, 0u) << "sound out of order";
    EXPECT_LE(first, 8000) << "from the first second";
    EXPECT_GE(last, int64_t(kPictures / 5 - 2) * 8000) << "through the second before the last";
    // Drops keep the sound with the picture: a few tens of ms now and then.
    EXPECT_GE(double(heard), 0.95 * double(last - first + 1))
        << heard << " of " << (last - first + 1) << " samples heard; capture of "
        << capture.size();
}

}  // namespace

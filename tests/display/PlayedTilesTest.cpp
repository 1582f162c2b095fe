// End to end: the play control drives a generated 16-channel set into the
// tile window (real timer, real decoding, the renderer's own thread). Every
// channel's first two seconds are grey, then it has a colour of its own. The
// stills Insert shows are grey in every tile; after a few seconds of play
// every tile of the 4 x 4 layout shows its own channel's colour. The grabbed
// windows are kept as PNGs in the test's build folder.
#include "ui/tiles/CDisplay.h"
#include "ui/tiles/CDisplayLib.h"
#include "media/engine/Vidrune.h"
#include "platform/d3d9/Bt601Reference.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/PipelineFakes.h"
#include "playback/PlaybackSets.h"

#include "NotedTiles.h"
#include "PumpAndKeep.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr uint32_t kStart = 1'700'000'000;
// The viewer's and the display's id of the 4 x 4 layout.
constexpr int32_t kLayout4x4 = 8;
// The first second in each channel's own colour: reached only by playing.
constexpr uint32_t kPlayedSecond = kStart + 2;
// Flat H.264 pictures come back within a level or so of what was encoded.
constexpr int kTolerance = 4;

// The channels' first two seconds: mid grey, far from every channel colour.
constexpr std::array<uint8_t, 3> kLeadInYuv = {126, 128, 128};

struct ChannelColour {
    std::array<uint8_t, 3> yuv;  // studio-range Y, Cb, Cr as encoded
    uint32_t argb;               // how the display shows that Y, Cb, Cr
};

// Sixteen colours from three levels per primary, greys left out: any two,
// and any one and the dark grey background, differ by far more than the
// tolerance in some primary.
std::vector<ChannelColour> ChannelColours()
{
    std::vector<ChannelColour> colours;
    const int levels[3] = {40, 128, 215};
    for (int r : levels)
        for (int g : levels)
            for (int b : levels) {
                if ((r == g && g == b) || colours.size() == kChannels)
                    continue;
                const auto y = uint8_t(16 + (66 * r + 129 * g + 25 * b + 128) / 256);
                const auto cb = uint8_t(128 + (-38 * r - 74 * g + 112 * b + 128) / 256);
                const auto cr = uint8_t(128 + (112 * r - 94 * g - 18 * b + 128) / 256);
                colours.push_back({{y, cb, cr}, ReferenceArgb(y, cb, cr)});
            }
    return colours;
}

// The tile window as the render workers see it, noting the newest second
// each tile was handed.
class CWatchedTiles : public CNotedTiles {
public:
    // Tiles not yet handed a picture of second or later.
    std::vector<int> Behind(uint32_t second)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> behind;
        for (int tile = 0; tile < kChannels; ++tile)
            if (m_newest[size_t(tile)] < second)
                behind.push_back(tile);
        return behind;
    }

protected:
    void Note(const VideoPicture& picture, int32_t result) override
    {
        if (result == 0 && picture.tile >= 0 && picture.tile < kChannels) {
            uint32_t& newest = m_newest[size_t(picture.tile)];
            newest = std::max(newest, picture.frameTime2);
        }
    }

private:
    std::array<uint32_t, kChannels> m_newest{};
};

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string Listed(const std::vector<int>& tiles)
{
    std::string text;
    for (int tile : tiles)
        text += " " + std::to_string(tile);
    return text;
}

// A grabbed window and where it was kept.
struct Grab {
    QImage image;
    std::string path;
};

}  // namespace

class PlayedTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.resize(800, 600);
        m_parent.show();
        ASSERT_TRUE(m_tiles.Create(&m_parent));
        m_tiles.resize(800, 600);
        m_tiles.show();
        const RECT area{0, 0, 800, 600};
        ASSERT_TRUE(m_tiles.CreateDisplayWindow(kChannels, &area, kLayout4x4));
        ASSERT_TRUE(m_display.HasWindow());
        QCoreApplication::processEvents();
    }

    // Waits until the window shows every upload made before, grabs the
    // window and keeps it in the artefact folder as name.
    bool GrabAfterPresents(const char* name, Grab* out)
    {
        const uint64_t changes = m_display.Renderer()->ChangeCount();
        const bool presented =
            PumpUntil([&] { return m_display.Renderer()->Shows(changes); },
                      [&] { m_tiles.AwaitPicture(std::chrono::milliseconds(5)); });
        out->image = m_display.grab().toImage();
        out->path = KeepArtefact(out->image, name);
        return presented;
    }

    // Each tile's centre against the colour wanted for it.
    template <typename Want>
    void ProbeCentres(const Grab& grab, Want want)
    {
        ASSERT_FALSE(grab.image.isNull());
        for (int tile = 0; tile < kChannels; ++tile) {
            RECT r{};
            ASSERT_EQ(m_display.GetTileRect(tile, &r), 1);
            const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            const uint32_t got = grab.image.pixel(centre);
            EXPECT_TRUE(NearArgb(got, want(tile), kTolerance))
                << "tile " << tile << " (channel " << tile + 1 << ") shows " << Hex(got) << ", wanted "
                << Hex(want(tile)) << "; see " << grab.path;
        }
    }

    QWidget m_parent;
    // Outlive the tile window, which draws their tiles' state until it goes.
    std::vector<std::unique_ptr<CFileGroup>> m_groups;
    CWatchedTiles m_tiles;
    CDisplayLib& m_display = *m_tiles.GetDisplayLib();
};


TEST_F(PlayedTiles, SixteenChannelsPlayIntoTheirTilesOfTheFourByFourLayout)
{
    const std::vector<ChannelColour> colours = ChannelColours();
    ASSERT_EQ(colours.size(), size_t(kChannels));
    ASSERT_EQ(m_display.GetLayout(), kLayout4x4);

    CTempFolder folder;
    std::vector<std::unique_ptr<CFileGroup>>& groups = m_groups;
    for (int c = 0; c < kChannels; ++c) {
        // Ten seconds at five pictures a second, a key frame each second.
        groups.push_back(MakeGroup(folder,
                                   {.framesPerFile = 50, .gop = 5, .startSecond = kStart, .width = 320,
                                    .height = 240, .encode = true,
                                    .flatYuv = {kLeadInYuv, kLeadInYuv, colours[size_t(c)].yuv}},
                                   c + 1));
        ASSERT_NE(groups.back(), nullptr) << "channel " << c + 1;
    }

    // Bound channels show no icon; the OSD is off (no viewer).
    for (int c = 0; c < kChannels; ++c)
        m_tiles.SetTileFileGroup(c, groups[size_t(c)].get());

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CChannelRenderer::SetTileDisplay(&m_tiles);
    CViewer viewer;
    viewer.layout = kLayout4x4;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;

    bool stillsShown = false, played = false, stillsPresented = false, playPresented = false;
    Grab stills, playing;
    {
        CKavPlayControl control;
        control.Init(&viewer);
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + 9));
        for (int c = 0; c < kChannels; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        const auto await = [&] { m_tiles.AwaitPicture(std::chrono::milliseconds(20)); };
        stillsShown = PumpUntil([&] { return m_tiles.Behind(kStart).empty(); }, await);
        stillsPresented = GrabAfterPresents("inserted_16_tiles.png", &stills);
        if (stillsShown) {
            control.Play(kStart, 1, 1, 1);
            played = PumpUntil([&] { return m_tiles.Behind(kPlayedSecond).empty(); }, await);
            control.Pause();
            playPresented = GrabAfterPresents("played_16_tiles.png", &playing);
        }
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();

    ASSERT_TRUE(stillsShown) << "tiles without a still:" << Listed(m_tiles.Behind(kStart));
    ASSERT_TRUE(stillsPresented) << "the render thread stopped presenting";
    ProbeCentres(stills, [](int) { return ReferenceArgb(kLeadInYuv[0], kLeadInYuv[1], kLeadInYuv[2]); });
    ASSERT_TRUE(played) << "tiles without a played picture:" << Listed(m_tiles.Behind(kPlayedSecond));
    ASSERT_TRUE(playPresented) << "the render thread stopped presenting";
    ProbeCentres(playing, [&](int tile) { return colours[size_t(tile)].argb; });
}

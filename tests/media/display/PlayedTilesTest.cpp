// End to end: the play control drives a generated 16-channel set into the
// tile window (real timer, real decoding, the renderer's own thread). After a
// few seconds of play every tile of the 4 x 4 layout shows its own channel's
// colour; the grabbed window is kept as a PNG in the test's build folder.
#include "CDisplayLibTiles.h"

#include "media/display/CDisplayLib.h"
#include "media/engine/Vidrune.h"
#include "platform/d3d9/Bt601Reference.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/PipelineFakes.h"
#include "playback/PlaybackSets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr uint32_t kStart = 1'700'000'000;
// The viewer's and the display's id of the 4 x 4 layout.
constexpr int32_t kLayout4x4 = 8;
// Pictures of this second come from playing, not from the stills Insert shows.
constexpr uint32_t kPlayedSecond = kStart + 2;
// A hang guard only: on an idle machine the tiles fill in about two seconds.
constexpr int64_t kGiveUpMs = 60000;
// Flat H.264 pictures come back within a level or so of what was encoded.
constexpr int kTolerance = 4;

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
class CWatchedTiles : public CDisplayLibTiles {
public:
    using CDisplayLibTiles::CDisplayLibTiles;

    int32_t RenderFrame(const VideoPicture& picture) override
    {
        const int32_t result = CDisplayLibTiles::RenderFrame(picture);
        if (result == 0 && picture.tile >= 0 && picture.tile < kChannels) {
            std::lock_guard<std::mutex> lock(m_mutex);
            uint32_t& newest = m_newest[size_t(picture.tile)];
            newest = std::max(newest, uint32_t(picture.frameTime2));
        }
        m_changed.notify_all();
        return result;
    }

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

    // Returns on the next picture, or after at most the wait.
    void AwaitPicture(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, wait);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<uint32_t, kChannels> m_newest{};
};

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile >= 0 ? tile + 1 : -1; }
};

// Keeps the Qt events flowing until done() holds or the guard runs out.
template <typename Done, typename Pause>
bool PumpUntil(const QElapsedTimer& guard, Done done, Pause pause)
{
    while (!done()) {
        if (guard.elapsed() > kGiveUpMs)
            return false;
        QCoreApplication::processEvents();
        pause();
    }
    return true;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

}  // namespace

TEST(PlayedTiles, SixteenChannelsPlayIntoTheirTilesOfTheFourByFourLayout)
{
    const std::vector<ChannelColour> colours = ChannelColours();
    ASSERT_EQ(colours.size(), size_t(kChannels));

    CTempFolder folder;
    std::vector<std::unique_ptr<CFileGroup>> groups;
    for (int c = 0; c < kChannels; ++c) {
        // Ten seconds at five pictures a second, a key frame each second.
        groups.push_back(MakeGroup(folder,
                                   {.framesPerFile = 50, .gop = 5, .startSecond = kStart, .width = 320,
                                    .height = 240, .encode = true, .flatYuv = colours[size_t(c)].yuv},
                                   c + 1));
        ASSERT_NE(groups.back(), nullptr) << "channel " << c + 1;
    }

    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    CDisplayLib display;
    ASSERT_TRUE(display.Create(kChannels, 0x52000000u, nullptr, nullptr, &parent, 0));
    display.resize(800, 600);
    QCoreApplication::processEvents();
    ASSERT_EQ(display.GetLayout(), kLayout4x4);

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CWatchedTiles tiles(&display);
    CChannelRenderer::SetTileDisplay(&tiles);
    CViewer viewer;
    viewer.layout = kLayout4x4;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;

    QElapsedTimer guard;
    guard.start();
    bool played = false;
    bool presented = false;
    QImage grabbed;
    {
        CKavPlayControl control;
        control.Init(&viewer);
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + 9));
        for (int c = 0; c < kChannels; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        control.Play(kStart, 1, 1, 1);
        played = PumpUntil(guard, [&] { return tiles.Behind(kPlayedSecond).empty(); },
                           [&] { tiles.AwaitPicture(std::chrono::milliseconds(20)); });
        control.Pause();
        // Two presents after the last upload: the window holds every tile.
        const uint64_t count = display.PresentTarget().PresentCount();
        presented = PumpUntil(guard, [&] { return display.PresentTarget().PresentCount() >= count + 2; },
                              [&] { tiles.AwaitPicture(std::chrono::milliseconds(5)); });
        grabbed = display.grab().toImage();
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    Vidrune_term();

    const QString folderPath = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folderPath);
    const QString artefact = QDir(folderPath).filePath(QStringLiteral("played_16_tiles.png"));
    EXPECT_TRUE(grabbed.save(artefact)) << artefact.toStdString();
    std::cout << "grabbed window: " << artefact.toStdString() << std::endl;

    std::string behind;
    for (int tile : tiles.Behind(kPlayedSecond))
        behind += " " + std::to_string(tile);
    ASSERT_TRUE(played) << "tiles without a played picture:" << behind;
    ASSERT_TRUE(presented) << "the render thread stopped presenting";
    ASSERT_FALSE(grabbed.isNull());
    for (int tile = 0; tile < kChannels; ++tile) {
        RECT r{};
        ASSERT_EQ(display.GetTileRect(tile, &r), 1);
        const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const uint32_t got = grabbed.pixel(centre);
        EXPECT_TRUE(NearArgb(got, colours[size_t(tile)].argb, kTolerance))
            << "tile " << tile << " (channel " << tile + 1 << ") shows " << Hex(got) << ", its channel is "
            << Hex(colours[size_t(tile)].argb);
    }
}

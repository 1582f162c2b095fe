// The tile container between the real viewer controller and the real tile
// window, on a four-channel set from the test writer (each channel one flat
// colour after a grey first second); the rest of the interface is the
// controller's recording fakes. Loading fills the four-tile layout, group
// presses in the one-tile layout change what the play control plays, and
// closing leaves no tile pointing at a freed channel. Progress is told by
// pictures arriving, never by time (hang guard only).
#include <QTest>
#include <algorithm>
#include <array>

#include "PlaybackSets.h"
#include "TileContainerSupport.h"
#include "ViewerFakes.h"
#include "backup/CKavFile.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "viewer/CViewerCore.h"
#include "ui/tiles/CTileContainerViewerAdapter.h"

namespace {

constexpr int kChannels = 4;
constexpr int kSeconds = 12;
constexpr uint32_t kStart = 1'700'000'000;
constexpr std::array<uint8_t, 3> kLeadIn = {126, 128, 128};
constexpr std::array<std::array<uint8_t, 3>, kChannels> kColours = {
    {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16}}};

// Channel c is group id c + 1, its file written by the pipeline's set maker.
std::vector<std::string> WriteSet(const CTempFolder& folder)
{
    std::vector<std::string> paths;
    for (int c = 0; c < kChannels; ++c) {
        const std::unique_ptr<CFileGroup> group =
            MakeGroup(folder,
                      {.framesPerFile = kSeconds * 5,
                       .gop = 5,
                       .startSecond = kStart,
                       .width = 320,
                       .height = 240,
                       .encode = true,
                       .flatYuv = {kLeadIn, kColours[size_t(c)]}},
                      c + 1);
        if (!group || group->GetFileCount() != 1)
            return {};
        paths.push_back(group->GetFile(0)->GetPath());
    }
    return paths;
}

class TileContainerWithViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        CD3D9TestHooks::Reset();
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        m_paths = WriteSet(m_folder);
        ASSERT_EQ(m_paths.size(), size_t(kChannels));
        m_core.SetDialogs(&m_ui.dialogs, &m_ui.strings);
        m_core.GetFileSet().SetProgramPath(m_folder.Path() + "/nothing.exe");
        m_core.SetOsdOn(1);
        m_parent.resize(900, 640);
        m_parent.show();
        m_container.resize(849, 597);
        ASSERT_TRUE(m_container.Create(&m_parent));
        m_container.show();
        ASSERT_TRUE(PumpUntil([&] { return m_container.Display().Resources().FontCount() == 14; }));
    }
    void TearDown() override
    {
        m_core.CloseAll();
        CChannelRenderer::SetTileDisplay(nullptr);
        Vidrune_term();
        CD3D9TestHooks::Reset();
        EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{})
            << "user-interface calls off its thread";
    }

    CDisplayLib& Lib() { return *m_container.Display().GetDisplayLib(); }
    // The tile has shown a picture of the second or later.
    bool Reached(int tile, uint32_t second)
    {
        return Lib().GetTileFrameTime2(tile) >= second;
    }
    uint32_t Centre(const QImage& image, int tile)
    {
        RECT r{};
        Lib().GetTileRect(tile, &r);
        return image.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Grabs the container until the tiles show their channels' colours.
    QImage GrabShowing(const char* name, const std::vector<std::pair<int, int>>& tileChannel)
    {
        QImage image;
        const bool ok = PumpUntil([&] {
            image = m_container.grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (const auto& [tile, channel] : tileChannel) {
                const auto& c = kColours[size_t(channel)];
                if (!NearArgb(Centre(image, tile), ReferenceArgb(c[0], c[1], c[2]), 4))
                    return false;
            }
            return true;
        });
        image.save(ArtefactPath(name));
        EXPECT_TRUE(ok) << "see " << ArtefactPath(name).toStdString();
        return image;
    }
    std::vector<int32_t> Playing()
    {
        std::vector<int32_t> ids;
        for (const auto& entry : m_core.GetPlayControl().GetStreamMap()) ids.push_back(entry.first);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    CTempFolder m_folder;
    std::vector<std::string> m_paths;
    ViewerFakes m_ui;
    QWidget m_parent;
    // The controller outlives the container, whose tile window reports to it.
    CViewerCore m_core;
    CTileContainerViewerAdapter m_adapter{m_core};
    CTileContainer m_container{&m_adapter};
};

}  // namespace

TEST_F(TileContainerWithViewer, GroupPressesChangeWhatThePlayControlPlays)
{
    ASSERT_EQ(m_core.LoadSet(&m_ui.main, &m_ui.cameras, &m_container, &m_ui.bar, m_paths,
                             m_folder.Path()),
              1);

    // Four channels: the four-tile layout, its first group, each tile its channel.
    EXPECT_EQ(m_container.GetLayout(), 1);
    EXPECT_EQ(m_container.GetGroup(), 1);
    EXPECT_EQ(m_core.GetLayout(), 1);
    for (int tile = 0; tile < 16; ++tile) {
        EXPECT_EQ(m_container.IsTileVisible(tile), tile < 4 ? 1 : 0) << tile;
        EXPECT_EQ(m_core.GetTileChannel(tile), m_container.GetTileChannel(tile)) << tile;
    }
    EXPECT_EQ(m_container.GroupButton(1)->GetCheck(), true);
    std::vector<int32_t> four;
    for (int tile = 0; tile < 4; ++tile) {
        EXPECT_NE(m_core.GetTileChannel(tile), -1) << tile;
        four.push_back(m_core.GetTileChannel(tile));
    }
    std::sort(four.begin(), four.end());
    EXPECT_EQ(Playing(), four);

    m_core.Play();
    ASSERT_TRUE(PumpUntil([&] { return Reached(0, kStart + 2) && Reached(3, kStart + 2); }))
        << "tiles did not play";
    GrabShowing("tile_container_viewer_four.png", {{0, 0}, {1, 1}, {2, 2}, {3, 3}});

    // The one-tile layout: group 3 selects tile 2 through the controller,
    // whose play control then plays that channel alone.
    m_core.SetLayout1();
    EXPECT_EQ(m_container.GetLayout(), 0);
    EXPECT_EQ(Playing(), std::vector<int32_t>{m_core.GetTileChannel(0)});
    QTest::mouseClick(m_container.GroupButton(3), Qt::LeftButton);
    EXPECT_EQ(m_core.GetSelectedTile(), 2);
    EXPECT_EQ(m_container.GetGroup(), 3);
    EXPECT_EQ(Playing(), std::vector<int32_t>{m_core.GetTileChannel(2)});
    const uint32_t now =
        std::max(Lib().GetTileFrameTime2(0), Lib().GetTileFrameTime2(2));
    ASSERT_TRUE(PumpUntil([&] { return Reached(2, now + 1); })) << "tile 2 did not play";
    GrabShowing("tile_container_viewer_one.png", {{2, 2}});

    // The controller's double click on tile 1 from the four-tile layout.
    m_core.SetLayout4();
    m_core.SelectTile(1, 1);
    m_core.OpenSingleView(1);
    EXPECT_EQ(m_container.GetLayout(), 0);
    EXPECT_EQ(m_container.GetGroup(), 2);
    EXPECT_EQ(Playing(), std::vector<int32_t>{m_core.GetTileChannel(1)});

    // Closing frees the channels: the container lets go of them first.
    m_core.CloseAll();
    for (int tile = 0; tile < 16; ++tile) EXPECT_EQ(m_container.GetTileChannel(tile), -1) << tile;
    EXPECT_FALSE(Lib().HasWindow());
}

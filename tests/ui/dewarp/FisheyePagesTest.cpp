// Fisheye channels past the first page: the real viewer controller, tile
// container, tile window and dewarp toolbar with the built Warplens library
// bound, on a set of eight fisheye channels from the test writer (one of
// 2048 x 2048, so the four-tile layout is kept). After the page change each
// page-2 channel is selected, the toolbar must show its recorded lens and
// mount, and a view pressed there must make the tile show what Warplens
// itself draws from that channel's picture. Grabs go to artefacts/.
#include <QTest>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <string>

#include "FisheyeReference.h"
#include "PlaybackSets.h"
#include "ui/tiles/TileContainerSupport.h"
#include "ViewerFakes.h"
#include "media/engine/Vidrune.h"
#include "support/PumpUntil.h"
#include "playback/CChannelRenderer.h"
#include "viewer/CViewerCore.h"
#include "ui/dewarp/CDewarpViewerAdapter.h"
#include "ui/dewarp/CDewarpingDlg.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/tiles/CTileContainerViewerAdapter.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int32_t kWall = 1;
constexpr int32_t kCeiling = 2;
constexpr int32_t kGround = 3;
constexpr int32_t kRecordedOverview = 2;
constexpr int kDestinationBgra = 28;
// The grid and the selection frame cover this much of a tile's edges.
constexpr int kEdge = 4;

struct Channel {
    int32_t lensType, mount, side;
    // The lens the player dewarps with: the file's lens types 2 and 3 on a
    // square picture are lens 1, types 0 and 1 below 2560 x 2048 are lens 3
    // (the own engine, which the page-2 channels use).
    int32_t lens;
};

// Written in this order, so loaded into tiles 0 to 7; tiles 4 to 7 are page 2.
constexpr std::array<Channel, 8> kChannels = {{{2, kCeiling, 2048, 1},
                                               {3, kWall, 1024, 1},
                                               {2, kGround, 1024, 1},
                                               {1, kCeiling, 1024, 3},
                                               {1, kCeiling, 1024, 3},
                                               {1, kWall, 1024, 3},
                                               {1, kGround, 1024, 3},
                                               {0, kCeiling, 1024, 3}}};

struct Press {
    int32_t tile;
    int control;  // the toolbar's view button
    int32_t viewCode;
    const char* name;
};

// A view each page-2 channel's mount offers.
constexpr Press kPresses[] = {
    {4, 1051, 5, "4V"}, {5, 1049, 3, "1P"}, {6, 1051, 5, "4V"}, {7, 1050, 4, "2P"}};

std::vector<std::string> WriteSet(const CTempFolder& folder)
{
    std::vector<std::string> paths;
    for (size_t c = 0; c < kChannels.size(); ++c) {
        const Channel& channel = kChannels[c];
        const FisheyePicture& picture = SyntheticFisheye(channel.side, channel.side);
        const std::unique_ptr<CFileGroup> group =
            MakeGroup(folder,
                      {.framesPerFile = 10,
                       .gop = 5,
                       .startSecond = kStart,
                       .width = channel.side,
                       .height = channel.side,
                       .encode = true,
                       .picture = std::vector<uint8_t>(picture.i420.datastart, picture.i420.dataend),
                       .lensType = channel.lensType,
                       .mountType = channel.mount,
                       .viewIndex = kRecordedOverview},
                      int32_t(c + 1));
        if (!group || group->GetFileCount() != 1)
            return {};
        paths.push_back(group->GetFile(0)->GetPath());
    }
    return paths;
}

// The main window's part: what the controller tells the toolbar reaches it.
class CBarMainDialog : public CFakeMainDialog {
public:
    CDewarpingDlg* bar = nullptr;
    void SetDewarpLens(int32_t lens) override
    {
        CFakeMainDialog::SetDewarpLens(lens);
        bar->SetLens(lens);
    }
    void SetDewarpMount(int32_t mount) override
    {
        CFakeMainDialog::SetDewarpMount(mount);
        bar->SetMount(mount);
    }
};

// The decoded picture as BGRA, converted as the render worker converts it.
cv::Mat Bgra(const VideoPicture& p)
{
    cv::Mat bgra(p.height, p.width, CV_8UC4);
    YuvPlanes planes{p.planes[0], p.planes[1], p.planes[2], p.strides[0], p.strides[1], p.strides[2]};
    uint8_t* dest = bgra.data;
    if (Vidrune_convert_yuv_image(p.width, p.height, &planes, p.pixelFormat, p.width, p.height, &dest,
                                  kDestinationBgra) != 0)
        return {};
    return bgra;
}

class FisheyePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        CD3D9TestHooks::Reset();
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        ASSERT_TRUE(m_lib.Complete()) << dlerror();
        m_table = BindWarplens(m_lib);
        CChannelRenderer::SetWarplens(&m_table);
        m_paths = WriteSet(m_folder);
        ASSERT_EQ(m_paths.size(), kChannels.size());
        m_core.SetDialogs(&m_ui.dialogs, &m_ui.strings);
        m_core.GetFileSet().SetProgramPath(m_folder.Path() + "/nothing.exe");
        m_parent.resize(900, 640);
        m_parent.show();
        m_container.resize(849, 597);
        ASSERT_TRUE(m_container.Create(&m_parent));
        m_container.show();
        ASSERT_TRUE(m_bar.Create(&m_barViewer, &m_parent));
        m_bar.SetDialogs(&m_ui.dialogs);
        m_main.bar = &m_bar;
        ASSERT_TRUE(PumpUntil([&] { return m_container.Display().Resources().FontCount() == 14; }));
    }
    void TearDown() override
    {
        m_core.CloseAll();
        CChannelRenderer::SetTileDisplay(nullptr);
        CChannelRenderer::SetWarplens(nullptr);
        Vidrune_term();
        CD3D9TestHooks::Reset();
    }

    CDisplayLib& Lib() { return *m_container.Display().GetDisplayLib(); }
    RECT TileRect(int tile)
    {
        RECT r{};
        Lib().GetTileRect(tile, &r);
        return r;
    }
    QImage GrabTile(const RECT& r)
    {
        const QImage window = Lib().grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return window.copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    WarplensLibrary m_lib;
    WarplensTable m_table;
    CTempFolder m_folder;
    std::vector<std::string> m_paths;
    ViewerFakes m_ui;
    CBarMainDialog m_main;
    QWidget m_parent;
    CViewerCore m_core;
    CDewarpViewerAdapter m_barViewer{m_core};
    CDewarpingDlg m_bar;
    CTileContainerViewerAdapter m_adapter{m_core};
    CTileContainer m_container{&m_adapter};
};

}  // namespace

TEST_F(FisheyePages, AViewPressedOnAChannelOfPageTwoDewarpsItsPicture)
{
    ASSERT_EQ(m_core.LoadSet(&m_main, &m_ui.cameras, &m_container, &m_ui.bar, m_paths, m_folder.Path()), 1);
    ASSERT_EQ(m_container.GetLayout(), 1) << "eight channels with a large picture keep four tiles";
    QTest::mouseClick(m_container.GroupButton(2), Qt::LeftButton);
    ASSERT_EQ(m_container.GetGroup(), 2);

    for (const Press& press : kPresses) {
        const std::string what = "tile " + std::to_string(press.tile) + ", " + press.name;
        m_core.SelectTile(press.tile, 1);
        const CFileGroup* group = m_core.GetFileSet().FindGroupById(m_core.GetTileChannel(press.tile));
        ASSERT_NE(group, nullptr) << what;
        const auto written = std::find(m_paths.begin(), m_paths.end(), group->GetFile(0)->GetPath());
        ASSERT_NE(written, m_paths.end()) << what;
        const Channel& channel = kChannels[size_t(written - m_paths.begin())];
        EXPECT_EQ(m_bar.GetLens(), channel.lens) << what << ": the toolbar shows another lens";
        EXPECT_EQ(m_bar.GetMount(), channel.mount) << what << ": the toolbar shows another mount";

        // The recorded overview shows the decoded picture itself.
        VideoPictureCopy source;
        ASSERT_TRUE(PumpUntil([&] { return (source = m_core.GetTilePicture(press.tile)) != nullptr; }))
            << what << ": no picture reached the tile";
        const cv::Mat bgra = Bgra(*source);
        ASSERT_FALSE(bgra.empty()) << what;

        m_bar.show();
        QTest::mouseClick(m_bar.ViewButton(press.control), Qt::LeftButton);
        EXPECT_TRUE(m_ui.dialogs.messages.empty()) << what << ": the view was refused";
        m_ui.dialogs.messages.clear();

        // Warplens draws for the whole tile; the tile window fits that into
        // the picture's place (the channel keeps its aspect), and draws the
        // grid and the selection over its edges.
        const RECT r = TileRect(press.tile);
        const cv::Mat drawn =
            WarplensOutput(m_lib, bgra, channel.lens, channel.mount, press.viewCode, r.right - r.left, r.bottom - r.top);
        cv::Mat reference;
        QImage grabbed;
        Comparison c;
        const bool shows = PumpUntil([&] {
            RECT place{};
            Lib().GetPictureRect(press.tile, &place);
            const int w = place.right - place.left, h = place.bottom - place.top;
            if (w < 100 || h < 100)
                return false;
            cv::resize(drawn, reference, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
            grabbed = GrabTile(place);
            const cv::Mat got(h, w, CV_8UC4, const_cast<uchar*>(grabbed.constBits()),
                              size_t(grabbed.bytesPerLine()));
            const cv::Rect inside(kEdge, kEdge, w - 2 * kEdge, h - 2 * kEdge);
            c = Compare(reference(inside), got(inside));
            return ShowsReference(c);
        });
        const std::string name = "fisheye_page2_tile" + std::to_string(press.tile) + "_" + press.name + ".png";
        grabbed.save(ArtefactPath(name.c_str()));
        cv::Mat referenceRgba;
        cv::cvtColor(reference, referenceRgba, cv::COLOR_BGRA2RGBA);
        QImage(referenceRgba.data, referenceRgba.cols, referenceRgba.rows, int(referenceRgba.step),
               QImage::Format_RGBA8888)
            .save(ArtefactPath(("reference_" + name).c_str()));
        EXPECT_TRUE(shows) << what << ": the tile does not show Warplens' drawing (lit " << c.litGrab
                           << " of " << c.litReference << ", mean difference " << c.meanDifference
                           << ", far " << c.farShare << "); see " << ArtefactPath(name.c_str()).toStdString();
    }
}

// End to end: a fisheye channel played through a render worker (its own
// thread) with the built Warplens library bound, into the real tile window.
// The picture is a synthetic fisheye view of a floor with a grid of straight
// lines, at the sizes recorders write. For every view of the dewarp toolbar
// the grabbed tile must show what Warplens itself draws from the same
// picture, stretched into the tile as the tile renderer does. Grabs of the
// tile are kept as PNGs in the test's build folder.
#include "ui/tiles/CDisplay.h"
#include "ui/tiles/CDisplayLib.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CMediaStream.h"
#include "playback/PipelineFakes.h"
#include "playback/PlaybackSets.h"

#include "FisheyeReference.h"
#include "NotedTiles.h"
#include "PumpAndKeep.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int32_t kLayout1x1 = 0;

constexpr int32_t kWall = 1;
constexpr int32_t kCeiling = 2;

const FisheyePicture& Picture(int width, int height) { return SyntheticFisheye(width, height); }

// The picture as a decoded frame of the given second.
std::unique_ptr<CMediaFrame> DecodedFrame(const FisheyePicture& p, uint32_t second)
{
    auto frame = MakeFrame(1, 1, second, 0, p.width, p.height);
    const size_t lumaBytes = size_t(p.width) * size_t(p.height);
    const size_t chromaBytes = lumaBytes / 4;
    const uint8_t* y = p.i420.data;
    const uint8_t* u = y + lumaBytes;
    const uint8_t* v = u + chromaBytes;
    const uint8_t* sources[3] = {y, v, u};
    for (int i = 0; i < 3; ++i) {
        const size_t bytes = i == 0 ? lumaBytes : chromaBytes;
        ByteBuffer plane(new uint8_t[bytes]);
        std::memcpy(plane.get(), sources[i], bytes);
        frame->AttachPlane(i, std::move(plane), i == 0 ? p.width : p.width / 2);
    }
    frame->SetPictureValue(0);  // planar 4:2:0
    return frame;
}

// The tile window as the render worker sees it, noting every dewarped
// picture it was handed.
class CWatchedTiles : public CNotedTiles {
public:
    int Packed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packed;
    }
    int Planar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_planar;
    }

protected:
    void Note(const VideoPicture& picture, int32_t result) override
    {
        if (result == 0 && picture.format)
            ++(*picture.format == kPictureFormatBgra ? m_packed : m_planar);
    }

private:
    int m_packed = 0;
    int m_planar = 0;
};

struct ViewCase {
    int32_t viewCode;
    const char* name;  // the toolbar's name of the view, for the grabs
    int32_t lens;      // a lens whose toolbar offers the view on the mount
    int32_t mount;
};

// Every dewarped view of the toolbar. The own engine (lenses 2 and 3) draws
// all but the two layouts only Orbwarp has (lens 1).
constexpr ViewCase kViews[] = {
    {3, "1P", 3, kWall},    {4, "2P", 2, kCeiling}, {5, "4V", 3, kCeiling},
    {6, "1O3R", 2, kCeiling}, {7, "1V", 3, kCeiling}, {8, "1P2R", 3, kWall},
    {9, "2R1P", 1, kCeiling}, {10, "O8R", 1, kWall},
};

struct SizeCase {
    int width, height;
};

void PrintTo(const ViewCase& v, std::ostream* out)
{
    *out << v.name << " (view code " << v.viewCode << ", lens " << v.lens << ", mount " << v.mount << ")";
}
void PrintTo(const SizeCase& s, std::ostream* out) { *out << s.width << "x" << s.height; }

constexpr SizeCase kSizes[] = {{1024, 1024}, {2048, 2048}, {1920, 1080}};

}  // namespace

class FisheyeTile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    }
    static void TearDownTestSuite() { Vidrune_term(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Complete()) << dlerror();
        m_table = BindWarplens(m_lib);
        CChannelRenderer::SetWarplens(&m_table);

        m_parent.resize(kWindowWidth, kWindowHeight);
        m_parent.show();
        ASSERT_TRUE(m_tiles.Create(&m_parent));
        m_tiles.resize(kWindowWidth, kWindowHeight);
        m_tiles.show();
        const RECT area{0, 0, kWindowWidth, kWindowHeight};
        ASSERT_TRUE(m_tiles.CreateDisplayWindow(1, &area, kLayout1x1));
        ASSERT_TRUE(m_display.HasWindow());
        QCoreApplication::processEvents();
        CChannelRenderer::SetTileDisplay(&m_tiles);
    }
    void TearDown() override
    {
        CChannelRenderer::SetTileDisplay(nullptr);
        CChannelRenderer::SetWarplens(nullptr);
    }

    // Plays the picture, a frame a turn, until done() holds.
    template <typename Done>
    bool PlayUntil(CMediaStream& stream, const FisheyePicture& picture, Done done)
    {
        return PumpUntil([&] {
            if (done())
                return true;
            if (stream.GetQueueCount() == 0)
                stream.PushFrame(DecodedFrame(picture, m_second++), 0);
            return false;
        });
    }

    // Until the window shows every upload made before.
    bool AwaitPresents()
    {
        const uint64_t changes = m_display.Renderer()->ChangeCount();
        return PumpUntil([&] { return m_display.Renderer()->Shows(changes); });
    }

    QImage GrabTile(const RECT& tile)
    {
        const QImage window = m_display.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return window.copy(tile.left, tile.top, tile.right - tile.left, tile.bottom - tile.top);
    }

    template <typename Done>
    bool PumpUntil(Done done)
    {
        return ::PumpUntil(done,
                           [&] { m_tiles.AwaitPicture(std::chrono::milliseconds(5)); });
    }

    // What Warplens draws from the picture for a tile of the given size.
    cv::Mat WarplensOutput(const FisheyePicture& p, const ViewCase& view, int tileW, int tileH)
    {
        cv::Mat bgra;
        cv::cvtColor(p.i420, bgra, cv::COLOR_YUV2BGRA_I420);
        return ::WarplensOutput(m_lib, bgra, view.lens, view.mount, view.viewCode, tileW, tileH);
    }

    WarplensLibrary m_lib;
    WarplensTable m_table;
    QWidget m_parent;
    CWatchedTiles m_tiles;
    CDisplayLib& m_display = *m_tiles.GetDisplayLib();
    uint32_t m_second = 1'700'000'000;
};

class FisheyeTiles : public FisheyeTile, public ::testing::WithParamInterface<std::tuple<SizeCase, ViewCase>> {};

TEST_P(FisheyeTiles, TheTileShowsWhatWarplensDrawsFromThePicture)
{
    const SizeCase size = std::get<0>(GetParam());
    const ViewCase view = std::get<1>(GetParam());
    const FisheyePicture& picture = Picture(size.width, size.height);
    RECT tile{};
    ASSERT_EQ(m_display.GetTileRect(0, &tile), 1);
    const int tileW = tile.right - tile.left, tileH = tile.bottom - tile.top;
    ASSERT_GT(tileW, 100);
    ASSERT_GT(tileH, 100);

    CFakeViewer viewer;
    viewer.lastCommand = 3;
    bool shown = false, presented = false;
    {
        CMediaStream stream(&viewer);
        stream.SetTile(0);
        CChannelRenderer& worker = *stream.GetRenderer();
        worker.SetRecordedView(0);
        worker.SetFisheyeMode(view.lens, view.mount, view.viewCode);
        shown = PlayUntil(stream, picture, [&] { return m_tiles.Packed() > 0; });
        presented = shown && AwaitPresents();
        const QImage grabbed = GrabTile(tile);
        const std::string name = std::string("fisheye_") + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + "_" + view.name + ".png";
        const std::string path = KeepArtefact(grabbed, name);
        stream.StopRenderer();

        ASSERT_TRUE(shown) << "no dewarped picture reached the tile";
        ASSERT_TRUE(presented) << "the render thread stopped presenting";
        const cv::Mat output = WarplensOutput(picture, view, tileW, tileH);
        cv::Mat reference;
        cv::resize(output, reference, cv::Size(tileW, tileH), 0, 0, cv::INTER_LINEAR);
        const cv::Mat got(tileH, tileW, CV_8UC4, const_cast<uchar*>(grabbed.constBits()),
                          size_t(grabbed.bytesPerLine()));
        const Comparison c = Compare(reference, got);
        EXPECT_GT(c.litReference, 0.2) << "Warplens draws next to nothing from the picture";
        EXPECT_NEAR(c.litGrab, c.litReference, 0.05) << "see " << path;
        EXPECT_LT(c.meanDifference, 6.0) << "see " << path;
        EXPECT_LT(c.farShare, 0.02) << "see " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndViews, FisheyeTiles, ::testing::Combine(::testing::ValuesIn(kSizes), ::testing::ValuesIn(kViews)),
    [](const ::testing::TestParamInfo<FisheyeTiles::ParamType>& info) {
        const SizeCase s = std::get<0>(info.param);
        return std::to_string(s.width) + "x" + std::to_string(s.height) + "_" + std::get<1>(info.param).name;
    });

TEST_F(FisheyeTile, APanoramaBandKeepingItsAspectClearsWhatTheOverviewLeftAboveAndBelowIt)
{
    // A 640 x 480 channel recorded with view index 0 on the wall: its overview
    // fills the tile; the single panorama is a band far wider than high.
    const FisheyePicture& picture = Picture(640, 480);
    RECT tile{};
    ASSERT_EQ(m_display.GetTileRect(0, &tile), 1);
    m_tiles.SetKeepAspect(0, 1);
    CFakeViewer viewer;
    viewer.lastCommand = 3;
    CMediaStream stream(&viewer);
    stream.SetTile(0);
    CChannelRenderer& worker = *stream.GetRenderer();
    worker.SetRecordedView(0);
    worker.SetFisheyeMode(3, kWall, 2);
    ASSERT_TRUE(PlayUntil(stream, picture, [&] { return m_tiles.Planar() > 0; }));
    ASSERT_TRUE(AwaitPresents());
    worker.SetFisheyeMode(3, kWall, 3);
    ASSERT_TRUE(PlayUntil(stream, picture, [&] { return m_tiles.Packed() > 0; }));
    ASSERT_TRUE(AwaitPresents());
    const QImage grabbed = GrabTile(tile);
    const std::string path = KeepArtefact(grabbed, "fisheye_640x480_1P_keep_aspect.png");
    stream.StopRenderer();

    // The band's rows hold the panorama; the rows above and below it are bare.
    const int h = grabbed.height(), w = grabbed.width();
    const cv::Mat band = WarplensOutput(picture, ViewCase{3, "1P", 3, kWall}, w, h);
    ASSERT_GT(band.cols, 2 * band.rows);
    const int bandTop = (h - w * band.rows / band.cols) / 2, bandBottom = h - bandTop;
    int litInBand = 0, litOutside = 0, outside = 0;
    for (int y = 2; y < h - 2; ++y) {
        const bool inBand = y >= bandTop + 2 && y < bandBottom - 2;
        const bool beside = y < bandTop - 2 || y >= bandBottom + 2;
        for (int x = 2; x < w - 2; ++x) {
            const QRgb c = grabbed.pixel(x, y);
            const bool lit = qRed(c) > 40 || qGreen(c) > 40 || qBlue(c) > 40;
            litInBand += inBand && lit;
            litOutside += beside && lit;
            outside += beside;
        }
    }
    EXPECT_GT(litInBand, (w - 4) * (bandBottom - bandTop - 4) / 2) << "see " << path;
    EXPECT_GT(outside, 0);
    EXPECT_EQ(litOutside, 0) << "the overview stays above and below the band; see " << path;
}

// End to end: the viewer controller drives the real tile window. A test tile
// container stands between them (the tile window holds the tiles' groups,
// selection and zoom; the container adds the layout run that hands the
// visible channels back); everything else of the user interface is a
// recording fake. A generated, encrypted five-channel set whose time zone
// leaves daylight saving inside the recording, with GPS sentences in its
// metadata, is loaded with a wrong and then the right pass phrase, played,
// and changed through the controller; the grabbed windows are kept as PNGs.
// Progress is told by pictures arriving, never by time (hang guard only).
// Play is forward only and short of the set's end, the path without the
// play control's known read-ahead race on a group's current file.
#include "GrabProbes.h"
#include "TileWindowSupport.h"

#include "ViewerFakes.h"
#include "media/engine/Vidrune.h"
#include "platform/d3d9/Bt601Reference.h"
#include "playback/CChannelRenderer.h"
#include "viewer/CViewerCore.h"
#include "viewer/ITileContainer.h"
#include "playback/PlaybackSets.h"
#include "support/CTestVideoEncoder.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace {

constexpr int kChannels = 5;
constexpr int kSeconds = 12;
// US Eastern; daylight saving ends 2023-11-05 06:00 UTC, four seconds in.
const KavTimeZone kEastern{300, -60, {3, 2, 0, 2}, {11, 1, 0, 2}};
constexpr uint32_t kStart = 1'699'164'000 - 4;
// 2040-01-15 12:00:00 UTC, 07:00 in the recorder's zone: the top bit is set.
constexpr uint32_t kStartAfter2038 = 2'210'241'600u;
constexpr int32_t kLayoutSix = 16;
constexpr int32_t kLayoutFour = 1;
constexpr int kWidth = 900, kHeight = 600;
constexpr int kTolerance = 4;
// The first second is grey in every channel; then each has its colour.
constexpr std::array<uint8_t, 3> kLeadInYuv = {126, 128, 128};
constexpr std::array<std::array<uint8_t, 3>, kChannels> kChannelYuv = {{
    {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16}, {106, 202, 222}}};

uint32_t Argb(const std::array<uint8_t, 3>& yuv) { return ReferenceArgb(yuv[0], yuv[1], yuv[2]); }

std::vector<std::string> WriteSet(const CTempFolder& folder, uint32_t start)
{
    std::vector<std::string> paths;
    for (int c = 0; c < kChannels; ++c) {
        CTestVideoEncoder encoder;
        if (!encoder.Open(320, 240, 5, 5))
            return {};
        CKavWriter writer(3);
        writer.deviceName = "D";
        writer.channelTitle = "CAM" + std::to_string(c);
        writer.passPhrase = "right";
        writer.timeZone = kEastern;
        for (int i = 0; i < kSeconds * 5; ++i) {
            const auto& yuv = i < 5 ? kLeadInYuv : kChannelYuv[size_t(c)];
            encoder.SetFlatColour(yuv[0], yuv[1], yuv[2]);
            EncodedPicture picture;
            if (!encoder.Encode(&picture))
                return {};
            writer.AddVideo(3, picture.key ? 1 : 0, 0, start + uint32_t(i / 5), uint32_t(i % 5) * 200, 320, 240,
                            std::move(picture.data));
        }
        for (int s = 0; s < kSeconds; ++s)
            writer.AddMetadata(2, start + uint32_t(s),
                               "<format>GPRMC</format><content>FIX" + std::to_string(s) + "</content>");
        paths.push_back(folder.Write("ch" + std::to_string(c) + ".kav", writer.Build()));
    }
    return paths;
}

// The tile window as the render workers see it: counts each tile's pictures
// and notes the newest second handed to it.
class CWatchedWindow : public CDisplay {
public:
    using CDisplay::CDisplay;

    int32_t RenderFrame(const VideoPicture& picture) override
    {
        const int32_t result = CDisplay::RenderFrame(picture);
        if (result == 0 && picture.tile >= 0 && picture.tile < kTileCount) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count[size_t(picture.tile)];
            m_newest[size_t(picture.tile)] = picture.frameTime2;
        }
        return result;
    }
    int Count(int tile)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count[size_t(tile)];
    }
    uint32_t Newest(int tile)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_newest[size_t(tile)];
    }

private:
    std::mutex m_mutex;
    std::array<int, kTileCount> m_count{};
    std::array<uint32_t, kTileCount> m_newest{};
};

// The tile container over the tile window. Layout changes run as the real
// container's do: the window's layout, then the visible channels handed back.
class CWindowTiles : public ITileContainer {
public:
    CWindowTiles(CDisplay& window, CViewerCore& core) : m_window(window), m_core(core) {}

    CCallLog log;

    ITileDisplay* GetTileDisplay() override { return &m_window; }
    void SetTileStream(CFileGroup* group, int32_t tile) override { m_window.SetTileFileGroup(tile, group); }
    int32_t GetSelectedTile() const override
    {
        const int tile = m_window.GetSelectedTile();
        return tile >= 0 && tile < kTileCount ? tile : -1;
    }
    void SelectTile(int32_t tile, int32_t) override { m_window.SelectTile(tile); }
    int32_t GetTileChannel(int32_t tile) const override
    {
        const CFileGroup* group = m_window.GetTileFileGroup(tile);
        return group ? group->GetId() : -1;
    }
    int32_t HasTileStream(int32_t tile) const override { return GetTileChannel(tile) >= 0; }
    int32_t IsTileVisible(int32_t tile) const override
    {
        return tile >= 0 && tile < m_window.GetTilesPerLayout();
    }
    int32_t GetLayout() const override { return m_window.GetDisplayLib()->GetLayout(); }
    void SetLayout(int32_t layoutId, int32_t) override
    {
        log.Add("SetLayout:" + Args({layoutId}));
        m_window.SetLayout(layoutId);
        int32_t shown[kTileCount] = {};
        int32_t ids[kTileCount] = {};
        for (int32_t i = 0; i < kTileCount; ++i) {
            ids[i] = GetTileChannel(i);
            shown[i] = IsTileVisible(i) && ids[i] >= 0;
        }
        m_core.ApplyTileChannels(shown, ids, kTileCount);
    }
    void ShowSingleTile(int32_t tile) override
    {
        SelectTile(tile, 1);
        SetLayout(0, 1);
    }
    void ShowTileGroup(int32_t tile) override { log.Add("ShowTileGroup:" + Args({tile})); }
    void ClearTileStream(int32_t tile) override
    {
        m_window.SetTileFileGroup(tile, nullptr);
        m_window.ClearTile(tile);
    }
    void Capture() override { log.Add("Capture"); }
    void Print() override { log.Add("Print"); }
    int32_t GetBrightness() const override { return 0; }
    void SetBrightness(int32_t) override {}
    int32_t GetContrast() const override { return 0; }
    void SetContrast(int32_t) override {}
    void GetZoomRect(double* x, double* y, double* w, double* h, int32_t* percent) const override
    {
        m_window.GetZoomRect(x, y, w, h, percent);
    }
    void SetZoomRect(double x, double y, double w, double h, int32_t percent) override
    {
        m_window.SetZoomRect(x, y, w, h, percent);
    }
    void ResetZoomRects() override
    {
        for (int32_t i = 0; i < kTileCount; ++i)
            m_window.SetTileZoomRect(i, 0, 0, 1, 1, 100);
    }
    // The window stays; its tiles forget their channels.
    void DestroyDisplay() override
    {
        log.Add("DestroyDisplay");
        for (int32_t i = 0; i < kTileCount; ++i)
            ClearTileStream(i);
    }
    void StopDisplayTimer() override { m_window.StopOsdTimer(); }
    void StartDisplayTimer() override { m_window.StartOsdTimer(); }
    void FlashTile(int32_t tile) override { m_window.FlashTile(tile); }

private:
    CDisplay& m_window;
    CViewerCore& m_core;
};

// Title pixels: bright text with its dark shadow one pixel down and right
// (the text is smoothed, so "bright" rather than exactly white).
int ShadowedText(const QImage& image, const QRect& area)
{
    const auto level = [&](int x, int y) { return qGray(image.pixel(x, y)); };
    int n = 0;
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            n += level(x, y) >= 200 && level(x + 1, y + 1) <= 40;
    return n;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

class ViewerTileWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
        m_paths = WriteSet(m_folder, m_start);
        ASSERT_EQ(m_paths.size(), size_t(kChannels));
        m_parent.resize(kWidth, kHeight);
        // As the program opens its set, the main window may not be on the
        // screen yet: a hidden widget gets no size.
        if (m_shownAtStart)
            m_parent.show();
        m_core.SetDialogs(&m_ui.dialogs, &m_ui.strings);
        m_core.GetFileSet().SetProgramPath(m_folder.Path() + "/nothing.exe");
        m_core.SetOsdOn(1);
        ASSERT_TRUE(m_window.Create(&m_parent));
        m_window.resize(kWidth, kHeight);
        m_window.show();
        const RECT area{0, 0, kWidth, kHeight};
        ASSERT_TRUE(m_window.CreateDisplayWindow(kTileCount, &area, 8));
        ASSERT_TRUE(PumpUntil([&] { return m_window.Resources().FontCount() == 14; }));
    }
    void TearDown() override
    {
        m_core.CloseAll();
        CChannelRenderer::SetTileDisplay(nullptr);
        Vidrune_term();
        EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{}) << "user-interface calls off its thread";
    }

    CDisplayLib& Lib() { return *m_window.GetDisplayLib(); }

    // Waits until each tile listed was handed a picture of the second or
    // later since the counts given.
    bool AwaitPictures(const std::vector<int>& tiles, uint32_t second, const std::vector<int>& since = {})
    {
        return PumpUntil([&] {
            for (size_t i = 0; i < tiles.size(); ++i) {
                const int t = tiles[i];
                if (m_window.Newest(t) < second || (!since.empty() && m_window.Count(t) <= since[i]))
                    return false;
            }
            return true;
        });
    }
    std::vector<int> Counts(const std::vector<int>& tiles)
    {
        std::vector<int> out;
        for (int t : tiles)
            out.push_back(m_window.Count(t));
        return out;
    }

    // Once the window shows every change made so far, the window's picture,
    // grabbed again until ready holds (the OSD follows on the next tick),
    // kept as name.
    template <typename Ready>
    QImage GrabWhen(const char* name, Ready ready)
    {
        const uint64_t changes = Lib().Renderer()->ChangeCount();
        EXPECT_TRUE(PumpUntil([&] { return Lib().Renderer()->Shows(changes); })) << name;
        QImage image;
        EXPECT_TRUE(PumpUntil([&] {
            image = Lib().grab().toImage().convertToFormat(QImage::Format_RGB32);
            return ready(image);
        })) << name;
        const QString path = ArtefactPath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::cout << "grabbed window: " << path.toStdString() << std::endl;
        return image;
    }
    // Grabs until every tile listed shows the colour wanted at its centre:
    // a picture handed over reaches the screen a present or two later, and a
    // loaded machine may take more.
    template <typename Want>
    QImage GrabShowing(const char* name, const std::vector<int>& tiles, Want want)
    {
        return GrabWhen(name, [&](const QImage& g) {
            return std::all_of(tiles.begin(), tiles.end(),
                               [&](int t) { return NearArgb(Centre(g, t), want(t), kTolerance); });
        });
    }
    QRect TileRect(int tile)
    {
        RECT r{};
        Lib().GetTileRect(tile, &r);
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    }
    uint32_t Centre(const QImage& image, int tile) { return image.pixel(TileRect(tile).center()); }
    void ExpectCentre(const QImage& image, int tile, uint32_t want, const char* what)
    {
        const uint32_t got = Centre(image, tile);
        EXPECT_TRUE(NearArgb(got, want, kTolerance))
            << what << ": tile " << tile << " shows " << Hex(got) << ", wanted " << Hex(want);
    }
    // Banner 303 centred in the tile (a pixel of rounding either way allowed).
    bool Banner(const QImage& image, int tile)
    {
        const QImage banner = Bitmap(303);
        const QRect r = TileRect(tile);
        const QPoint at(r.left() + (r.width() - banner.width()) / 2, r.top() + (r.height() - banner.height()) / 2);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (HoldsAt(image, banner, at.x() + dx, at.y() + dy))
                    return true;
        return false;
    }
    // No title text left in the tile's top band.
    bool Untitled(const QImage& image, int tile)
    {
        const QRect r = TileRect(tile);
        return ShadowedText(image, QRect(r.left(), r.top(), r.width() / 2, 24)) == 0;
    }
    void ExpectBanner(const QImage& image, int tile, const char* what)
    {
        EXPECT_TRUE(Banner(image, tile)) << what << ": no banner 303 in tile " << tile;
        EXPECT_TRUE(Untitled(image, tile)) << what << ": a title left in tile " << tile;
    }

    // Whether the window is on the screen with its size when the test starts.
    bool m_shownAtStart = true;
    // The set's first second (UTC).
    uint32_t m_start = kStart;
    CTempFolder m_folder;
    std::vector<std::string> m_paths;
    ViewerFakes m_ui;
    QWidget m_parent;
    // The controller outlives the window, whose panels and tick read it.
    CViewerCore m_core;
    CWatchedWindow m_window{&m_core};
    CWindowTiles m_tiles{m_window, m_core};
};

TEST_F(ViewerTileWindow, LoadPlayAndChangeTheTilesThroughTheController)
{
    m_ui.dialogs.passwords = {{kDialogOk, "wrong"}, {kDialogOk, "right"}};
    ASSERT_EQ(m_core.LoadSet(&m_ui.main, &m_ui.cameras, &m_tiles, &m_ui.bar, m_paths, m_folder.Path()), 1);
    EXPECT_EQ(m_ui.dialogs.passwordRuns, 2);
    ASSERT_EQ(m_ui.dialogs.boxes.size(), 1u);
    EXPECT_EQ(m_ui.dialogs.boxes[0].lines[0], "Invalid password. \r\nPlease enter a valid password.");

    // Six tiles, five channels; the time line holds every channel's spans,
    // split where the clocks go back, and the repeated hour on all 17 rows.
    EXPECT_EQ(Lib().GetLayout(), kLayoutSix);
    EXPECT_EQ(m_core.GetLayout(), kLayoutSix);
    EXPECT_EQ(m_ui.main.log.Named("SetSplitMode"), std::vector<std::string>{"SetSplitMode:6"});
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_EQ(m_core.GetTileChannel(c), c);
        EXPECT_EQ(m_window.GetTileFileGroup(c), m_core.GetFileSet().FindGroupById(c));
    }
    EXPECT_EQ(m_core.GetTileChannel(5), -1);
    const std::vector<SpanRecord>& spans = m_ui.bar.timeline.spans;
    for (int c = 0; c < kChannels; ++c)
        EXPECT_GE(std::count_if(spans.begin(), spans.end(), [&](const SpanRecord& s) { return s.row == c; }), 2)
            << "channel " << c << ": before and after the change";
    EXPECT_EQ(m_core.GetDstFlag(), 1);
    ASSERT_EQ(m_ui.bar.timeline.dstRanges.size(), 17u);
    // The repeated hour: 01:00 to 02:00 local standard time (UTC - 5 h).
    const int64_t change = int64_t(kStart) + 4;
    EXPECT_EQ(m_ui.bar.timeline.dstRanges[0].begin, change - 5 * 3600);
    EXPECT_EQ(m_ui.bar.timeline.dstRanges[16].end, change - 4 * 3600);

    // Loading showed each channel's first (grey) picture.
    const std::vector<int> shown = {0, 1, 2, 3, 4};
    ASSERT_TRUE(AwaitPictures(shown, kStart));
    const QImage loaded = GrabShowing("viewer_loaded_six_tiles.png", shown, [](int) { return Argb(kLeadInYuv); });
    for (int tile : shown)
        ExpectCentre(loaded, tile, Argb(kLeadInYuv), "loaded");
    ExpectBanner(loaded, 5, "loaded");

    // Play: every tile its channel's colour, its title drawn; the tick moves
    // the time-line cursor and the GPS sentences reach the camera list.
    m_core.Play();
    ASSERT_TRUE(AwaitPictures(shown, kStart + 2)) << "tiles did not play";
    const QImage played = GrabWhen("viewer_played_six_tiles.png", [&](const QImage& g) {
        return std::all_of(shown.begin(), shown.end(), [&](int t) {
            const QRect r = TileRect(t);
            return NearArgb(Centre(g, t), Argb(kChannelYuv[size_t(t)]), kTolerance) &&
                   ShadowedText(g, QRect(r.left(), r.top(), r.width() / 2, 24)) > 0;
        });
    });
    for (int tile : shown) {
        ExpectCentre(played, tile, Argb(kChannelYuv[size_t(tile)]), "played");
        const QRect r = TileRect(tile);
        EXPECT_GT(ShadowedText(played, QRect(r.left(), r.top(), r.width() / 2, 24)), 0)
            << "title of tile " << tile;
    }
    // The info line under each title comes from the controller's stream info.
    const StreamInfo info = m_core.GetStreamInfo(0);
    EXPECT_EQ(info.videoCodec, "H264");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_TRUE(PumpUntil([&] { return m_ui.bar.log.Count("SetTimelineTime") > 0; }));
    EXPECT_GE(m_core.GetCurrentTime(), kStart);
    EXPECT_TRUE(PumpUntil([&] { return m_ui.cameras.log.Count("ParseGpsSentence") > 0; }));
    for (const std::string& gps : m_ui.cameras.log.Named("ParseGpsSentence"))
        EXPECT_NE(gps.find(",GPRMC,FIX"), std::string::npos) << gps;

    // Four tiles: the window's layout follows, the fifth channel leaves play.
    m_core.SetLayout4();
    EXPECT_EQ(Lib().GetLayout(), kLayoutFour);
    EXPECT_EQ(m_core.GetLayout(), kLayoutFour);
    const std::vector<int> four = {0, 1, 2, 3};
    EXPECT_EQ(m_core.GetPlayControl().GetStreamMap().count(4), 0u);
    ASSERT_TRUE(AwaitPictures(four, kStart + 2, Counts(four)));
    const QImage quad =
        GrabShowing("viewer_four_tiles.png", four, [](int t) { return Argb(kChannelYuv[size_t(t)]); });
    for (int tile : four)
        ExpectCentre(quad, tile, Argb(kChannelYuv[size_t(tile)]), "four tiles");

    // Taking the selected channel out leaves its tile empty: the banner.
    m_core.SelectTile(1, 1);
    m_core.RemoveSelectedChannel();
    EXPECT_EQ(m_window.GetTileFileGroup(1), nullptr);
    EXPECT_EQ(m_core.GetTileChannel(1), -1);
    EXPECT_EQ(m_ui.cameras.log.Named("MarkChannelHidden"), std::vector<std::string>{"MarkChannelHidden:1"});
    const QImage removed =
        GrabWhen("viewer_channel_removed.png", [&](const QImage& g) { return Banner(g, 1) && Untitled(g, 1); });
    ExpectBanner(removed, 1, "removed");
    EXPECT_EQ(m_core.GetLastCommand(), VIEWER_PLAY);

    // Shown again: into the first free tile, at the current time.
    const std::vector<int> back = {1};
    const std::vector<int> before = Counts(back);
    m_core.ShowChannel(1, 0);
    EXPECT_EQ(m_core.GetTileChannel(1), 1);
    EXPECT_EQ(m_core.GetSelectedTile(), 1);
    ASSERT_TRUE(AwaitPictures(back, kStart + 2, before));
    const QImage again =
        GrabShowing("viewer_channel_shown_again.png", back, [](int) { return Argb(kChannelYuv[1]); });
    ExpectCentre(again, 1, Argb(kChannelYuv[1]), "shown again");

    // Pause keeps the pictures.
    m_core.Pause();
    EXPECT_EQ(m_core.GetLastCommand(), VIEWER_PAUSE);
    const QImage paused =
        GrabShowing("viewer_paused.png", four, [](int t) { return Argb(kChannelYuv[size_t(t)]); });
    for (int tile : four)
        ExpectCentre(paused, tile, Argb(kChannelYuv[size_t(tile)]), "paused");

    // Stop goes back to the set's start: the first (grey) pictures again.
    const std::vector<int> atStop = Counts(four);
    m_core.Stop();
    EXPECT_EQ(m_core.GetLastCommand(), VIEWER_STOP);
    ASSERT_TRUE(PumpUntil([&] {
        for (size_t i = 0; i < four.size(); ++i)
            if (m_window.Count(four[i]) <= atStop[i] || m_window.Newest(four[i]) != kStart)
                return false;
        return true;
    })) << "no still of the start after Stop";
    const QImage stopped = GrabShowing("viewer_stopped.png", four, [](int) { return Argb(kLeadInYuv); });
    for (int tile : four)
        ExpectCentre(stopped, tile, Argb(kLeadInYuv), "stopped");

    // Closing: nothing loaded, every tile empty.
    m_core.CloseAll();
    EXPECT_EQ(m_core.IsLoaded(), 0);
    EXPECT_EQ(m_tiles.log.Count("DestroyDisplay"), 1u);
    const QImage closed = GrabWhen("viewer_closed.png", [&](const QImage& g) {
        return std::all_of(four.begin(), four.end(), [&](int t) { return Banner(g, t) && Untitled(g, t); });
    });
    for (int tile : four)
        ExpectBanner(closed, tile, "closed");
}

class ViewerTileWindowOpening : public ViewerTileWindow {
protected:
    ViewerTileWindowOpening() { m_shownAtStart = false; }
};

TEST_F(ViewerTileWindowOpening, ASetLoadedBeforeTheWindowHasItsSizeShowsItsFirstPicturesOnceItHasOne)
{
    m_ui.dialogs.passwords = {{kDialogOk, "right"}};
    ASSERT_EQ(m_core.LoadSet(&m_ui.main, &m_ui.cameras, &m_tiles, &m_ui.bar, m_paths, m_folder.Path()), 1);
    const std::vector<int> shown = {0, 1, 2, 3, 4};
    // Each channel's first picture was handed over and taken.
    ASSERT_TRUE(AwaitPictures(shown, kStart));
    RECT cell{};
    Lib().GetTileRect(0, &cell);
    ASSERT_TRUE(IsRectEmpty(cell)) << "the window had a size before it was shown";

    m_parent.show();
    m_window.setGeometry(0, 0, kWidth, kHeight);
    ASSERT_TRUE(PumpUntil([&] { return !TileRect(0).isEmpty() && TileRect(0).width() > 1; }));
    // Paused, nothing sent again: the pictures kept show, in every tile.
    const QImage loaded =
        GrabShowing("viewer_loaded_before_shown.png", shown, [](int) { return Argb(kLeadInYuv); });
    for (int tile : shown)
        ExpectCentre(loaded, tile, Argb(kLeadInYuv), "loaded before shown");
    // The tick reports them: the time line and the current time follow.
    EXPECT_TRUE(PumpUntil([&] { return m_ui.bar.log.Count("SetTimelineTime") > 0; }));
    EXPECT_EQ(m_core.GetCurrentTime(), kStart);

    // Play starts at the set's start and plays.
    m_core.Play();
    ASSERT_TRUE(AwaitPictures(shown, kStart + 2)) << "tiles did not play";
}

class ViewerTileWindowAfter2038 : public ViewerTileWindow {
protected:
    ViewerTileWindowAfter2038() { m_start = kStartAfter2038; }
};

TEST_F(ViewerTileWindowAfter2038, TheSecondsOfADecodedPictureReachTheOsdAndTheTimeLineUnsigned)
{
    m_ui.dialogs.passwords = {{kDialogOk, "right"}};
    ASSERT_EQ(m_core.LoadSet(&m_ui.main, &m_ui.cameras, &m_tiles, &m_ui.bar, m_paths, m_folder.Path()), 1);
    ASSERT_TRUE(AwaitPictures({0}, kStartAfter2038));
    // The tick reads the shown picture's seconds: the cursor goes to the
    // recorder-local second (UTC - 5 h in January), the current time to UTC.
    const std::string cursor = "SetTimelineTime:" + std::to_string(int64_t(kStartAfter2038) - 5 * 3600);
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> calls = m_ui.bar.log.Named("SetTimelineTime");
        return std::find(calls.begin(), calls.end(), cursor) != calls.end();
    })) << "wanted " << cursor;
    EXPECT_EQ(m_core.GetCurrentTime(), kStartAfter2038);
    const std::tm shown = m_window.Panel(0)->DateTime();
    EXPECT_EQ(shown.tm_year, 140);
    EXPECT_EQ(shown.tm_mon, 0);
    EXPECT_EQ(shown.tm_mday, 15);
    EXPECT_EQ(shown.tm_hour, 7);
    for (const std::string& call : m_ui.bar.log.Named("SetTimelineTime"))
        EXPECT_EQ(call.find('-'), std::string::npos) << "a time before 1970: " << call;
}

}  // namespace

// The program started in process under the offscreen platform with the real
// stack: a four-channel set written by the test writer lies beside a test
// executable path; the application object runs the main window, which loads
// and plays the set; the test looks at the window from inside its modal run,
// closes it and checks the shut-down order. Start-up failures (no usable
// temporary folder, a carried file that cannot be written) and the map page
// with and without GPS data use the same start with one service replaced.
// Progress is told by pictures changing, never by time (hang guard only).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/CKavVantory16App.h"
#include "app/CKavVantory16Dlg.h"
#include "app/MainDialogControls.h"
#include "backup/KavTestFiles.h"
#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"
#include "support/CTestVideoEncoder.h"
#include "platform/d3d9/Bt601Reference.h"
#include "platform/core/Registry.h"
#include "support/CFakeDialogs.h"
#include "support/CHeldHttpServer.h"
#include "support/PumpUntil.h"
#include "support/TestLocale.h"
#include "viewer/CViewerCore.h"
#include "ui/cameras/CCameraTreeWindow.h"
#include "ui/zoom/CDigitalZoomDlg.h"
#include "ui/tiles/CDisplayLib.h"
#include "ui/zoom/CMediaPlayer.h"
#include "ui/timeline/CPlaybackDlg.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/tiles/CTileContainer.h"
#include "app/CarriedFiles.h"
#include "ui/cameras/WriteMapPage.h"

namespace {

constexpr int kChannels = 4;
constexpr int kSeconds = 20;
constexpr uint32_t kStart = 1'700'000'000;

// Channel c shows colour (c + second) % 6 each second, so every tile
// changes once a second while the set plays.
constexpr std::array<std::array<uint8_t, 3>, 6> kColours = {
    {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16}, {106, 202, 222}, {210, 16, 146}}};

bool WriteSet(const CTempFolder& folder, bool gps)
{
    std::string list = "[general]\r\ngroup=4\r\n";
    for (int c = 0; c < kChannels; ++c) {
        CTestVideoEncoder encoder;
        if (!encoder.Open(160, 120, 5, 5))
            return false;
        CKavWriter writer(3);
        writer.deviceName = "TEST";
        writer.channelTitle = "CAM" + std::to_string(c + 1);
        for (int i = 0; i < kSeconds * 5; ++i) {
            const auto& yuv = kColours[size_t((c + i / 5) % 6)];
            encoder.SetFlatColour(yuv[0], yuv[1], yuv[2]);
            EncodedPicture picture;
            if (!encoder.Encode(&picture))
                return false;
            writer.AddVideo(3, picture.key ? 1 : 0, 0, kStart + uint32_t(i / 5),
                            uint32_t(i % 5) * 200, 160, 120, std::move(picture.data));
        }
        if (gps)
            for (int s = 0; s < kSeconds; ++s)
                writer.AddMetadata(2, kStart + uint32_t(s),
                                   "<format>GPRMC</format><content>$GPRMC,120000,A,5130.00,N,"
                                   "00007.00,W,10.0,90.0,141123,,*00</content>");
        const std::string name = "channel" + std::to_string(c + 1) + ".kav";
        folder.Write(name, writer.Build());
        list += "[group00" + std::to_string(c + 1) + "]\r\nnum=1\r\nkav0001=" + name + "\r\n";
    }
    folder.WriteList("vantory.kavlist", list);
    return true;
}

}  // namespace

namespace {

QString Artefact(const char* name)
{
    QDir().mkpath(QStringLiteral(VANTORY_ARTEFACT_DIR));
    return QStringLiteral(VANTORY_ARTEFACT_DIR "/") + QString::fromLatin1(name);
}

// What the tiles show, read from a grab of the tile area at each tile's centre.
struct ShownTiles {
    QImage image;
    int second = -1;  // second (mod 6) whose colours tiles 0.. show, -1 none

    uint32_t Centre(CTileContainer& tiles, int tile) const
    {
        RECT r{};
        tiles.Display().GetDisplayLib()->GetTileRect(tile, &r);
        return image.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static bool Shows(uint32_t pixel, int colour)
    {
        const auto& yuv = kColours[size_t(colour % 6)];
        return NearArgb(pixel, ReferenceArgb(yuv[0], yuv[1], yuv[2]), 6);
    }
    // True when tile c shows channel c's colour of one second s, for every
    // c below count (tiles may be a frame apart at a second's edge: a later
    // grab settles it).
    bool Grab(CTileContainer& tiles, int count)
    {
        image = tiles.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (second = 0; second < 6; ++second) {
            int c = 0;
            while (c < count && Shows(Centre(tiles, c), c + second))
                ++c;
            if (c == count)
                return true;
        }
        second = -1;
        return false;
    }
    // Tiles from..to-1 show none of the channels' colours.
    bool Empty(CTileContainer& tiles, int from, int to) const
    {
        for (int tile = from; tile < to; ++tile)
            for (int colour = 0; colour < 6; ++colour)
                if (Shows(Centre(tiles, tile), colour))
                    return false;
        return true;
    }
    std::string Keep(const char* name) const
    {
        const QString path = Artefact(name);
        image.save(path);
        return path.toStdString();
    }
};


// The main window with the start-up services a test replaces; everything
// else is the program's own.
class CStartDialog : public CKavVantory16Dlg {
public:
    std::vector<std::string> services;
    bool internet = false;
    bool realCheck = false;  // the program's own check instead of the answer above, at once
    int failExtraction = 0;  // the step (1-based) whose file cannot be written; 0 none

protected:
    void StartInternetTest(std::function<void(bool)> answer) override
    {
        services.push_back("TestInternetConnection");
        if (realCheck)
            CKavVantory16Dlg::StartInternetTest(std::move(answer));
        else
            answer(internet);
    }
    void NavigateMap(const std::string& page) override { services.push_back("NavigateMap:" + page); }
    bool ExtractResourceFile(int id, const std::string& path) override
    {
        extracted.push_back(uint32_t(id));
        if (int(extracted.size()) == failExtraction)
            return false;
        return CKavVantory16Dlg::ExtractResourceFile(id, path);
    }

public:
    std::vector<uint32_t> extracted;
    void RunAboutDialog() override {}
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SelectUiBlock(UiBlockForLanguage(1033));
        qputenv("TMPDIR", QByteArray::fromStdString(m_temp.Path()));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    // Runs the program on the set; act runs inside the modal run and closes
    // the window when it returns.
    void Run(std::function<void(CStartDialog&)> act)
    {
        CKavVantory16App app;
        app.SetExecutablePath(m_set.Path() + "/vantory");
        app.SetDialogFactory([this] {
            auto dialog = std::make_unique<CStartDialog>();
            dialog->SetDialogRunner(&m_runner);
            dialog->internet = m_internet;
            dialog->realCheck = m_realCheck;
            dialog->failExtraction = m_failExtraction;
            m_dialog = dialog.get();
            return dialog;
        });
        app.SetStepObserver([this](const std::string& step) {
            m_steps.push_back(step);
            if (step == "Vidrune_term" && m_dialog)
                m_workersAtTerm = WindowWorkersReachingTheEngine(*m_dialog);
        });
        app.SetDialogObserver([act](CKavVantory16Dlg& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, act] {
                act(static_cast<CStartDialog&>(dialog));
                dialog.close();
            });
        });
        EXPECT_FALSE(app.InitInstance());
        m_workFolder = app.WorkFolder();
        m_exitCode = app.ExitInstance();
    }

    // The texts of the plain message boxes, in order.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const MessageRecord& box : m_runner.boxes) texts.push_back(box.lines.at(0));
        return texts;
    }

    // What of the window could still call the engine: the zoom view's
    // drawing thread and port, the tile window's renderer.
    static std::vector<std::string> WindowWorkersReachingTheEngine(CStartDialog& d)
    {
        std::vector<std::string> alive;
        if (CMediaPlayer* view = d.ZoomPanel() ? d.ZoomPanel()->View() : nullptr) {
            if (view->HasThread())
                alive.push_back("zoom view thread");
            if (view->Port())
                alive.push_back("zoom view port");
        }
        if (d.Tiles() && d.Tiles()->Display().GetDisplayLib()->HasWindow())
            alive.push_back("tile renderer");
        return alive;
    }

    CTempFolder m_set;
    CTempFolder m_temp;
    std::vector<std::string> m_workersAtTerm{"not noted"};
    // Every dialog and message box of the window, answered at once.
    CFakeDialogs m_runner;
    CStartDialog* m_dialog = nullptr;
    bool m_internet = false;
    bool m_realCheck = false;
    int m_failExtraction = 0;
    std::vector<std::string> m_steps;
    std::string m_workFolder;
    int m_exitCode = -1;
};

}  // namespace

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The built file each carried resource must reproduce.
QString BuiltCarriedFile(uint32_t id)
{
    switch (id) {
        case 274: return QStringLiteral(VANTORY_CARRIED_274);
        case 301: return QStringLiteral(VANTORY_CARRIED_301);
        case 297: return QStringLiteral(VANTORY_CARRIED_297);
        case 298: return QStringLiteral(VANTORY_CARRIED_298);
        case 302: return QStringLiteral(VANTORY_CARRIED_302);
        case 307: return QStringLiteral(VANTORY_CARRIED_307);
        case 305: return QStringLiteral(VANTORY_CARRIED_305);
        default: return QString();
    }
}

TEST_F(StartupTest, PlaysTheSetAndShutsDownInOrder)
{
    ASSERT_TRUE(WriteSet(m_set, false));
    TakeRegistryRecord();
    std::vector<std::string> captions;
    Run([&](CStartDialog& d) {
        captions.push_back(d.windowTitle().toStdString());
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.geometry(), QRect(0, 0, 1074, 768));
        EXPECT_EQ(d.CameraArea()->geometry(), QRect(0, 92, 220, 597));
        EXPECT_EQ(d.TileArea()->geometry(), QRect(225, 92, 849, 597));
        EXPECT_EQ(d.PlaybackArea()->geometry(), QRect(0, 695, 1064, 68));
        EXPECT_TRUE(d.Button(IDC_OSD)->GetCheck());
        EXPECT_EQ(d.Viewer().IsOsdOn(), 1);
        EXPECT_EQ(d.CameraList()->GetCount(), kChannels);
        EXPECT_EQ(d.SplitMode(), 4) << "four channels: the four-tile split";

        // The carried files, byte for byte, in the work folder.
        const std::string folder = d.WorkFolder();
        EXPECT_FALSE(folder.empty());
        for (const CarriedFile& file : CarriedFiles()) {
            SCOPED_TRACE(file.fileName);
            const QByteArray written = FileBytes(QString::fromStdString(folder + file.fileName));
            EXPECT_FALSE(written.isEmpty());
            if (file.resourceId == kMapPageHeadId)
                EXPECT_EQ(written, FileBytes(QStringLiteral(":/res/BIN/302")));
            else
                EXPECT_EQ(written, FileBytes(BuiltCarriedFile(file.resourceId)));
        }
        EXPECT_EQ(d.extracted.size(), CarriedFiles().size());

        // The set plays: each tile shows its channel's pictures, which change.
        CViewerCore& viewer = d.Viewer();
        viewer.Play();
        CTileContainer& tiles = *d.Tiles();
        ShownTiles shown;
        ASSERT_TRUE(PumpUntil([&] { return shown.Grab(tiles, kChannels); }))
            << "the four tiles show their channels' pictures, see " << shown.Keep("main_tiles_start.png");
        ASSERT_TRUE(d.grab().save(Artefact("main_window_start.png")));
        const int first = shown.second;
        ASSERT_TRUE(PumpUntil([&] { return shown.Grab(tiles, kChannels) && shown.second != first; }))
            << "the pictures change as the set plays, see " << shown.Keep("main_tiles_playing.png");

        // A layout change from the toolbar: the four channels in the first
        // four of nine tiles, the other five empty.
        d.Button(IDC_SPLIT_9)->click();
        EXPECT_EQ(d.SplitMode(), 9);
        ASSERT_TRUE(PumpUntil([&] {
            return tiles.Display().GetDisplayLib()->GetLayoutTileCount() == 9 && shown.Grab(tiles, kChannels) &&
                   shown.Empty(tiles, kChannels, 9);
        })) << "see " << shown.Keep("main_tiles_nine.png");
        ASSERT_TRUE(d.grab().save(Artefact("main_window_nine.png")));
    });
    EXPECT_EQ(captions, std::vector<std::string>{"Vantory v2.0"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "no start-up message";
    EXPECT_EQ(m_steps, (std::vector<std::string>{"WriteBrowserModeValue", "CloseAll",
                                                  "Vidrune_term", "DeleteBrowserModeValue",
                                                  "RemoveWorkFolder"}));
    EXPECT_EQ(m_workersAtTerm, std::vector<std::string>{}) << "nothing reaches the engine once it has gone";
    const std::vector<RegistryChange> registry = TakeRegistryRecord();
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[0].operation, "set");
    EXPECT_EQ(registry[0].name, "vantory.exe");
    EXPECT_EQ(registry[0].value, 10001u);
    EXPECT_EQ(registry[1].operation, "delete");
    EXPECT_FALSE(m_workFolder.empty());
    EXPECT_FALSE(QDir(QString::fromStdString(m_workFolder)).exists()) << "the work folder is gone";
    EXPECT_EQ(m_exitCode, 0);
}

// Without a set beside the program the window still opens; the controller
// has nothing to stop, and the window's own workers still stop before the
// engine goes.
TEST_F(StartupTest, WithoutASetNothingReachesTheEngineAfterIt)
{
    int channels = -1;
    Run([&](CStartDialog& d) { channels = d.CameraList()->GetCount(); });
    EXPECT_EQ(channels, 0);
    EXPECT_EQ(m_steps, (std::vector<std::string>{"WriteBrowserModeValue", "CloseAll",
                                                  "Vidrune_term", "DeleteBrowserModeValue",
                                                  "RemoveWorkFolder"}));
    EXPECT_EQ(m_workersAtTerm, std::vector<std::string>{});
}

// The caption is no table text: the same in whatever language the system
// chose (ctest runs this also under other locales).
TEST_F(StartupTest, CaptionInTheSystemLanguage)
{
    ASSERT_TRUE(WriteSet(m_set, false));
    QString caption, closeTip;
    int block = -1;
    Run([&](CStartDialog& d) {
        caption = d.windowTitle();
        closeTip = d.Button(IDC_CLOSE)->toolTip();
        block = SelectedUiBlock();
    });
    EXPECT_EQ(caption, QStringLiteral("Vantory v2.0"));
    const TestLocale* locale = CurrentTestLocale();
    if (!locale)
        GTEST_SKIP() << "no expectation for " << QLocale::system().name().toStdString();
    EXPECT_EQ(block, locale->block);
    EXPECT_EQ(closeTip, QString::fromUtf8(locale->exitProgram)) << "the window speaks the locale's language";
}

TEST_F(StartupTest, UnusableTemporaryFolder)
{
    ASSERT_TRUE(WriteSet(m_set, true));
    m_internet = true;
    qputenv("TMPDIR", QByteArray::fromStdString(m_temp.Path() + "/missing"));
    bool opened = false;
    std::vector<std::string> services;
    Run([&](CStartDialog& d) {
        opened = d.isVisible();
        EXPECT_TRUE(d.WorkFolder().empty()) << "nothing is loaded from a folder";
        EXPECT_TRUE(d.extracted.empty());
        EXPECT_EQ(d.CameraList()->GetCount(), kChannels) << "the set still loads";
        services = d.services;
    });
    EXPECT_TRUE(opened);
    // String 181 once; with no folder the map page cannot be written, and no
    // page is shown from the current folder.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadUiString(181),
                                                        "ERROR: Failed to Load map html!"}));
    EXPECT_EQ(services, std::vector<std::string>{"TestInternetConnection"});
    EXPECT_FALSE(QFile::exists(QStringLiteral("mapv1.html")));
    EXPECT_TRUE(m_workFolder.empty());
}

TEST_F(StartupTest, ExtractionFailingStopsTheLaterSteps)
{
    ASSERT_TRUE(WriteSet(m_set, false));
    m_failExtraction = 3;
    std::vector<uint32_t> attempted;
    std::string folder;
    Run([&](CStartDialog& d) {
        attempted = d.extracted;
        folder = d.WorkFolder();
    });
    std::vector<uint32_t> expected;
    for (const CarriedFile& file : CarriedFiles())
        if (expected.size() < 3)
            expected.push_back(file.resourceId);
    EXPECT_EQ(attempted, expected);
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadUiString(181)}) << "the message once";
    EXPECT_FALSE(folder.empty()) << "the folder was made";
}

TEST_F(StartupTest, NoGpsLeavesTheMapPageHead)
{
    ASSERT_TRUE(WriteSet(m_set, false));
    m_internet = true;
    QByteArray page;
    std::vector<std::string> services;
    Run([&](CStartDialog& d) {
        page = FileBytes(QString::fromStdString(d.WorkFolder() + "mapv1.html"));
        services = d.services;
    });
    EXPECT_EQ(page, FileBytes(QStringLiteral(":/res/BIN/302")));
    EXPECT_EQ(services, std::vector<std::string>{}) << "no internet test, no navigation";
}

TEST_F(StartupTest, GpsWithAnEmptyKeyAndTheInternetTest)
{
    ASSERT_TRUE(WriteSet(m_set, true));
    for (bool internet : {true, false}) {
        SCOPED_TRACE(internet);
        m_internet = internet;
        QByteArray page;
        std::vector<std::string> services;
        std::string folder;
        Run([&](CStartDialog& d) {
            folder = d.WorkFolder();
            page = FileBytes(QString::fromStdString(folder + "mapv1.html"));
            services = d.services;
        });
        if (internet) {
            // No key, so no key parameter: the whole page as written for an empty key.
            EXPECT_EQ(page, ComposeMapPage(""));
            EXPECT_FALSE(page.contains("key="));
            EXPECT_EQ(services, (std::vector<std::string>{"TestInternetConnection",
                                                           "NavigateMap:" + folder + "mapv1.html"}));
        } else {
            EXPECT_EQ(page, FileBytes(QStringLiteral(":/res/BIN/302"))) << "the head alone";
            EXPECT_EQ(services, std::vector<std::string>{"TestInternetConnection"});
        }
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
    }
}

// The check at start-up runs while the window is up: the server answers only
// once the window is shown, and the map page follows the answer.
TEST_F(StartupTest, StartUpDoesNotWaitForTheInternetCheck)
{
    ASSERT_TRUE(WriteSet(m_set, true));
    CHeldHttpServer server;
    server.BecomeInternetTestServer();
    m_realCheck = true;
    std::vector<std::string> services;
    std::string folder;
    QByteArray page;
    Run([&](CStartDialog& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.IsStartupInternetTestPending());
        folder = d.WorkFolder();
        ASSERT_TRUE(PumpUntil([&] { return server.HasRequest(0); }));
        server.AnswerOk(0);
        ASSERT_TRUE(PumpUntil([&] { return d.services.size() == 2; }));
        services = d.services;
        page = FileBytes(QString::fromStdString(folder + "mapv1.html"));
    });
    EXPECT_EQ(services, (std::vector<std::string>{"TestInternetConnection",
                                                   "NavigateMap:" + folder + "mapv1.html"}));
    EXPECT_EQ(page, ComposeMapPage(""));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// The check at start-up failed, so no map page was loaded; the GPS tab opens
// later on a passing check and its panel shows the set's positions. The grab
// goes to artefacts/.
TEST_F(StartupTest, GpsPanelAfterAFailedStartUpCheck)
{
    ASSERT_TRUE(WriteSet(m_set, true));
    m_internet = false;
    QString panel;
    Run([&](CStartDialog& d) {
        CCameraTreeWindow* list = d.CameraList();
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(list->IsPageLoaded());
        CHeldHttpServer server;
        server.BecomeInternetTestServer();
        const int width = list->width();
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(width * 3 / 4, 14));
        ASSERT_TRUE(PumpUntil([&] { return server.HasRequest(0); }));
        server.AnswerOk(0);
        ASSERT_TRUE(PumpUntil([&] { return !list->IsCameraTab(); }));
        d.Viewer().Play();
        ASSERT_TRUE(PumpUntil([&] { return list->GetCurrent().latDegrees == 51; }));
        panel = CCameraTreeWindow::FormatGpsPanel(list->GetCurrent());
        list->repaint();
        const QImage image = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(image.save(Artefact("gps_panel_after_failed_start_check.png")));
        // The panel's four lines: white text at the top, under the tabs.
        int lit = 0;
        for (int y = 40; y < std::min(95, image.height()); ++y)
            for (int x = 15; x < image.width() - 5; ++x)
                lit += qGray(image.pixel(x, y)) > 230;
        EXPECT_GT(lit, 200) << "the panel's text is drawn";
    });
    EXPECT_EQ(panel, QString::fromUtf8(" Latitude: 51\u00b030'0.00\" N\r\n"
                                       " Longitude: 0\u00b07'0.00\" W\r\n"
                                       " Speed: 18.52 km/h( 11.51 mph)\r\n"
                                       " Bearing: 90.00\u00b0"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

}  // namespace

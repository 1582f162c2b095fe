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
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/CKavVantory16App.h"
#include "app/CKavVantory16Dlg.h"
#include "app/MainDialogControls.h"
#include "backup/KavTestFiles.h"
#include "resources/strings/UiStrings.h"
#include "support/CTestVideoEncoder.h"
#include "ui/CSimpleButton.h"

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

// Hang guard only: progress is told by what the window shows.
template <typename Pred>
bool WaitUntil(Pred pred)
{
    QElapsedTimer guard;
    guard.start();
    while (!pred() && guard.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return pred();
}

QString Artefact(const char* name)
{
    QDir().mkpath(QStringLiteral(VANTORY_ARTEFACT_DIR));
    return QStringLiteral(VANTORY_ARTEFACT_DIR "/") + QString::fromLatin1(name);
}

// The main window with the start-up services a test replaces; everything
// else is the program's own.
class CStartDialog : public CKavVantory16Dlg {
public:
    std::vector<std::string> services;
    bool internet = false;
    int failExtraction = 0;  // the step (1-based) whose file cannot be written; 0 none

protected:
    bool TestInternetConnection() override
    {
        services.push_back("TestInternetConnection");
        return internet;
    }
    void NavigateMap(const std::string& page) override { services.push_back("NavigateMap:" + page); }
    bool ExtractResourceFile(int id, const std::string& path) override
    {
        services.push_back("Extract:" + std::to_string(id));
        if (int(services.size()) == failExtraction)
            return false;
        return CKavVantory16Dlg::ExtractResourceFile(id, path);
    }
    void RunAboutDialog() override {}
};

// Every plain message box, in order, answered at once.
class CRecordingRunner : public CDialogRunner {
public:
    CRecordingRunner() : CDialogRunner(nullptr) {}
    std::vector<std::string> boxes;
    int32_t ShowMessageBox(const std::string& text, const std::string&, uint32_t) override
    {
        boxes.push_back(text);
        return kDialogOk;
    }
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
            m_dialog = dialog.get();
            return dialog;
        });
        app.SetStepObserver([this](const std::string& step) { m_steps.push_back(step); });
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

    CTempFolder m_set;
    CTempFolder m_temp;
    CRecordingRunner m_runner;
    CStartDialog* m_dialog = nullptr;
    bool m_internet = false;
    std::vector<std::string> m_steps;
    std::string m_workFolder;
    int m_exitCode = -1;
};

}  // namespace

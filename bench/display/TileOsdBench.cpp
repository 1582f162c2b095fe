// The OSD of 16 tiles: the main view's tile window (1920 x 1080, 4 x 4) with
// every tile showing a title, an info line, two meta lines and the date and
// time, updated by the 100 ms tick, while 16 threads feed 1080p YV12 at 25/s.
// Reports the OSD's CPU (the drawing passes on the render thread plus the
// ticks on the GUI thread) as a fraction of one core, the whole process's
// figure (the renderer with its feeding) from the same run, and their ratio.
// Goal: the OSD below 0.1 of a core.
#include "bench/support/BenchPicture.h"
#include "bench/support/BenchClock.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFile.h"
#include "display/CCustomOsd.h"
#include "ui/CDisplay.h"
#include "playback/IViewerCore.h"
#include "playback/VideoPicture.h"
#include "support/CKavWriter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kTiles = 16;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr uint32_t kStart = 1'700'000'000;
constexpr int kPictureFormat = kPictureYv12;

class CBenchViewer : public IViewerCore {
public:
    int32_t GetSpeed() const override { return 1; }
    int32_t IsSlowMode() const override { return 0; }
    int32_t GetLayout() const override { return 8; }
    int32_t GetNoiseReduction() const override { return 0; }
    int32_t IsWatermarkCheckOn() const override { return 0; }
    int32_t GetLastCommand() const override { return 3; }
    int32_t GetSelectedTile() const override { return 0; }
    void* GetMainWindow() const override { return nullptr; }
    void RequestPause() override {}
    void PostForgedNotice(int32_t) override {}
    void SetDewarpView(int32_t) override {}
    void PushZoomPicture(const VideoPicture&, int32_t) override {}
    int32_t IsOsdOn() const override { return 1; }
    StreamInfo GetStreamInfo(int32_t) const override { return {"H264", kWidth, kHeight, "PCM"}; }
};

// Adds the render thread's CPU of every OSD pass.
class CTimedDisplay : public CDisplay {
public:
    using CDisplay::CDisplay;
    std::atomic<int64_t> passNanoseconds{0};
    std::atomic<int64_t> passes{0};

    void OnFrameRender(const OsdDrawContext* context) override
    {
        const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        CDisplay::OnFrameRender(context);
        passNanoseconds += static_cast<int64_t>((CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e9);
        ++passes;
    }
};

std::unique_ptr<CFileGroup> MakeChannel(const QTemporaryDir& dir, int id, int seconds)
{
    CKavWriter writer;
    writer.deviceName = "Recorder " + std::to_string(id);
    writer.channelTitle = "Camera " + std::to_string(id);
    writer.AddVideo(3, 1, 0, kStart, 0, kWidth, kHeight, std::vector<uint8_t>(64, 1));
    for (int s = 0; s <= seconds; ++s)
        writer.AddMetadata(1, kStart + s, "<content>Speed " + std::to_string(40 + s % 30) + " km/h</content>");
    writer.AddSegment(0, kStart, kStart + seconds + 1);
    const std::string path = dir.filePath(QStringLiteral("ch%1.kav").arg(id)).toStdString();
    auto file = std::make_unique<CKavFile>(path, "ch", id, 0);
    if (!writer.WriteFile(path) || file->Open() != 1)
        return nullptr;
    auto group = std::make_unique<CFileGroup>(id, id);
    group->AddFile(std::move(file));
    group->SetKeepAspect(0);
    return group;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;

    QTemporaryDir dir;
    std::vector<std::unique_ptr<CFileGroup>> groups;
    for (int k = 0; k < kTiles; ++k) {
        groups.push_back(MakeChannel(dir, k + 1, seconds + 1));
        if (!groups.back()) {
            std::fprintf(stderr, "could not write channel %d\n", k + 1);
            return 1;
        }
    }
    CBenchViewer viewer;
    QWidget parent;
    parent.resize(kWidth, kHeight);
    parent.show();
    auto display = std::make_unique<CTimedDisplay>(&viewer);
    display->Create(&parent);
    display->resize(kWidth, kHeight);
    display->show();
    const RECT area{0, 0, kWidth, kHeight};
    display->CreateDisplayWindow(kTiles, &area, 8);
    // The bench ticks itself, to time each tick.
    display->StopOsdTimer();
    for (int k = 0; k < kTiles; ++k)
        display->SetTileFileGroup(k, groups[k].get());

    std::vector<BenchPicture> pictures;
    pictures.reserve(kTiles);
    for (int k = 0; k < kTiles; ++k)
        pictures.emplace_back(k, kWidth, kHeight, kPictureFormat);

    // Warm-up outside the figures: the font system's first use, the first
    // uploads and the first OSD passes.
    for (int k = 0; k < kTiles; ++k) {
        pictures[k].picture.frameTime1 = pictures[k].picture.frameTime2 = static_cast<int32_t>(kStart);
        display->RenderFrame(pictures[k].picture);
    }
    const auto warmUpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (display->passes.load() < 3 && std::chrono::steady_clock::now() < warmUpEnd) {
        display->OnTimer(CDisplay::kOsdTimer);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(20);
    }
    display->passes = 0;
    display->passNanoseconds = 0;

    const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> feeders;
    for (int k = 0; k < kTiles; ++k)
        feeders.emplace_back([&, k] {
            auto next = start;
            for (int frame = 0; next < end; ++frame) {
                VideoPicture& p = pictures[k].picture;
                p.frameTime1 = p.frameTime2 = static_cast<int32_t>(kStart + frame / kFps);
                display->RenderFrame(p);
                next += std::chrono::microseconds(1000000 / kFps);
                std::this_thread::sleep_until(next);
            }
        });
    double tickSeconds = 0;
    int ticks = 0;
    for (auto nextTick = start; std::chrono::steady_clock::now() < end;) {
        nextTick += std::chrono::milliseconds(CDisplay::kOsdPeriodMs);
        const double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        display->OnTimer(CDisplay::kOsdTimer);
        tickSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        ++ticks;
        while (std::chrono::steady_clock::now() < nextTick) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
    }
    for (auto& t : feeders)
        t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double process = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / wall;
    const double passes = static_cast<double>(display->passNanoseconds.load()) * 1e-9 / wall;
    const double osd = passes + tickSeconds / wall;
    const std::string title = display->Panel(5)->Title();
    const std::string meta = display->Panel(5)->MetaLine1();
    const long long passCount = display->passes.load();
    const long long passNs = display->passNanoseconds.load();
    display.reset();

    std::printf("16 tiles of 1080p YV12 at 25/s, 4 x 4 in 1920x1080, OSD on in every tile, %d s\n", seconds);
    std::printf("sample texts: \"%s\", meta \"%s\"\n", title.c_str(), meta.c_str());
    std::printf("OSD (%lld drawing passes + %d ticks): %.4f of one core (goal < 0.1)\n",
                passCount, ticks, osd);
    std::printf("  of which drawing passes: %.4f, ticks: %.4f\n", passes, tickSeconds / wall);
    // On a loaded host the passes and ticks fall behind their 10 per second;
    // the cost per pass and tick, taken at that rate, is the steady figure.
    const double perPass = passCount > 0 ? static_cast<double>(passNs) * 1e-9 / passCount : 0.0;
    const double perTick = ticks > 0 ? tickSeconds / ticks : 0.0;
    std::printf("  per pass %.2f ms, per tick %.2f ms; at 10 of each a second: %.4f of one core\n", perPass * 1e3,
                perTick * 1e3, 10 * (perPass + perTick));
    std::printf("whole process (renderer, feeding, OSD): %.3f of one core\n", process);
    std::printf("ratio OSD / process: %.3f\n", process > 0 ? osd / process : 0.0);
    return 0;
}

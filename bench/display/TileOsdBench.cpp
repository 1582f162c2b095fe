// The OSD of 16 tiles: the main view's tile window (1920 x 1080, 4 x 4) with
// every tile showing a title, an info line, two meta lines and the date and
// time, updated by the 100 ms tick, while 16 threads feed 1080p YV12 at 25/s.
// Reports the OSD's CPU (the drawing passes on the render thread plus the
// ticks on the GUI thread) as a fraction of one core, the whole process's
// figure (the renderer with its feeding) from the same run, and their ratio,
// as medians and spreads over rounds (arguments: seconds a round, rounds).
// Goal: the OSD below 0.1 of a core.
#include "bench/support/BenchPicture.h"
#include "bench/support/BenchClock.h"
#include "bench/support/BenchTileWindow.h"
#include "bench/support/RoundStats.h"
#include "display/CCustomOsd.h"
#include "ui/tiles/CDisplay.h"
#include "playback/VideoPicture.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    CBenchTileWindow<CTimedDisplay> window;
    if (!window.Open(kStart, seconds * rounds + 1))
        return 1;
    auto& display = window.display;
    // The bench ticks itself, to time each tick.
    display->StopOsdTimer();

    std::vector<BenchPicture> pictures;
    pictures.reserve(kTiles);
    for (int k = 0; k < kTiles; ++k)
        pictures.emplace_back(k, kWidth, kHeight, kPictureFormat);

    // Warm-up outside the figures: the font system's first use, the first
    // uploads and the first OSD passes.
    for (int k = 0; k < kTiles; ++k) {
        pictures[k].picture.frameTime1 = pictures[k].picture.frameTime2 = kStart;
        display->RenderFrame(pictures[k].picture);
    }
    const auto warmUpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (display->passes.load() < 3 && std::chrono::steady_clock::now() < warmUpEnd) {
        display->OnTimer(CDisplay::kOsdTimer);
        // The tick redraws only changed panels; the warm-up wants passes.
        display->GetDisplayLib()->InvalidateOsd(0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(20);
    }
    // Rounds of the given time each, back to back; medians and spreads.
    std::vector<double> osdFigures, passFigures, tickFigures, perPassMs, perTickMs, processFigures, ratios;
    long long passTotal = 0;
    int tickTotal = 0;
    int frame0 = 0;
    for (int round = 0; round < rounds; ++round) {
        display->passes = 0;
        display->passNanoseconds = 0;
        const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        std::vector<std::thread> feeders;
        for (int k = 0; k < kTiles; ++k)
            feeders.emplace_back([&, k] {
                auto next = start;
                for (int frame = frame0; next < end; ++frame) {
                    VideoPicture& p = pictures[k].picture;
                    p.frameTime1 = p.frameTime2 = kStart + uint32_t(frame / kFps);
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
        frame0 += seconds * kFps;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double process = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / wall;
        const double passes = static_cast<double>(display->passNanoseconds.load()) * 1e-9 / wall;
        const double osd = passes + tickSeconds / wall;
        const long long passCount = display->passes.load();
        // On a loaded host the passes and ticks fall behind their 10 per
        // second; the cost per pass and tick is the steady figure.
        osdFigures.push_back(osd);
        passFigures.push_back(passes);
        tickFigures.push_back(tickSeconds / wall);
        if (passCount > 0)
            perPassMs.push_back(static_cast<double>(display->passNanoseconds.load()) * 1e-6 / passCount);
        if (ticks > 0)
            perTickMs.push_back(tickSeconds * 1e3 / ticks);
        processFigures.push_back(process);
        ratios.push_back(process > 0 ? osd / process : 0.0);
        passTotal += passCount;
        tickTotal += ticks;
    }
    const std::string title = display->Panel(5)->Title();
    const std::string meta = display->Panel(5)->MetaLine1();
    display.reset();

    std::printf("16 tiles of 1080p YV12 at 25/s, 4 x 4 in 1920x1080, OSD on in every tile, %d s a round\n",
                seconds);
    std::printf("sample texts: \"%s\", meta \"%s\"\n", title.c_str(), meta.c_str());
    std::printf("%lld drawing passes and %d ticks over the rounds\n", passTotal, tickTotal);
    PrintFigure("OSD, of one core", osdFigures, "(goal < 0.1)");
    PrintFigure("  of which drawing passes", passFigures);
    PrintFigure("  of which ticks", tickFigures);
    PrintFigure("  ms a pass", perPassMs);
    PrintFigure("  ms a tick", perTickMs);
    const double steady = 10 * (Summarise(perPassMs).median + Summarise(perTickMs).median) * 1e-3;
    std::printf("  at 10 passes and ticks a second: %.4f of one core\n", steady);
    PrintFigure("whole process (renderer, feeding, OSD), of one core", processFigures);
    PrintFigure("ratio OSD / process", ratios);
    return 0;
}

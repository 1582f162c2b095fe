// The main view's tile window paused: 16 tiles (4 x 4 in 1920 x 1080) each
// showing a 1080p picture with its OSD (title, info line, meta lines, date
// and time), the renderer's thread and the 100 ms OSD timer running as in the
// program, and nothing changing. Reports the process's CPU over the run
// (20 s by default, in rounds of 5 s: median and spread) as a fraction of
// one core, its ratio to the goal of 0.01, and the presents and repaints
// the window made meanwhile.
#include "bench/support/BenchClock.h"
#include "bench/support/BenchPicture.h"
#include "bench/support/BenchTileWindow.h"
#include "bench/support/RoundStats.h"
#include "ui/tiles/CDisplay.h"
#include "ui/tiles/CDisplayLib.h"
#include "support/CPaintCounter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kTiles = CBenchTileWindow<CDisplay>::kTiles;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr uint32_t kStart = 1'700'000'000;
constexpr double kGoal = 0.01;

// Runs an event loop for the given time (the application's own would close
// the windows when it quits).
void RunEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;

    CBenchTileWindow<CDisplay> window;
    if (!window.Open(kStart, 2))
        return 1;
    auto& display = window.display;
    CPaintCounter paints;
    display->GetDisplayLib()->installEventFilter(&paints);

    // The paused picture: one frame per tile, then the window settles (its
    // first OSD passes, the font system's first use).
    std::vector<BenchPicture> pictures;
    pictures.reserve(kTiles);
    for (int k = 0; k < kTiles; ++k) {
        pictures.emplace_back(k, kWidth, kHeight, kPictureYv12);
        pictures[k].picture.frameTime1 = pictures[k].picture.frameTime2 = kStart + 1;
        if (display->RenderFrame(pictures[k].picture) != 0) {
            std::fprintf(stderr, "tile %d refused its picture\n", k);
            return 1;
        }
    }
    CPresentTarget& target = display->GetDisplayLib()->PresentTarget();
    RunEvents(2000);

    // The window is measured in rounds of 5 s over the whole time.
    const int rounds = std::max(1, seconds / 5);
    std::vector<double> cores;
    const uint64_t presentsBefore = target.PresentCount();
    const int paintsBefore = paints.paints;
    QElapsedTimer wall;
    wall.start();
    for (int round = 0; round < rounds; ++round) {
        const double cpuStart = CpuSeconds();
        QElapsedTimer roundWall;
        roundWall.start();
        RunEvents(seconds * 1000 / rounds);
        cores.push_back((CpuSeconds() - cpuStart) / (static_cast<double>(roundWall.nsecsElapsed()) * 1e-9));
    }
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
    const uint64_t presents = target.PresentCount() - presentsBefore;
    const int repaints = paints.paints - paintsBefore;
    display->GetDisplayLib()->removeEventFilter(&paints);
    display.reset();

    std::printf("tile window paused: 16 tiles of 1080p, 4 x 4 in 1920x1080, OSD on, %.1f s\n", elapsed);
    char goal[32];
    std::snprintf(goal, sizeof goal, "(goal < %.2f)", kGoal);
    PrintFigure("process, of one core", cores, goal);
    std::printf("ratio to the goal: %.2f\n", Summarise(cores).median / kGoal);
    std::printf("presents: %llu, repaints: %d\n", static_cast<unsigned long long>(presents), repaints);
    return 0;
}

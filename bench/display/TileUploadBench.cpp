// 16 tiles, each fed 1080p YV12 pictures at 25 per second from its own
// thread, into a 1920 x 1080 display whose render thread composes and
// presents as it does in the program. Reports the process CPU time over the
// run as a fraction of one core, next to a reference run in which the same
// threads only copy each picture's planes once (the least any display must
// do), and the ratio of the two. Goal: the renderer below half a core.
#include "bench/support/BenchPicture.h"
#include "bench/support/BenchClock.h"
#include "display/CD3DRender2.h"
#include "media/engine/FfmpegBinding.h"
#include "platform/d3d9/CPresentTarget.h"
#include "platform/d3d9/CStretchBlitter.h"

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kTiles = 16;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;

// Runs one feeding thread per tile at 25 pictures per second for the given
// time and answers the CPU used as a fraction of one core.
template <typename Deliver>
double Run(std::chrono::seconds duration, Deliver deliver)
{
    std::vector<BenchPicture> pictures;
    pictures.reserve(kTiles);
    for (int k = 0; k < kTiles; ++k)
        pictures.emplace_back(k, kWidth, kHeight, kPictureYv12);
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + duration;
    std::vector<std::thread> feeders;
    for (int k = 0; k < kTiles; ++k)
        feeders.emplace_back([&, k] {
            auto next = start;
            while (next < end) {
                deliver(pictures[k].picture);
                next += std::chrono::microseconds(1000000 / kFps);
                std::this_thread::sleep_until(next);
            }
        });
    for (auto& t : feeders)
        t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (CpuSeconds() - cpuStart) / wall;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const auto duration = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 5);

    std::vector<uint8_t> sink(static_cast<size_t>(kWidth) * kHeight * 3 / 2 * kTiles);
    const double reference = Run(duration, [&](const VideoPicture& p) {
        uint8_t* out = sink.data() + static_cast<size_t>(p.tile) * kWidth * kHeight * 3 / 2;
        const size_t ySize = static_cast<size_t>(kWidth) * kHeight;
        std::memcpy(out, p.planes[0], ySize);
        std::memcpy(out + ySize, p.planes[1], ySize / 4);
        std::memcpy(out + ySize + ySize / 4, p.planes[2], ySize / 4);
    });

    // As the program does: the engine binds FFmpeg before any display starts,
    // so the renderer stretches through the bound scaler (planes narrowed by
    // OpenCV, rows scaled and converted by swscale).
    LoadFfmpegLibraries("");
    const bool swscale = VidruneFfmpeg().ScalerReady();

    CPresentTarget target;
    target.SetClientSize(100, 100);
    CD3DRender2 renderer;
    if (!renderer.Start(&target, kTiles, kWidth, kHeight, 0)) {
        std::fprintf(stderr, "renderer did not start\n");
        return 1;
    }
    renderer.SetWindowSize(100, 100);
    target.SetClientSize(kWidth, kHeight);
    renderer.SetWindowSize(kWidth, kHeight);
    const double composeOnly = Run(duration, [](const VideoPicture&) {});
    std::atomic<int> refused{0};
    const double display = Run(duration, [&](const VideoPicture& p) {
        if (renderer.UploadFrame(&p) != 0)
            ++refused;
    });
    const uint64_t presents = target.PresentCount();
    // The same with the layer's own converter, the fallback without swscale.
    CStretchBlitter::SetBoundScaler(nullptr);
    const double ownConverter = Run(duration, [&](const VideoPicture& p) {
        if (renderer.UploadFrame(&p) != 0)
            ++refused;
    });
    renderer.ReleaseResources(0);

    std::printf("16 tiles of 1080p YV12 at 25/s into 1920x1080, %lld s\n", static_cast<long long>(duration.count()));
    std::printf("reference (copy planes once): %.3f of one core\n", reference);
    std::printf("renderer (upload, compose, present)%s: %.3f of one core (goal < 0.5)\n",
                swscale ? " with OpenCV + swscale" : " (swscale not bound)", display);
    std::printf("renderer with the own converter: %.3f of one core\n", ownConverter);
    std::printf("of which compose and present alone: %.3f of one core\n", composeOnly);
    std::printf("ratio renderer / reference: %.2f\n", reference > 0 ? display / reference : 0.0);
    std::printf("presents: %llu, refused uploads: %d\n", static_cast<unsigned long long>(presents), refused.load());
    return 0;
}

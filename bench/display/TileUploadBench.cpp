// 16 tiles, each fed 1080p YV12 pictures at 25 per second from its own
// thread, into a 1920 x 1080 display whose render thread composes and
// presents as it does in the program. Reports the process CPU time while the
// tiles play as a fraction of one core, next to a reference in which the same
// threads only copy each picture's planes once (the least any display must
// do), and the ratio of the two. Goal: the renderer below half a core.
// Each round measures every figure once, back to back; medians and spreads
// are over the rounds. A tile's first picture makes its surface: fresh memory,
// whose first touch costs far more on some virtual machines than the copies
// that follow, so the first second of each run is played but not counted, and
// the first pictures' cost is shown on its own.
#include "bench/support/BenchPicture.h"
#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"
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
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kTiles = 16;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr auto kWarmUp = std::chrono::seconds(1);

std::vector<BenchPicture> MakePictures()
{
    std::vector<BenchPicture> pictures;
    pictures.reserve(kTiles);
    for (int k = 0; k < kTiles; ++k)
        pictures.emplace_back(k, kWidth, kHeight, kPictureYv12);
    return pictures;
}

// Runs one feeding thread per tile at 25 pictures per second for the warm-up
// and then the given time, and answers the CPU used after the warm-up as a
// fraction of one core.
template <typename Deliver>
double Run(const std::vector<BenchPicture>& pictures, std::chrono::seconds duration, Deliver deliver)
{
    const auto start = std::chrono::steady_clock::now();
    const auto counted = start + kWarmUp;
    const auto end = counted + duration;
    std::atomic<double> cpuStart{0};
    std::thread meter([&] {
        std::this_thread::sleep_until(counted);
        cpuStart = CpuSeconds();
    });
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
    const double cpuEnd = CpuSeconds();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - counted).count();
    meter.join();
    return (cpuEnd - cpuStart) / wall;
}

struct Renderer {
    CPresentTarget target;
    CD3DRender2 renderer;
    bool Start()
    {
        target.SetClientSize(100, 100);
        if (!renderer.Start(&target, kTiles, kWidth, kHeight, 0))
            return false;
        renderer.SetWindowSize(100, 100);
        target.SetClientSize(kWidth, kHeight);
        renderer.SetWindowSize(kWidth, kHeight);
        return true;
    }
    ~Renderer() { renderer.ReleaseResources(0); }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const auto duration = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 5);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    // As the program does: the engine binds FFmpeg before any display starts,
    // so the renderer stretches through the bound scaler (planes narrowed by
    // OpenCV, rows scaled and converted by swscale).
    LoadFfmpegLibraries("");
    const bool swscale = VidruneFfmpeg().ScalerReady();

    const std::vector<BenchPicture> pictures = MakePictures();
    std::vector<uint8_t> sink(static_cast<size_t>(kWidth) * kHeight * 3 / 2 * kTiles);
    std::vector<double> reference, display, ownConverter, composeOnly, ratio, firstPictures;
    std::atomic<int> refused{0};
    uint64_t presents = 0;
    for (int round = 0; round < rounds; ++round) {
        reference.push_back(Run(pictures, duration, [&](const VideoPicture& p) {
            uint8_t* out = sink.data() + static_cast<size_t>(p.tile) * kWidth * kHeight * 3 / 2;
            const size_t ySize = static_cast<size_t>(kWidth) * kHeight;
            std::memcpy(out, p.planes[0], ySize);
            std::memcpy(out + ySize, p.planes[1], ySize / 4);
            std::memcpy(out + ySize + ySize / 4, p.planes[2], ySize / 4);
        }));
        for (const bool own : {false, true}) {
            // A renderer of its own each time: its tiles' first pictures are
            // made anew, as when a set opens.
            auto r = std::make_unique<Renderer>();
            if (!r->Start()) {
                std::fprintf(stderr, "renderer did not start\n");
                return 1;
            }
            if (own)
                CStretchBlitter::SetBoundScaler(nullptr);
            if (!own) {
                composeOnly.push_back(Run(pictures, std::chrono::seconds(1), [](const VideoPicture&) {}));
                const double cpu = CpuSeconds();
                for (const BenchPicture& p : pictures)
                    if (r->renderer.UploadFrame(&p.picture) != 0)
                        ++refused;
                firstPictures.push_back((CpuSeconds() - cpu) * 1e3);
            }
            const double figure = Run(pictures, duration, [&](const VideoPicture& p) {
                if (r->renderer.UploadFrame(&p) != 0)
                    ++refused;
            });
            (own ? ownConverter : display).push_back(figure);
            presents += r->target.PresentCount();
        }
        // The next round's renderer installs the bound scaler again.
        ratio.push_back(display.back() / reference.back());
    }

    std::printf("16 tiles of 1080p YV12 at 25/s into 1920x1080, %lld s counted a run after %lld s played\n",
                static_cast<long long>(duration.count()), static_cast<long long>(kWarmUp.count()));
    PrintFigure("reference (copy planes once), of one core", reference);
    PrintFigure(std::string("renderer (upload, compose, present)") +
                    (swscale ? " with OpenCV + swscale" : " (swscale not bound)") + ", of one core",
                display, "(goal < 0.5)");
    PrintFigure("renderer with the own converter, of one core", ownConverter);
    PrintFigure("compose and present with no pictures coming, of one core", composeOnly);
    PrintFigure("ratio renderer / reference", ratio);
    PrintFigure("first pictures of the 16 tiles (surfaces made), ms CPU", firstPictures);
    std::printf("presents: %llu, refused uploads: %d\n", static_cast<unsigned long long>(presents), refused.load());
    return 0;
}

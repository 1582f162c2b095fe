// Warplens rendering speed against cv::remap on the very same maps, both on
// every processor: a 2560 x 2048 picture to the 2048 x 1536 quad view and to
// the double panorama with valid maps. Prints the ratios (target: at most 1.5)
// and the time of a full rebuild of the quad's maps next to one frame.
#include "dewarp/CDewarpEngine.h"
#include "dewarp/CDewarping.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kInW = 2560, kInH = 2048, kOutW = 2048, kOutH = 1536;

struct Rig {
    CDewarping shell;
    warplens::CDewarpEngine& e = *shell.Engine();
    std::vector<unsigned char> in = std::vector<unsigned char>(size_t(kInW) * kInH * 4);
    std::vector<unsigned char> out = std::vector<unsigned char>(size_t(kOutW) * kOutH * 4);
    std::vector<unsigned char> out2 = out;
    cv::Mat map1, map2;

    explicit Rig(int view) {
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
        e.SetViewQuality(1);
        e.SetCameraPosition(0);
        e.SetViewType(view);
        e.SetInputParams(kInW, kInH, 4, in.data());
        e.SetOutputParams(kOutW, kOutH, out.data(), 4);
        e.Update();
        // The same 1/32-pixel maps in OpenCV's fixed-point form.
        const auto& m = e.Maps();
        map1.create(kOutH, kOutW, CV_16SC2);
        map2.create(kOutH, kOutW, CV_16UC1);
        for (int y = 0; y < kOutH; ++y)
            for (int x = 0; x < kOutW; ++x) {
                const int mx = m.mapX[m.Index(x, y)], my = m.mapY[m.Index(x, y)];
                map1.at<cv::Vec2s>(y, x) = cv::Vec2s(short(mx >> 5), short(my >> 5));
                map2.at<uint16_t>(y, x) = uint16_t((my & 31) * 32 + (mx & 31));
            }
    }
};

void Warplens(benchmark::State& state, int view) {
    Rig rig(view);
    for (auto _ : state) benchmark::DoNotOptimize(rig.e.Update());
}

void Remap(benchmark::State& state, int view) {
    Rig rig(view);
    const cv::Mat src(kInH, kInW, CV_8UC4, rig.in.data());
    cv::Mat dst(kOutH, kOutW, CV_8UC4, rig.out.data());
    for (auto _ : state) cv::remap(src, dst, rig.map1, rig.map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
}

// A new output buffer invalidates the maps: every round rebuilds and renders.
void QuadRebuild(benchmark::State& state) {
    Rig rig(3);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        rig.e.SetOutputParams(kOutW, kOutH, second ? rig.out2.data() : rig.out.data(), 4);
        benchmark::DoNotOptimize(rig.e.Update());
    }
}

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("quad/warplens", Warplens, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("quad/remap", Remap, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("panorama/warplens", Warplens, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("panorama/remap", Remap, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("quad/rebuild", QuadRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto& ms = collector.ms;
    if (ms.count("quad/warplens") && ms.count("quad/remap"))
        std::printf("quad view:        warplens / remap = %.2f (target <= 1.5)\n",
                    ms["quad/warplens"] / ms["quad/remap"]);
    if (ms.count("panorama/warplens") && ms.count("panorama/remap"))
        std::printf("double panorama:  warplens / remap = %.2f (target <= 1.5)\n",
                    ms["panorama/warplens"] / ms["panorama/remap"]);
    if (ms.count("quad/rebuild") && ms.count("quad/warplens"))
        std::printf("quad full map rebuild: %.1f ms (one rendered frame: %.1f ms)\n",
                    ms["quad/rebuild"] - ms["quad/warplens"], ms["quad/warplens"]);
    benchmark::Shutdown();
    return 0;
}

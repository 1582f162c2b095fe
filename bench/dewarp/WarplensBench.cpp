// Warplens rendering speed against cv::remap on the very same maps, both on
// every processor: a 2560 x 2048 picture to the 2048 x 1536 quad view and to
// the double panorama with valid maps, and the time of a full rebuild of the
// quad's maps next to one frame. The cases take turns, round after round; the
// ratios (target: at most 1.5) are medians over the rounds, with their spread.
#include "dewarp/CDewarpEngine.h"
#include "dewarp/CDewarping.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"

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

constexpr int kFramesPerRound = 10;

volatile int g_sink;

// Milliseconds per rendered frame.
double Warplens(Rig& rig) {
    const double start = WallSeconds();
    for (int i = 0; i < kFramesPerRound; ++i) g_sink = rig.e.Update();
    return (WallSeconds() - start) * 1e3 / kFramesPerRound;
}

double Remap(Rig& rig) {
    const cv::Mat src(kInH, kInW, CV_8UC4, rig.in.data());
    cv::Mat dst(kOutH, kOutW, CV_8UC4, rig.out.data());
    const double start = WallSeconds();
    for (int i = 0; i < kFramesPerRound; ++i)
        cv::remap(src, dst, rig.map1, rig.map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    return (WallSeconds() - start) * 1e3 / kFramesPerRound;
}

// A new output buffer invalidates the maps: every frame rebuilds and renders.
double QuadRebuild(Rig& rig) {
    const double start = WallSeconds();
    for (int i = 0; i < kFramesPerRound; ++i) {
        rig.e.SetOutputParams(kOutW, kOutH, i % 2 ? rig.out.data() : rig.out2.data(), 4);
        g_sink = rig.e.Update();
    }
    return (WallSeconds() - start) * 1e3 / kFramesPerRound;
}

}  // namespace

// Optional argument: the number of rounds (default 7).
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Rig quad(3), panorama(2), rebuild(3);
    // One untimed frame each: first touch of the buffers.
    Warplens(quad), Remap(quad), Warplens(panorama), Remap(panorama);
    std::vector<double> quadRatio, panoramaRatio, rebuildMs, quadMs;
    for (int r = 0; r < rounds; ++r) {
        const double qw = Warplens(quad), qr = Remap(quad);
        const double pw = Warplens(panorama), pr = Remap(panorama);
        const double qb = QuadRebuild(rebuild);
        std::printf("round %d: ms per frame quad %.2f (remap %.2f), panorama %.2f (remap %.2f), "
                    "quad with rebuild %.2f\n", r + 1, qw, qr, pw, pr, qb);
        quadRatio.push_back(qw / qr);
        panoramaRatio.push_back(pw / pr);
        rebuildMs.push_back(qb - qw);
        quadMs.push_back(qw);
    }
    PrintFigure("quad view:       warplens / remap", quadRatio, "(target <= 1.5)");
    PrintFigure("double panorama: warplens / remap", panoramaRatio, "(target <= 1.5)");
    PrintFigure("quad full map rebuild, ms", rebuildMs);
    PrintFigure("quad rendered frame, ms", quadMs);
    return 0;
}

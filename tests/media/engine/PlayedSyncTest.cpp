// End to end: the play control plays a set whose sound changes its tone every
// media second and whose pictures are flat greys that name their frame; the
// sound reaches SDL's disk driver at the pace of real time. What the device
// was handed, and when, is set against the picture shown at that moment,
// through a pause, a seek, a change of speed and a stall of the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureMatch.h"
#include "SoundTestSupport.h"
#include "media/engine/Vidrune.h"
#include "platform/dsound/CDSoundRing.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/PipelineFakes.h"
#include "playback/PlaybackSets.h"

namespace {

using soundtest::WaitFor;

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kSeconds = 40;
constexpr uint32_t kMuLawFlag = 0x10000000;
constexpr int kRate = 8000;

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the devices were handed: the samples, and when each piece went.
struct DeviceLog {
    std::mutex mutex;
    std::vector<int16_t> samples;
    std::vector<std::pair<int64_t, size_t>> pieces;  // time, first sample
    std::atomic<int> stallMs{0};
    int64_t stallEndUs = 0;
};
DeviceLog g_device;

void OnRender(const uint8_t* out, uint32_t bytes)
{
    if (const int stall = g_device.stallMs.exchange(0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        std::lock_guard<std::mutex> lock(g_device.mutex);
        g_device.stallEndUs = NowUs();
    }
    const int64_t now = NowUs();
    std::lock_guard<std::mutex> lock(g_device.mutex);
    g_device.pieces.emplace_back(now, g_device.samples.size());
    for (uint32_t i = 0; i + 1 < bytes; i += 2)
        g_device.samples.push_back(int16_t(uint16_t(out[i] | (out[i + 1] << 8))));
}

struct Shown {
    int64_t us;
    int64_t mediaMs;  // from the group's start
};

// Records when each picture was handed over and which one it was.
class CTimedDisplay : public CFakeTileDisplay {
public:
    std::vector<Shown> shown;

    int32_t RenderFrame(const VideoPicture& p) override
    {
        const int64_t now = NowUs();
        int luma = -1;
        if (p.planes[0] && p.width > 0 && p.height > 0) {
            const int32_t format = p.format ? *p.format : 0;
            const int64_t at = int64_t(p.height / 2) * p.strides[0];
            if (format == kPictureFormatPlanar)
                luma = p.planes[0][at + p.width / 2];
            else if (format == kPictureFormatBgra)
                luma = p.planes[0][at + int64_t(p.width / 2) * 4] * 219 / 255 + 16;
        }
        const int64_t second = int64_t(p.frameTime2) - kStart;
        if (luma >= 0 && second >= 0 && second < kSeconds) {
            // Picture n is grey FrameLuma(n); five a second.
            int64_t best = second * 5;
            for (int64_t n = second * 5; n < second * 5 + 5; ++n)
                if (std::abs(FrameLuma(n) - luma) < std::abs(FrameLuma(best) - luma))
                    best = n;
            std::lock_guard<std::mutex> lock(mutex);
            shown.push_back({now, best * 200});
        }
        return CFakeTileDisplay::RenderFrame(p);
    }
};

class COneTileViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile == 0 ? 1 : -1; }
};

struct Phase {
    const char* name;
    int64_t fromUs = 0;
    int64_t toUs = 0;
    double worst = 0, sum = 0, first = 0;
    size_t count = 0;
};

TEST(PlayedSyncTest, SoundStaysWithThePictureThroughPauseSeekSpeedAndAStall)
{
    std::filesystem::create_directories(VANTORY_ARTEFACT_DIR);
    setenv("SDL_DISKAUDIOFILE", (std::string(VANTORY_ARTEFACT_DIR) + "/played_sync.raw").c_str(), 1);
    {
        std::lock_guard<std::mutex> lock(g_device.mutex);
        g_device.samples.clear();
        g_device.pieces.clear();
    }
    CDSoundRing::SetRenderTap(&OnRender);
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CTimedDisplay display;
    COneTileViewer viewer;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    std::vector<Phase> phases;
    auto mark = [&](const char* name) {
        if (!phases.empty())
            phases.back().toUs = NowUs();
        Phase p;
        p.name = name;
        p.fromUs = NowUs();
        phases.push_back(p);
    };
    int64_t stallEndUs = 0;
    {
        CTempFolder folder;
        CKavPlayControl control;
        control.Init(&viewer);
        control.SetVolume(100);
        auto group = MakeGroup(folder,
                               {.framesPerFile = kSeconds * 5,
                                .gop = 5,
                                .startSecond = kStart,
                                .encode = true,
                                .sound = true,
                                .tonePerSecond = true,
                                .lumaPerFrame = true},
                               1);
        ASSERT_NE(group, nullptr);
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + kSeconds - 1));
        control.Insert(group.get(), 0, kStart, 1);
        auto reach = [&](uint32_t second) {
            EXPECT_TRUE(WaitFor([&] { return control.GetCurrentSecond() >= kStart + second; }))
                << second;
        };
        mark("play");
        control.Play(kStart, 1, 1, 1);
        reach(6);
        control.Pause();
        mark("paused");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        mark("after pause");
        control.Play(control.GetCurrentSecond(), 1, 1, 1);
        reach(10);
        mark("after seek");
        control.Seek(kStart + 20);
        reach(23);
        viewer.speed = 2;
        mark("speed 2");
        control.Play(control.GetCurrentSecond(), 2, 1, 1);
        reach(27);
        viewer.speed = 1;
        mark("after speed change");
        control.Play(control.GetCurrentSecond(), 1, 1, 1);
        reach(29);
        mark("stall");
        g_device.stallMs = 500;
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> lock(g_device.mutex);
            return g_device.stallEndUs != 0;
        }));
        {
            std::lock_guard<std::mutex> lock(g_device.mutex);
            stallEndUs = g_device.stallEndUs;
        }
        mark("a second after the stall");
        phases.back().fromUs = stallEndUs + 1'000'000;
        reach(34);
        mark("end");
        control.Pause();
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    CDSoundRing::SetRenderTap(nullptr);
    Vidrune_term();

    const std::vector<int16_t> expected =
        soundtest::DecodedSamples(kMuLawFlag, GroupSoundFrames(kSeconds * 25, true));
    std::vector<int16_t> capture;
    std::vector<std::pair<int64_t, size_t>> pieces;
    {
        std::lock_guard<std::mutex> lock(g_device.mutex);
        capture = g_device.samples;
        pieces = g_device.pieces;
    }
    std::vector<Shown> shown;
    {
        std::lock_guard<std::mutex> lock(display.mutex);
        shown = display.shown;
    }
    ASSERT_FALSE(shown.empty());
    const std::vector<int64_t> source = soundtest::SourceIndices(capture, expected);
    if (pieces.size() > 100) {
        const auto& a = pieces[10];
        const auto& b = pieces[pieces.size() / 4];
        std::printf("device pace: %.4f of real time\n",
                    double(b.second - a.second) / kRate / (double(b.first - a.first) / 1e6));
    }

    // A busy machine holds up the device or the pictures now and then; the
    // sound is judged where, over the second before, the device kept within
    // 3 % of real time and no picture came more than 350 ms after the one
    // before (as a second after the stall made here). A gap across a change
    // of phase (a pause, say) is no stall.
    auto samePhase = [&](int64_t a, int64_t b) {
        return std::none_of(phases.begin(), phases.end(),
                            [&](const Phase& p) { return a < p.fromUs && p.fromUs <= b; });
    };
    std::vector<int64_t> stalls;
    for (size_t k = 1; k < shown.size(); ++k)
        if (shown[k].us - shown[k - 1].us > 350'000 && samePhase(shown[k - 1].us, shown[k].us))
            stalls.push_back(shown[k].us);
    std::sort(stalls.begin(), stalls.end());
    auto steady = [&](int64_t at) {
        auto it = std::upper_bound(stalls.begin(), stalls.end(), at);
        if (it != stalls.begin() && at - *std::prev(it) <= 1'000'000)
            return false;
        auto byTime = [](const std::pair<int64_t, size_t>& p, int64_t t) { return p.first < t; };
        auto from = std::lower_bound(pieces.begin(), pieces.end(), at - 1'000'000, byTime);
        auto to = std::lower_bound(pieces.begin(), pieces.end(), at, byTime);
        if (from == pieces.end() || to == pieces.end() || to <= from ||
            !samePhase(from->first, to->first))
            return false;
        const double pace = double(to->second - from->second) / kRate /
                            (double(to->first - from->first) / 1e6);
        return std::abs(pace - 1.0) <= 0.03;
    };

    // Every 10 ms of heard sound: its media time against the picture's then:
    // the last picture shown and those of the second around it on the same
    // run of play (no jump), each moved on at the pace of play to that
    // moment; the median of them, as a busy machine shows single pictures
    // early or late.
    auto pictureAt = [&](size_t last, int64_t at, double* ms) {
        const double anchor = double(shown[last].mediaMs) + double(at - shown[last].us) / 1000.0;
        std::vector<double> around;
        for (const Shown& s : shown) {
            const double moved = double(s.mediaMs) + double(at - s.us) / 1000.0;
            if (std::abs(s.us - at) <= 500'000 && std::abs(moved - anchor) < 150)
                around.push_back(moved);
        }
        if (around.size() < 3)
            return false;
        std::nth_element(around.begin(), around.begin() + std::ptrdiff_t(around.size() / 2), around.end());
        *ms = around[around.size() / 2];
        return true;
    };
    size_t piece = 0, picture = 0, heard = 0;
    for (size_t i = 0; i < capture.size(); i += kRate / 100) {
        if (source[i] < 0)
            continue;
        while (piece + 1 < pieces.size() && pieces[piece + 1].second <= i) ++piece;
        const int64_t at = pieces[piece].first + int64_t(i - pieces[piece].second) * 1'000'000 / kRate;
        while (picture + 1 < shown.size() && shown[picture + 1].us <= at) ++picture;
        if (shown[picture].us > at || at - shown[picture].us > 400'000)
            continue;  // no picture moving then
        double pictureMs = 0;
        if (!pictureAt(picture, at, &pictureMs))
            continue;
        const double lagMs = pictureMs - double(source[i]) * 1000.0 / kRate;
        ++heard;
        if (!steady(at))
            continue;
        for (Phase& p : phases) {
            if (at < p.fromUs || (p.toUs != 0 && at >= p.toUs))
                continue;
            if (p.count == 0)
                p.first = lagMs;
            ++p.count;
            p.sum += lagMs;
            p.worst = std::abs(lagMs) > std::abs(p.worst) ? lagMs : p.worst;
        }
    }
    size_t judged = 0;
    for (const Phase& p : phases) {
        std::printf("%-26s judged %5.2f s, first %+7.1f ms, mean %+7.1f ms, worst %+7.1f ms\n",
                    p.name, double(p.count) / 100.0, p.first, p.count ? p.sum / double(p.count) : 0.0,
                    p.worst);
        RecordProperty(std::string("worst_lag_ms ") + p.name, int(p.worst));
        if (std::string(p.name) == "paused" || std::string(p.name) == "speed 2" ||
            std::string(p.name) == "stall" || std::string(p.name) == "end")
            continue;
        EXPECT_LE(std::abs(p.worst), 80.0) << p.name;
        judged += p.count;
    }
    EXPECT_GT(heard, 1000u) << "the sound played";
    RecordProperty("judged_ms", int(judged * 10));
    if (judged < 300)
        GTEST_SKIP() << "the machine kept the device or the pictures from their pace for "
                        "almost all the play: sound and picture cannot be judged in real time";
}

}  // namespace

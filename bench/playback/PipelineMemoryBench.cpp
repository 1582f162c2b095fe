// Memory of the channel pipeline at the media's pace: 16 channels of 1080p
// H.264 at 25 pictures a second (recorder-like: CABAC, 2 s between key
// frames, 2 Mbit/s), 10 minutes of media each in files of a minute, read
// ahead, decoded and handed on. Ten seconds are encoded and repeated with
// their stamps moved on; content does not change what the queues hold.
// The pace: every channel's next picture is taken when the media clock reaches
// its stamp, and nothing earlier, so the queues fill to what the pace lets
// them. The media clock may run faster than the wall (argument 2, default 2x)
// to keep the run short; that stays the media's pace for the pipeline as long
// as the decoders stay ahead of it, so a picture not yet decoded when due is
// counted late, and more than 1 % late fails the run: the queues were then
// emptier than at the media's pace.
// Goals, each of which fails the run: the peak resident memory over the
// baseline, per channel, at most the sum of the queue bounds a channel has
// (raw queue of the largest packets; decoded queue, the picture between the
// decoded queue and the media stream, the media stream's queue and the render
// worker's picture, all 1080p YV12); and no growth: the peak of the last
// quarter of the media at most 1.10 x the peak of the second quarter (the
// first fills the queues).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PipelineFakes.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFile.h"
#include "media/engine/Vidrune.h"
#include "platform/core/WinTime.h"
#include "playback/CBufferManager.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayData.h"
#include "playback/CMediaStream.h"
#include "playback/IKavPlayControl.h"
#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"

namespace {

constexpr int kChannels = 16, kWidth = 1920, kHeight = 1080, kFps = 25;
constexpr int kEncodedSeconds = 10;
constexpr int kSecondsPerFile = 60;
constexpr uint32_t kStart = 1'700'000'000;
constexpr double kGrowthGoal = 1.10;
constexpr double kLateGoal = 0.01;

class CMapControl : public IKavPlayControl {
public:
    const StreamMap& GetStreamMap() const override { return map; }
    StreamMap map;
};

double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

// Arguments: minutes of media (default 10), media clock speed (default 2).
int main(int argc, char** argv)
{
    // Rounds show as they end, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const double pace = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 2.0;
    const int frames = minutes * 60 * kFps;
    const int files = (minutes * 60 + kSecondsPerFile - 1) / kSecondsPerFile;

    std::printf("encoding %d s of %dx%d H.264 at %d/s...\n", kEncodedSeconds, kWidth, kHeight, kFps);
    CTestVideoEncoder encoder;
    encoder.SetRecorderLike("veryfast", 2'000'000);
    if (!encoder.Open(kWidth, kHeight, kFps, 2 * kFps)) {
        std::fprintf(stderr, "no H.264 encoder\n");
        return 1;
    }
    std::vector<EncodedPicture> encoded(kEncodedSeconds * kFps);
    size_t largest = 0;
    for (EncodedPicture& picture : encoded) {
        if (!encoder.Encode(&picture))
            return 1;
        largest = std::max(largest, picture.data.size());
    }
    char folderPattern[] = "/tmp/vantory-bench-XXXXXX";
    if (!::mkdtemp(folderPattern)) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string folder = folderPattern;
    std::vector<std::string> paths;
    for (int f = 0; f < files; ++f) {
        CKavWriter writer(3);
        for (int n = f * kSecondsPerFile * kFps; n < std::min(frames, (f + 1) * kSecondsPerFile * kFps); ++n) {
            const EncodedPicture& p = encoded[size_t(n) % encoded.size()];
            writer.AddVideo(3, p.key ? 1 : 0, 0, kStart + uint32_t(n / kFps), uint32_t(n % kFps * 1000 / kFps),
                            kWidth, kHeight, p.data);
        }
        paths.push_back(folder + "/min" + std::to_string(f) + ".kav");
        if (!writer.WriteFile(paths.back())) {
            std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
            return 1;
        }
    }

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();
    CFakeViewer viewer;
    viewer.layout = 8;
    const double baseline = ResidentMb();
    // Peaks over the baseline, by quarter of the media.
    double quarterPeak[4] = {0, 0, 0, 0};
    long late = 0;
    bool stalled = false;
    double wallSeconds = 0;
    {
        std::vector<std::unique_ptr<CFileGroup>> groups;
        std::vector<std::unique_ptr<CKavPlayData>> streams;
        CMapControl control;
        for (int c = 0; c < kChannels; ++c) {
            groups.push_back(std::make_unique<CFileGroup>(c + 1, c + 1));
            for (const std::string& path : paths) {
                auto file = std::make_unique<CKavFile>(path, path, c + 1, c + 1);
                if (!file->Open())
                    return 1;
                groups.back()->AddFile(std::move(file));
            }
            streams.push_back(std::make_unique<CKavPlayData>(groups.back().get(), &viewer, c + 1));
            streams.back()->GetMediaStream().SetTile(c);
            control.map[c + 1] = streams.back().get();
        }
        CBufferManager manager(&control);
        manager.Pause();
        manager.Start();
        manager.Resume();
        std::vector<int> sent(kChannels, 0);
        std::vector<bool> wasLate(kChannels, false);
        long total = 0;
        const long expected = long(kChannels) * frames;
        const auto begin = std::chrono::steady_clock::now();
        auto progress = begin;
        while (total < expected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const auto now = std::chrono::steady_clock::now();
            const double media = std::chrono::duration<double>(now - begin).count() * pace;
            for (int c = 0; c < kChannels; ++c) {
                CKavPlayData& s = *streams[size_t(c)];
                while (sent[size_t(c)] < frames && double(sent[size_t(c)]) / kFps <= media) {
                    if (!s.PeekDecoded()) {
                        if (!wasLate[size_t(c)])
                            ++late;
                        wasLate[size_t(c)] = true;
                        break;
                    }
                    s.GetMediaStream().PushFrame(s.PopDecoded(), 1);
                    wasLate[size_t(c)] = false;
                    ++sent[size_t(c)];
                    ++total;
                    progress = now;
                }
            }
            const int quarter = int(std::min<long>(3, total * 4 / expected));
            quarterPeak[quarter] = std::max(quarterPeak[quarter], ResidentMb() - baseline);
            if (now - progress > std::chrono::seconds(60)) {
                stalled = true;
                break;
            }
        }
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        manager.Stop(INFINITE);
        streams.clear();
    }
    Vidrune_term_decoder();
    Vidrune_term();
    std::filesystem::remove_all(folder);

    const double pictureMb = kWidth * kHeight * 1.5 / (1024.0 * 1024.0);
    const double boundMb = kRawQueueLimit * double(largest) / (1024.0 * 1024.0) +
                           (kDecodedQueueLimit + 1 + kMediaStreamQueueLimit + 1) * pictureMb;
    const double peak = *std::max_element(quarterPeak, quarterPeak + 4) / kChannels;
    const double growth = quarterPeak[3] / std::max(1.0, quarterPeak[1]);
    const double lateShare = double(late) / (double(kChannels) * frames);
    const bool peakOk = peak <= boundMb;
    const bool growthOk = growth <= kGrowthGoal;
    const bool paceOk = !stalled && lateShare <= kLateGoal;
    std::printf("16 channels, %d min of 1080p media at %d/s each, media clock at %.1fx the wall (%.0f s)\n",
                minutes, kFps, pace, wallSeconds);
    std::printf("peak resident over the baseline per channel   %8.1f MB\n", peak);
    std::printf("queue bounds per channel                      %8.1f MB\n", boundMb);
    std::printf("ratio peak / bounds                           %8.2f (goal <= 1.00) %s\n", peak / boundMb,
                peakOk ? "" : "FAILED");
    std::printf("peak per channel by quarter, MB               %.1f %.1f %.1f %.1f\n", quarterPeak[0] / kChannels,
                quarterPeak[1] / kChannels, quarterPeak[2] / kChannels, quarterPeak[3] / kChannels);
    std::printf("growth last quarter / second quarter          %8.2f (goal <= %.2f) %s\n", growth, kGrowthGoal,
                growthOk ? "" : "FAILED");
    std::printf("pictures not decoded when due                 %8.3f %% (goal <= %.0f %%)%s %s\n",
                lateShare * 100, kLateGoal * 100, stalled ? ", stalled" : "",
                paceOk ? "" : "FAILED: not the media's pace");
    return peakOk && growthOk && paceOk ? 0 : 1;
}

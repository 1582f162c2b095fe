// Memory of the channel pipeline under load: a 16-channel 1080p H.264 set is
// read ahead, decoded and drawn for a minute of media. Prints the peak
// resident memory per channel next to the sum of the pipeline's queue bounds
// per channel (the reference), as a ratio, and the growth between the first
// quarter of the run and its end.
#include <chrono>
#include <cstdio>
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
#include "playback/IKavPlayControl.h"
#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"

namespace {

constexpr int kChannels = 16, kWidth = 1920, kHeight = 1080, kFps = 5, kSeconds = 60;
constexpr int kFrames = kFps * kSeconds;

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

int main()
{
    std::printf("encoding %d frames of %dx%d H.264...\n", kFrames, kWidth, kHeight);
    CTestVideoEncoder encoder;
    if (!encoder.Open(kWidth, kHeight, kFps, 25)) {
        std::fprintf(stderr, "no H.264 encoder\n");
        return 1;
    }
    CKavWriter writer(3);
    size_t largest = 0;
    for (int n = 0; n < kFrames; ++n) {
        EncodedPicture picture;
        if (!encoder.Encode(&picture))
            return 1;
        largest = std::max(largest, picture.data.size());
        writer.AddVideo(3, picture.key ? 1 : 0, 0, 1'700'000'000u + uint32_t(n / kFps),
                        uint32_t(n % kFps) * 200, kWidth, kHeight, std::move(picture.data));
    }
    char folderPattern[] = "/tmp/vantory-bench-XXXXXX";
    const std::string folder = ::mkdtemp(folderPattern) ? folderPattern : "/tmp";
    const std::vector<uint8_t> bytes = writer.Build();

    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();
    CFakeViewer viewer;
    viewer.layout = 8;
    const double baseline = ResidentMb();
    double peak = baseline, quarter = baseline;
    {
        std::vector<std::unique_ptr<CFileGroup>> groups;
        std::vector<std::unique_ptr<CKavPlayData>> streams;
        CMapControl control;
        for (int c = 0; c < kChannels; ++c) {
            const std::string path = folder + "/ch" + std::to_string(c) + ".kav";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            auto file = std::make_unique<CKavFile>(path, path, c + 1, c + 1);
            if (!file->Open())
                return 1;
            groups.push_back(std::make_unique<CFileGroup>(c + 1, c + 1));
            groups.back()->AddFile(std::move(file));
            streams.push_back(std::make_unique<CKavPlayData>(groups.back().get(), &viewer, c + 1));
            streams.back()->GetMediaStream().SetTile(c);
            control.map[c + 1] = streams.back().get();
        }
        CBufferManager manager(&control);
        manager.Pause();
        manager.Start();
        manager.Resume();
        std::vector<int> sent(kChannels, 0);
        int total = 0;
        while (total < kChannels * kFrames) {
            for (int c = 0; c < kChannels; ++c) {
                CKavPlayData& s = *streams[size_t(c)];
                if (s.PeekDecoded()) {
                    s.GetMediaStream().PushFrame(s.PopDecoded(), 1);
                    ++sent[size_t(c)];
                    ++total;
                }
            }
            peak = std::max(peak, ResidentMb());
            if (total < kChannels * kFrames / 4)
                quarter = std::max(quarter, ResidentMb());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        manager.Stop(INFINITE);
        streams.clear();
    }
    Vidrune_term_decoder();
    Vidrune_term();
    std::filesystem::remove_all(folder);

    // Bounds per channel: raw queue up to 70 compressed frames; decoded 3,
    // held 1, media stream 31 and the render worker's current picture.
    const double pictureMb = kWidth * kHeight * 1.5 / (1024.0 * 1024.0);
    const double boundMb = 70 * double(largest) / (1024.0 * 1024.0) + (3 + 1 + 31 + 1) * pictureMb;
    const double perChannel = (peak - baseline) / kChannels;
    std::printf("peak resident per channel   %8.1f MB\n", perChannel);
    std::printf("queue bounds per channel    %8.1f MB\n", boundMb);
    std::printf("ratio peak / bounds         %8.2f\n", perChannel / boundMb);
    std::printf("growth end / first quarter  %8.2f\n",
                (peak - baseline) / std::max(1.0, quarter - baseline));
    return 0;
}

// The play control's cost over decoding alone. A generated 16-channel 1080p
// H.264 set plays at speed 1 through the whole player (read-ahead, decode
// threads, scheduler, render workers into a counting tile window); its
// process CPU time per delivered frame is compared with a bare libavcodec
// decode of the same packets in the same run. Then the set plays at speed
// 64 (key frames only) and the delivered key frames per CPU second are shown.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"

namespace {

constexpr int kChannels = 16;
constexpr int kFrames = 25;  // 5 s of media at 5 frames a second
constexpr uint32_t kStart = 1'700'000'000;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile + 1; }
};

// Decodes every packet of every channel with one plain decoder per channel.
double BareDecode(const std::vector<std::vector<std::vector<uint8_t>>>& channels, int* frames)
{
    const double start = CpuSeconds();
    *frames = 0;
    for (const auto& packets : channels) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        for (const auto& p : packets) {
            pkt->data = const_cast<uint8_t*>(p.data());
            pkt->size = int(p.size());
            avcodec_send_packet(ctx, pkt);
            while (avcodec_receive_frame(ctx, frame) == 0)
                ++*frames;
        }
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) == 0)
            ++*frames;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
    return CpuSeconds() - start;
}

struct PlayResult {
    double cpu;
    size_t delivered;
    // The highest skip level seen: above 0 the player dropped decoded frames
    // because the machine's load (other processes included) was high.
    int32_t skipLevel;
};

PlayResult PlayThrough(std::vector<std::unique_ptr<CFileGroup>>& groups, int32_t speed)
{
    CFakeTileDisplay display;
    CViewer viewer;
    viewer.layout = 5;
    viewer.speed = speed;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    PlayResult result{};
    {
        CKavPlayControl control;
        control.Init(&viewer);
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + kFrames / 5));
        for (int c = 0; c < kChannels; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        const size_t stills = display.RenderedCount();
        const double start = CpuSeconds();
        control.Play(kStart, speed, 1, 1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (viewer.pauses.load() == 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            result.skipLevel = std::max(result.skipLevel, control.GetSkipLevel());
        }
        control.Pause();
        result.cpu = CpuSeconds() - start;
        result.delivered = display.RenderedCount() - stills;
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    return result;
}

}  // namespace

int main()
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CTempFolder folder;
    std::vector<std::unique_ptr<CFileGroup>> groups;
    std::vector<std::vector<std::vector<uint8_t>>> packets(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        groups.push_back(MakeGroup(folder,
                                   {.framesPerFile = kFrames, .gop = 5, .startSecond = kStart,
                                    .width = 1920, .height = 1080, .encode = true,
                                    .hue = c * 15},
                                   c + 1));
        if (!groups.back()) {
            std::fprintf(stderr, "could not make channel %d\n", c + 1);
            return 1;
        }
        groups.back()->SeekToTime(kStart, 1, 0);
        while (std::unique_ptr<CMediaFrame> f = groups.back()->ReadNextFrame())
            packets[size_t(c)].emplace_back(f->GetPayload(), f->GetPayload() + f->GetPayloadLength());
    }

    int bareFrames = 0;
    const double bare = BareDecode(packets, &bareFrames);
    // A run in which the load monitor raised the skip level measures load
    // shedding, not the player's cost: such a run is repeated, a few times.
    constexpr int kAttempts = 3;
    PlayResult normal{};
    int attempt = 0;
    while (attempt < kAttempts) {
        ++attempt;
        normal = PlayThrough(groups, 1);
        if (normal.skipLevel == 0)
            break;
    }
    const PlayResult fast = PlayThrough(groups, 64);
    Vidrune_term();

    const double barePerFrame = bare / std::max(1, bareFrames);
    const double playPerFrame = normal.cpu / double(std::max<size_t>(1, normal.delivered));
    std::printf("bare libavcodec: %d frames, %.3f ms CPU per frame\n", bareFrames,
                barePerFrame * 1e3);
    std::printf("player speed 1:  %zu frames delivered, %.3f ms CPU per frame\n",
                normal.delivered, playPerFrame * 1e3);
    std::printf("ratio player / bare: %.3f (goal: at most 1.20)\n", playPerFrame / barePerFrame);
    if (normal.skipLevel > 0)
        std::printf("  not comparable: the skip level rose to %d in each of %d runs (machine too "
                    "loaded)\n",
                    normal.skipLevel, attempt);
    else if (attempt > 1)
        std::printf("  (run %d of %d: the earlier ones raised the skip level)\n", attempt,
                    kAttempts);
    std::printf("player speed 64: %zu key frames delivered, %.1f key frames per CPU second\n",
                fast.delivered, double(fast.delivered) / std::max(1e-9, fast.cpu));
    return 0;
}

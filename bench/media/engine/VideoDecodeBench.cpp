// 1080p H.264 decoded through Vidrune_decode_video against a bare libavcodec
// send/receive loop over the same packets with the same thread settings.
// Prints the engine's speed as a ratio of the bare loop's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "TestStreams.h"
#include "media/engine/CFFmpegDecoder.h"
#include "media/engine/Vidrune.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 60;

const std::vector<EncodedPacket>& Stream()
{
    static const std::vector<EncodedPacket> packets = EncodeStream(
        {"libx264", AV_PIX_FMT_YUV420P, kWidth, kHeight, kFrames, 2, "preset=veryfast"});
    return packets;
}

void BM_BareLibavcodec(benchmark::State& state)
{
    const auto& packets = Stream();
    for (auto _ : state) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (const int t = CFFmpegDecoder::ThreadCountFor(AV_CODEC_ID_H264, kWidth, kHeight))
            ctx->thread_count = t;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        for (const EncodedPacket& p : packets) {
            pkt->data = const_cast<uint8_t*>(p.data.data());
            pkt->size = int(p.data.size());
            avcodec_send_packet(ctx, pkt);
            if (avcodec_receive_frame(ctx, frame) == 0)
                benchmark::DoNotOptimize(frame->data[0][0]);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(packets.size()));
}

void BM_VidruneDecodeVideo(benchmark::State& state)
{
    const auto& packets = Stream();
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();
    for (auto _ : state) {
        CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
        uint32_t second = 1;
        for (const EncodedPacket& p : packets) {
            uint8_t *y, *v, *u;
            int sy, sv, su, w, h, reserved;
            if (Vidrune_decode_video(decoder, p.data.data(), int(p.data.size()), kWidth, kHeight,
                                     p.key ? 1 : 0, 1, 64, 0, 0, 0, nullptr, &y, &sy, &v, &sv, &u,
                                     &su, &w, &h, &reserved, second++, 0, 0, 0) == 0) {
                benchmark::DoNotOptimize(y[0]);
                delete[] y;
                delete[] v;
                delete[] u;
            }
        }
        Vidrune_destroy_decoder(decoder);
    }
    Vidrune_term_decoder();
    Vidrune_term();
    state.SetItemsProcessed(state.iterations() * int64_t(packets.size()));
}

// Repeated, and compared by each side's fastest repetition, so that load from
// other processes on the machine weighs less on the ratio.
BENCHMARK(BM_BareLibavcodec)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_VidruneDecodeVideo)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();

// Keeps each benchmark's fastest time per iteration to print the ratio at the end.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!m_fastest.count(name) || t < m_fastest[name])
                m_fastest[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = m_fastest["BM_BareLibavcodec"];
        const double engine = m_fastest["BM_VidruneDecodeVideo"];
        if (bare > 0 && engine > 0)
            std::printf("ratio (engine speed / bare libavcodec speed): %.3f (target >= 0.9)\n",
                        bare / engine);
    }

private:
    std::map<std::string, double> m_fastest;
};

}  // namespace

int main(int argc, char** argv)
{
    SilenceFfmpegLogs();
    benchmark::Initialize(&argc, argv);
    Stream();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

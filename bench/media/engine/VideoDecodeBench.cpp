// 1080p H.264 decoded through Vidrune_decode_video against a bare libavcodec
// send/receive loop over the same packets with the same thread settings.
// The two take turns, round after round (each round decodes the stream once
// with each), and the engine's speed as a ratio of the bare loop's is printed
// as the median over the rounds with its spread.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TestStreams.h"
#include "media/engine/CFFmpegDecoder.h"
#include "media/engine/Vidrune.h"
#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 60;

volatile uint8_t g_sink;

// Wall seconds for one pass of a bare decoder over the stream.
double BareLibavcodec(const std::vector<EncodedPacket>& packets)
{
    const double start = WallSeconds();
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
            g_sink = frame->data[0][0];
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return WallSeconds() - start;
}

// Wall seconds for one pass of an engine decoder over the stream.
double VidruneDecodeVideo(const std::vector<EncodedPacket>& packets)
{
    const double start = WallSeconds();
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    uint32_t second = 1;
    for (const EncodedPacket& p : packets) {
        uint8_t *y, *v, *u;
        int sy, sv, su, w, h, reserved;
        if (Vidrune_decode_video(decoder, p.data.data(), int(p.data.size()), kWidth, kHeight,
                                 p.key ? 1 : 0, 1, 64, 0, 0, 0, nullptr, &y, &sy, &v, &sv, &u, &su,
                                 &w, &h, &reserved, second++, 0, 0, 0) == 0) {
            g_sink = y[0];
            delete[] y;
            delete[] v;
            delete[] u;
        }
    }
    Vidrune_destroy_decoder(decoder);
    return WallSeconds() - start;
}

}  // namespace

// Optional argument: the number of rounds (default 9).
int main(int argc, char** argv)
{
    SilenceFfmpegLogs();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::vector<EncodedPacket> packets = EncodeStream(
        {"libx264", AV_PIX_FMT_YUV420P, kWidth, kHeight, kFrames, 2, "preset=veryfast"});
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();

    // One untimed pass each first: the first touch of the picture memory.
    BareLibavcodec(packets);
    VidruneDecodeVideo(packets);
    std::vector<double> bareMs, engineMs, ratios;
    for (int r = 0; r < rounds; ++r) {
        const double bare = BareLibavcodec(packets);
        const double engine = VidruneDecodeVideo(packets);
        bareMs.push_back(bare * 1e3 / kFrames);
        engineMs.push_back(engine * 1e3 / kFrames);
        ratios.push_back(bare / engine);
        std::printf("round %d: ms per frame bare %.3f, engine %.3f\n", r + 1, bareMs.back(),
                    engineMs.back());
    }
    Vidrune_term_decoder();
    Vidrune_term();

    PrintFigure("ms per frame, bare libavcodec", bareMs);
    PrintFigure("ms per frame, Vidrune_decode_video", engineMs);
    PrintFigure("ratio engine speed / bare libavcodec speed", ratios, "(goal: at least 0.9)");
    return 0;
}

/*
 * Encodes a synthetic moving pattern into packets with a chosen FFmpeg encoder, and decodes
 * packets with plain libavcodec into packed 4:2:0 pictures. EncodeStream redraws one frame for
 * each picture and gathers the output through Collect; ReferenceDecode turns each decoded frame
 * into a picture through ToPlanar and PackPlanes. Both directions end by sending null, which makes
 * libavcodec give up what it still holds. Failed checks surface as exceptions from Check.
 */
#include "TestStreams.h"

#include <stdexcept>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// Writes one byte per sample into three separate planes, so the format must be 8-bit planar YUV.
// Luma wraps over the full byte range; chroma stays near grey, 108 to 147 in U and 103 to 152 in
// V.
void FillPattern(AVFrame* f, int index)
{
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x)
            f->data[0][y * f->linesize[0] + x] = uint8_t((x * 3 + y * 2 + index * 5) & 0xFF);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    // Chroma sizes round up, so a 65-pixel width at half resolution gives 33 samples and the last
    // column is filled too.
    const int cw = AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
    const int ch = AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            f->data[1][y * f->linesize[1] + x] = uint8_t(128 + ((x + index) % 40) - 20);
            f->data[2][y * f->linesize[2] + x] = uint8_t(128 + ((y * 2 + index) % 50) - 25);
        }
}

void Collect(AVCodecContext* ctx, AVPacket* pkt, std::vector<EncodedPacket>& out)
{
    while (avcodec_receive_packet(ctx, pkt) == 0) {
        // The bytes are copied because the packet is unreferenced and reused for the next receive.
        out.push_back({std::vector<uint8_t>(pkt->data, pkt->data + pkt->size), pkt->pts,
                       (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt);
    }
}

}  // namespace

void SilenceFfmpegLogs() { av_log_set_level(AV_LOG_QUIET); }

std::vector<EncodedPacket> EncodeStream(const StreamSpec& spec)
{
    SilenceFfmpegLogs();
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder);
    Check(codec, "encoder missing");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = spec.width;
    ctx->height = spec.height;
    ctx->pix_fmt = spec.pixFmt;
    // One tick is one frame at 25 fps, which lets the frame index serve directly as pts.
    ctx->time_base = {1, 25};
    ctx->framerate = {25, 1};
    ctx->gop_size = 12;
    ctx->max_b_frames = spec.bFrames;
    ctx->thread_count = 1;
    if (std::string(spec.encoder) == "mjpeg") {
        ctx->color_range = AVCOL_RANGE_JPEG;
        // Without this flag the encoder would ignore global_quality, which is given in lambda
        // units, here quantiser 4.
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = FF_QP2LAMBDA * 4;
    }
    if (std::string(spec.encoder) == "libx265")
        av_opt_set(ctx->priv_data, "x265-params", "log-level=none", 0);
    AVDictionary* opts = nullptr;
    // A key ends at the first "=" and its value at the next ":", so "x264-params=b-adapt=0" gives
    // the key x264-params with the value b-adapt=0.
    if (spec.options)
        av_dict_parse_string(&opts, spec.options, "=", ":", 0);
    Check(avcodec_open2(ctx, codec, &opts) >= 0, "encoder open");
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it still has to
    // be freed.
    av_dict_free(&opts);

    AVFrame* frame = av_frame_alloc();
    frame->format = spec.pixFmt;
    frame->width = spec.width;
    frame->height = spec.height;
    Check(av_frame_get_buffer(frame, 0) >= 0, "frame buffer");
    AVPacket* pkt = av_packet_alloc();
    std::vector<EncodedPacket> out;
    for (int i = 0; i < spec.frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer, as it does when
        // reordering B-frames; this gives the frame a buffer of its own before it is redrawn.
        Check(av_frame_make_writable(frame) >= 0, "writable");
        FillPattern(frame, i);
        frame->pts = i;
        Check(avcodec_send_frame(ctx, frame) >= 0, "send frame");
        Collect(ctx, pkt, out);
    }
    // A null frame starts the flush, and the packets held for reordering or lookahead come out in
    // the last Collect.
    avcodec_send_frame(ctx, nullptr);
    Collect(ctx, pkt, out);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

PlanarPicture PackPlanes(int width, int height, const uint8_t* y, int strideY, const uint8_t* u,
                         int strideU, const uint8_t* v, int strideV)
{
    PlanarPicture p;
    p.width = width;
    p.height = height;
    // Rounding up keeps the chroma of an odd last column or row: 65x49 luma goes with 33x25
    // chroma.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int r = 0; r < height; ++r)
        p.y.insert(p.y.end(), y + r * strideY, y + r * strideY + width);
    for (int r = 0; r < ch; ++r) {
        p.u.insert(p.u.end(), u + r * strideU, u + r * strideU + cw);
        p.v.insert(p.v.end(), v + r * strideV, v + r * strideV + cw);
    }
    return p;
}

namespace {

PlanarPicture ToPlanar(const AVFrame* f)
{
    // The two formats have the same plane layout and differ only in the colour range they declare,
    // so the samples are copied unchanged.
    if (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P)
        return PackPlanes(f->width, f->height, f->data[0], f->linesize[0], f->data[1],
                          f->linesize[1], f->data[2], f->linesize[2]);
    SwsContext* sws = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width,
                                     f->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    uint8_t* data[4];
    int linesize[4];
    // Alignment 1 leaves no padding between rows. All planes share one allocation, so freeing
    // data[0] releases them together.
    av_image_alloc(data, linesize, f->width, f->height, AV_PIX_FMT_YUV420P, 1);
    sws_scale(sws, f->data, f->linesize, 0, f->height, data, linesize);
    PlanarPicture p = PackPlanes(f->width, f->height, data[0], linesize[0], data[1], linesize[1],
                                 data[2], linesize[2]);
    av_freep(&data[0]);
    sws_freeContext(sws);
    return p;
}

}  // namespace

std::vector<PlanarPicture> ReferenceDecode(AVCodecID codecId,
                                           const std::vector<EncodedPacket>& packets,
                                           int threadCount, const ContextSetup& setup)
{
    const AVCodec* codec = avcodec_find_decoder(codecId);
    Check(codec, "decoder missing");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (threadCount)
        ctx->thread_count = threadCount;
    // Runs after the thread count is set, so setup can override it, and before the open, when such
    // fields still take effect.
    if (setup)
        setup(ctx);
    Check(avcodec_open2(ctx, codec, nullptr) >= 0, "decoder open");
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<PlanarPicture> out;
    // Each receive drops the frame's earlier contents, so ToPlanar has to copy the picture out
    // before the next one.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0)
            out.push_back(ToPlanar(frame));
    };
    for (const EncodedPacket& p : packets) {
        // The packet only borrows the bytes: no buffer reference is set, so freeing the packet
        // later does not free them.
        pkt->data = const_cast<uint8_t*>(p.data.data());
        pkt->size = int(p.data.size());
        // EAGAIN means the packet was not taken because pictures are waiting; they are drained and
        // the same packet is sent again.
        while (avcodec_send_packet(ctx, pkt) == AVERROR(EAGAIN))
            drain();
        drain();
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

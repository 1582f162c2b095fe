/*
 * Paints numbered pictures into one reused frame and runs them through an FFmpeg encoder. Open
 * allocates the objects, sets the options and makes the frame's buffer, so it has to succeed
 * before a picture can be encoded. Encode and EncodeAll stamp the running number m_next on the
 * picture as its pts, and the packet brings it back as the index even when the encoder reorders.
 * Encode wants the packet at once, while EncodeAll gathers what is ready and drains the encoder at
 * the end.
 */
#include "support/CTestVideoEncoder.h"
#include "support/EncoderObjects.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/log.h>
}

CTestVideoEncoder::CTestVideoEncoder() = default;

CTestVideoEncoder::~CTestVideoEncoder()
{
    FreeEncoderObjects(&m_context, &m_frame, &m_packet);
}

void CTestVideoEncoder::SetRecorderLike(const char* preset, int64_t bitRate)
{
    // The pointer is kept, not the text, so the string has to live until Open has read it.
    m_preset = preset;
    m_bitRate = bitRate;
}

bool CTestVideoEncoder::Open(int width, int height, int fps, int gop, int hue, int bFrames)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(m_encoder);
    if (!AllocateEncoderObjects(codec, &m_context, &m_frame, &m_packet))
        return false;
    const std::string name = m_encoder;
    m_hue = hue;
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = name == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    m_context->time_base = {1, fps};
    m_context->framerate = {fps, 1};
    m_context->gop_size = gop;
    m_context->keyint_min = gop;
    m_context->max_b_frames = bFrames;
    m_context->thread_count = 1;
    if (m_bitRate > 0) {
        m_context->bit_rate = m_bitRate;
        m_context->rc_max_rate = m_bitRate;
        m_context->rc_buffer_size = int(m_bitRate);
    }
    if (name != "libx264") {
        if (!OpenOther(name, gop, bFrames, codec))
            return false;
    } else if (!OpenX264(bFrames, codec)) {
        return false;
    }
    // av_frame_get_buffer sizes the planes from these three fields, so they come first. It may pad
    // the rows, which is why the painters step by linesize and not by width.
    m_frame->format = m_context->pix_fmt;
    m_frame->width = width;
    m_frame->height = height;
    return av_frame_get_buffer(m_frame, 0) >= 0;
}

bool CTestVideoEncoder::OpenOther(const std::string& name, int gop, int bFrames,
                                  const AVCodec* codec)
{
    if (name == "libx265") {
        av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
        // Without this tune the encoder may hold pictures back, and Encode would fail for want of
        // a packet.
        if (bFrames == 0)
            av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
        // Equal longest and shortest distances, with scene cuts off, put key frames at a fixed
        // spacing: gop 10 gives pictures 0, 10 and 20.
        const std::string params = "log-level=none:scenecut=0:repeat-headers=1:keyint=" +
                                   std::to_string(gop) + ":min-keyint=" + std::to_string(gop) +
                                   ":bframes=" + std::to_string(bFrames);
        av_opt_set(m_context->priv_data, "x265-params", params.c_str(), 0);
    } else if (name == "libvpx") {
        // One packet per picture, at once, fine enough for flat pictures.
        av_opt_set(m_context->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(m_context->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(m_context->priv_data, "lag-in-frames", 0, 0);
        m_context->qmin = 2;
        m_context->qmax = 8;
        m_context->bit_rate = 4'000'000;
    } else {
        // mpeg4 and mjpeg: a fixed quantiser, fine enough for flat pictures.
        if (name == "mjpeg")
            m_context->color_range = AVCOL_RANGE_JPEG;
        m_context->flags |= AV_CODEC_FLAG_QSCALE;
        // FFmpeg takes the quality in lambda units: quantiser 2 times 118 is 236.
        m_context->global_quality = FF_QP2LAMBDA * 2;
    }
    return avcodec_open2(m_context, codec, nullptr) >= 0;
}

bool CTestVideoEncoder::OpenX264(int bFrames, const AVCodec* codec)
{
    // Private options are read when the codec opens, so they are set before avcodec_open2.
    av_opt_set(m_context->priv_data, "preset", m_preset, 0);
    if (bFrames == 0) {
        av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
        av_opt_set(m_context->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    } else {
        // A fixed pattern: every run of B-frames as long as allowed.
        const std::string params = "scenecut=0:repeat-headers=1:b-adapt=0:bframes=" +
                                   std::to_string(bFrames);
        av_opt_set(m_context->priv_data, "x264-params", params.c_str(), 0);
    }
    return avcodec_open2(m_context, codec, nullptr) >= 0;
}

void CTestVideoEncoder::SetFlatColour(uint8_t y, uint8_t cb, uint8_t cr)
{
    m_flat = true;
    m_flatColour[0] = y;
    m_flatColour[1] = cb;
    m_flatColour[2] = cr;
}

void CTestVideoEncoder::PaintNumber(int64_t index)
{
    constexpr int kBlock = 16;
    const int w = m_frame->width;
    // An odd top is rounded down, 17 to 16, so that luma rows 16 to 31 match chroma rows 8 to 15
    // exactly.
    const int top = m_numberTop / 2 * 2;  // on whole chroma rows
    // Index 5 is binary 101: white, black, white, then black blocks. A block that would cross the
    // right edge is left out; a row that would cross the bottom is not drawn at all.
    for (int bit = 0; (bit + 1) * kBlock <= w && top + kBlock <= m_frame->height; ++bit) {
        const uint8_t luma = (index >> bit) & 1 ? 235 : 16;
        for (int y = top; y < top + kBlock; ++y)
            std::memset(m_frame->data[0] + y * m_frame->linesize[0] + bit * kBlock, luma, kBlock);
        for (int y = top / 2; y < (top + kBlock) / 2; ++y) {
            std::memset(m_frame->data[1] + y * m_frame->linesize[1] + bit * kBlock / 2, 128, kBlock / 2);
            std::memset(m_frame->data[2] + y * m_frame->linesize[2] + bit * kBlock / 2, 128, kBlock / 2);
        }
    }
}

void CTestVideoEncoder::Paint(int64_t index)
{
    PaintPattern(index);
    if (m_numberBlocks)
        PaintNumber(index);
}

void CTestVideoEncoder::PaintPattern(int64_t index)
{
    const int w = m_frame->width;
    const int h = m_frame->height;
    const size_t chroma = size_t((w + 1) / 2) * size_t((h + 1) / 2);
    // Chroma sizes round up, so 5x3 takes 15 + 2 * 6 = 27 bytes. A picture of another size is
    // passed over without an error, and the flat colour or the gradient is painted instead.
    if (m_picture.size() == size_t(w) * size_t(h) + 2 * chroma) {
        const uint8_t* from = m_picture.data();
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane ? (h + 1) / 2 : h;
            const int bytes = plane ? (w + 1) / 2 : w;
            for (int y = 0; y < rows; ++y, from += bytes)
                std::memcpy(m_frame->data[plane] + y * m_frame->linesize[plane], from, size_t(bytes));
        }
        return;
    }
    if (m_flat) {
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane ? (h + 1) / 2 : h;
            const int bytes = plane ? (w + 1) / 2 : w;
            for (int y = 0; y < rows; ++y)
                std::memset(m_frame->data[plane] + y * m_frame->linesize[plane], m_flatColour[plane],
                            size_t(bytes));
        }
        return;
    }
    // A diagonal gradient that scrolls, with a bright bar that moves across.
    const int bar = int((index * 4) % w);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = m_frame->data[0] + y * m_frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            const bool onBar = x >= bar && x < bar + 16;
            row[x] = onBar ? 235 : uint8_t(16 + ((x + y + index * 2) & 0x7F));
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* u = m_frame->data[1] + y * m_frame->linesize[1];
        uint8_t* v = m_frame->data[2] + y * m_frame->linesize[2];
        for (int x = 0; x < w / 2; ++x) {
            // Hue 1 starts u at 64 + 37 = 101 and v at 64 + 71 = 135. The index plays no part, so
            // just the luma moves.
            u[x] = uint8_t(64 + (m_hue * 37 + y) % 128);
            v[x] = uint8_t(64 + (m_hue * 71 + x) % 128);
        }
    }
}

bool CTestVideoEncoder::Encode(EncodedPicture* out)
{
    // The encoder may still hold a reference to the last picture's buffer. The frame then gets a
    // buffer of its own, so that painting does not alter a picture still in use.
    if (!m_context || av_frame_make_writable(m_frame) < 0)
        return false;
    Paint(m_next);
    m_frame->pts = m_next++;
    if (avcodec_send_frame(m_context, m_frame) < 0)
        return false;
    // An encoder that needs more input first counts as a failure here, so B-frames need EncodeAll.
    if (avcodec_receive_packet(m_context, m_packet) < 0)
        return false;
    out->data.assign(m_packet->data, m_packet->data + m_packet->size);
    out->key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
    out->index = m_packet->pts;
    av_packet_unref(m_packet);
    return true;
}

bool CTestVideoEncoder::Receive(std::vector<EncodedPicture>* out)
{
    for (;;) {
        const int got = avcodec_receive_packet(m_context, m_packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        out->push_back({std::vector<uint8_t>(m_packet->data, m_packet->data + m_packet->size),
                        (m_packet->flags & AV_PKT_FLAG_KEY) != 0, m_packet->pts});
        av_packet_unref(m_packet);
    }
}

bool CTestVideoEncoder::EncodeAll(int count, std::vector<EncodedPicture>* out,
                                  const std::function<void(int64_t)>& beforePicture)
{
    if (!m_context)
        return false;
    for (int i = 0; i < count; ++i) {
        if (av_frame_make_writable(m_frame) < 0)
            return false;
        if (beforePicture)
            beforePicture(m_next);
        // Painted after the callback, so a colour set there already applies to this picture.
        Paint(m_next);
        m_frame->pts = m_next++;
        if (avcodec_send_frame(m_context, m_frame) < 0 || !Receive(out))
            return false;
    }
    // A null frame makes the encoder give up the pictures it still holds. It takes no new ones
    // afterwards.
    return avcodec_send_frame(m_context, nullptr) >= 0 && Receive(out);
}

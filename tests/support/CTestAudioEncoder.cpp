/*
 * Makes µ-law bytes from a generated tone, one frame sent and one packet taken per call, after
 * Open has succeeded. The sample counter and the noise state carry over between calls, so
 * successive chunks join smoothly while the tone is unchanged.
 */
#include "support/CTestAudioEncoder.h"
#include "support/EncoderObjects.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

CTestAudioEncoder::CTestAudioEncoder() = default;

CTestAudioEncoder::~CTestAudioEncoder()
{
    FreeEncoderObjects(&m_context, &m_frame, &m_packet);
}

bool CTestAudioEncoder::Open(double toneHz)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_MULAW);
    if (!AllocateEncoderObjects(codec, &m_context, &m_frame, &m_packet))
        return false;
    m_toneHz = toneHz;
    m_context->sample_rate = 8000;
    m_context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&m_context->ch_layout, 1);
    return avcodec_open2(m_context, codec, nullptr) >= 0;
}

bool CTestAudioEncoder::Encode(int samples, std::vector<uint8_t>* out)
{
    if (!m_context)
        return false;
    av_frame_unref(m_frame);
    m_frame->format = AV_SAMPLE_FMT_S16;
    m_frame->nb_samples = samples;
    m_frame->sample_rate = 8000;
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout) < 0 ||
        av_frame_get_buffer(m_frame, 0) < 0)
        return false;
    int16_t* pcm = reinterpret_cast<int16_t*>(m_frame->data[0]);
    for (int i = 0; i < samples; ++i, ++m_next) {
        int noise = 0;
        if (m_dither > 0) {
            // Starts from a fixed seed, so each run repeats the same dither. The remainder is
            // shifted to lie around zero: amplitude 100 gives 0 to 200, less 100, so -100 to 100.
            m_noise = m_noise * 1103515245u + 12345u;
            noise = int((m_noise >> 16) % uint32_t(2 * m_dither + 1)) - m_dither;
        }
        pcm[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * m_toneHz * double(m_next) / 8000.0) + noise);
    }
    // The timestamp is the number of the chunk's first sample, as m_next is already past its end.
    m_frame->pts = m_next - samples;
    if (avcodec_send_frame(m_context, m_frame) < 0 ||
        avcodec_receive_packet(m_context, m_packet) < 0)
        return false;
    // Replaces the contents of out; µ-law takes one byte per sample, so 160 samples give 160
    // bytes.
    out->assign(m_packet->data, m_packet->data + m_packet->size);
    av_packet_unref(m_packet);
    return true;
}

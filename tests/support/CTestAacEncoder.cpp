/*
 * Generates a sine tone, encodes it as AAC and puts a 7-byte ADTS header before each packet. Open
 * has to succeed before Encode. Encode feeds one encoder frame of samples at a time and then
 * drains the packets that are ready, so a delay in the encoder only costs more input. The sample
 * counter runs on across calls, which keeps the phase and the timestamps continuous.
 */
#include "support/CTestAacEncoder.h"
#include "support/EncoderObjects.h"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

int FrequencyIndex(int rate)
{
    // The position in this table is the header's frequency index: 48000 gives 3, 44100 gives 4. A
    // rate outside the table gives 15.
    const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                         22050, 16000, 12000, 11025, 8000,  7350};
    for (int i = 0; i < 13; ++i)
        if (rates[i] == rate)
            return i;
    return 15;
}

}  // namespace

CTestAacEncoder::CTestAacEncoder() = default;

CTestAacEncoder::~CTestAacEncoder()
{
    FreeEncoderObjects(&m_context, &m_frame, &m_packet);
}

bool CTestAacEncoder::Open(int sampleRate, int channels, double toneHz)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!AllocateEncoderObjects(codec, &m_context, &m_frame, &m_packet))
        return false;
    m_toneHz = toneHz;
    m_context->sample_rate = sampleRate;
    m_context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_context->bit_rate = 48000 * channels;
    av_channel_layout_default(&m_context->ch_layout, channels);
    return avcodec_open2(m_context, codec, nullptr) >= 0;
}

// One packet as an ADTS frame: MPEG-4, no CRC, low complexity.
void CTestAacEncoder::Frame(std::vector<std::vector<uint8_t>>* frames)
{
    // The ADTS length includes the header and is split 2, 8 and 3 bits over three bytes. A
    // 200-byte packet gives 207: 0 in the top bits, 25 in the middle byte and 7 in the low bits.
    const int length = m_packet->size + 7;
    const int channels = m_context->ch_layout.nb_channels;
    const int index = FrequencyIndex(m_context->sample_rate);
    std::vector<uint8_t> f = {0xFF,
                              0xF1,
                              uint8_t(0x40 | index << 2 | channels >> 2),
                              uint8_t((channels & 3) << 6 | length >> 11),
                              uint8_t(length >> 3 & 0xFF),
                              uint8_t((length & 7) << 5 | 0x1F),
                              0xFC};
    f.insert(f.end(), m_packet->data, m_packet->data + m_packet->size);
    frames->push_back(std::move(f));
}

bool CTestAacEncoder::Encode(int count, std::vector<std::vector<uint8_t>>* frames)
{
    if (!m_context)
        return false;
    // Counts from what the vector already holds, since frames are appended; draining may deliver
    // more than count.
    const size_t wanted = frames->size() + size_t(count);
    while (frames->size() < wanted) {
        // Unreferencing also resets the frame's fields, so format, size, rate and layout are set
        // anew each round.
        av_frame_unref(m_frame);
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->nb_samples = m_context->frame_size;
        m_frame->sample_rate = m_context->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout) < 0 ||
            av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        for (int i = 0; i < m_frame->nb_samples; ++i, ++m_next) {
            const float v = float(0.5 * std::sin(2.0 * M_PI * m_toneHz * double(m_next) /
                                                 double(m_context->sample_rate)));
            for (int c = 0; c < m_context->ch_layout.nb_channels; ++c)
                reinterpret_cast<float*>(m_frame->extended_data[c])[i] = v;
        }
        // m_next has already moved past this frame; subtracting its length gives the first
        // sample's number.
        m_frame->pts = m_next - m_frame->nb_samples;
        if (avcodec_send_frame(m_context, m_frame) < 0)
            return false;
        while (avcodec_receive_packet(m_context, m_packet) >= 0) {
            Frame(frames);
            av_packet_unref(m_packet);
        }
    }
    return true;
}

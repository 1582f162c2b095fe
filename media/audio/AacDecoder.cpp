#include "media/audio/AacDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "media/audio/AdtsHeader.h"
#include "media/audio/AudioDecodeResult.h"
#include "platform/kits/voice/ImaAdpcm.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Float sample to 16 bits: scaled by 2^15, rounded to nearest, limited.
int16_t FloatToSample(float value)
{
    const long scaled = std::lrintf(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768L, 32767L));
}

float SampleAt(const AVFrame* frame, int channel, int index)
{
    const int channels = frame->ch_layout.nb_channels;
    switch (frame->format) {
    case AV_SAMPLE_FMT_FLTP:
        return reinterpret_cast<const float*>(frame->extended_data[channel])[index];
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(frame->extended_data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_S16P:
        return reinterpret_cast<const int16_t*>(frame->extended_data[channel])[index] / 32768.0f;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(
                   frame->extended_data[0])[index * channels + channel] / 32768.0f;
    default:
        return 0.0f;
    }
}

bool SupportedFormat(int format)
{
    return format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT ||
           format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S16;
}

}  // namespace

AacDecoder::AacDecoder(const AacCodecApi* api)
    : m_inputBuffer(kMaxFrameBytes + AV_INPUT_BUFFER_PADDING_SIZE, 0)
{
    if (api != nullptr && api->Complete()) {
        m_api = *api;
    }
}

AacDecoder::~AacDecoder()
{
    Release();
}

void AacDecoder::Release()
{
    if (m_frame != nullptr) {
        m_api.av_frame_free(&m_frame);
    }
    if (m_packet != nullptr) {
        m_api.av_packet_free(&m_packet);
    }
    if (m_context != nullptr) {
        m_api.avcodec_free_context(&m_context);
    }
}

int AacDecoder::Init()
{
    Release();
    if (!m_api.Complete()) {
        return audio::kAudioDecodeFailed;
    }
    const AVCodec* codec = m_api.avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        return audio::kAudioDecodeFailed;
    }
    m_context = m_api.avcodec_alloc_context3(codec);
    m_packet = m_api.av_packet_alloc();
    m_frame = m_api.av_frame_alloc();
    if (m_context == nullptr || m_packet == nullptr || m_frame == nullptr ||
        m_api.avcodec_open2(m_context, codec, nullptr) < 0) {
        Release();
        return audio::kAudioDecodeFailed;
    }
    return audio::kAudioOk;
}

int AacDecoder::Decode(const uint8_t*, int, uint8_t*, int, int* outBytes)
{
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    return audio::kAudioOk;
}

int AacDecoder::DecodeFrame(int sampleRate, int channels, int /*bitsPerSample*/,
                            const uint8_t* input, int length, uint8_t* output,
                            int outputCapacity, int* outBytes)
{
    if (length < 1 || output == nullptr || outBytes == nullptr) {
        return audio::kAudioBadSize;
    }
    *outBytes = 0;
    if (input == nullptr) {
        return audio::kAudioBadArgument;
    }
    if (m_context == nullptr || channels < 1) {
        return audio::kAudioDecodeFailed;
    }
    int framed = length;
    if (audio::AdtsFrameLength(input, length) == length) {
        if (length > kMaxFrameBytes) {
            return audio::kAudioDecodeFailed;
        }
        std::memcpy(m_inputBuffer.data(), input, static_cast<size_t>(length));
    } else {
        framed = length + audio::kAdtsHeaderBytes;
        if (framed > kMaxFrameBytes) {
            return audio::kAudioDecodeFailed;
        }
        const auto header = audio::BuildAdtsHeader(sampleRate, channels, length);
        std::memcpy(m_inputBuffer.data(), header.data(), header.size());
        std::memcpy(m_inputBuffer.data() + header.size(), input, static_cast<size_t>(length));
    }
    std::memset(m_inputBuffer.data() + framed, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    m_packet->data = m_inputBuffer.data();
    m_packet->size = framed;
    const int sent = m_api.avcodec_send_packet(m_context, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0) {
        return audio::kAudioDecodeFailed;
    }
    int written = 0;
    for (;;) {
        const int received = m_api.avcodec_receive_frame(m_context, m_frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            break;
        }
        if (received < 0) {
            return audio::kAudioDecodeFailed;
        }
        const int result = ConvertFrame(channels, output + written, outputCapacity - written,
                                        &written);
        if (result != audio::kAudioOk) {
            return result;
        }
    }
    if (written <= 0) {
        return audio::kAudioDecodeFailed;
    }
    *outBytes = written;
    return audio::kAudioOk;
}

// Appends the decoded frame as 16-bit samples; one output channel mixes all
// decoded channels, otherwise the counts must match.
int AacDecoder::ConvertFrame(int channels, uint8_t* output, int outputCapacity, int* written)
{
    const int sourceChannels = m_frame->ch_layout.nb_channels;
    const int samples = m_frame->nb_samples;
    if (!SupportedFormat(m_frame->format) || sourceChannels < 1 ||
        (channels != 1 && channels != sourceChannels)) {
        return audio::kAudioDecodeFailed;
    }
    const int64_t bytes = static_cast<int64_t>(samples) * channels * 2;
    if (bytes > outputCapacity) {
        return audio::kAudioDecodeFailed;
    }
    uint8_t* out = output;
    for (int i = 0; i < samples; ++i) {
        if (channels == 1) {
            float sum = 0.0f;
            for (int c = 0; c < sourceChannels; ++c) {
                sum += SampleAt(m_frame, c, i);
            }
            voice::PutSample(out, FloatToSample(sum / static_cast<float>(sourceChannels)));
            out += 2;
        } else {
            for (int c = 0; c < channels; ++c) {
                voice::PutSample(out, FloatToSample(SampleAt(m_frame, c, i)));
                out += 2;
            }
        }
    }
    *written += static_cast<int>(bytes);
    return audio::kAudioOk;
}

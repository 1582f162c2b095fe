/*
 * Turns one AAC payload into 16-bit PCM through the FFmpeg functions copied into m_api.
 * DecodeFrame puts the payload, with an ADTS header in front if it needs one, into the padded
 * input buffer, sends it as a packet and drains the frames that come out. ConvertFrame checks each
 * frame against the asked channel count and the space left, then appends its samples. Init has to
 * succeed first, since DecodeFrame fails without a codec context.
 */
#include "media/audio/AacDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "media/audio/AdtsHeader.h"
#include "media/audio/AudioDecodeResult.h"
#include "kits/voice/ImaAdpcm.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Size of the pointer array in ConvertFrameAs; ConvertFrame rejects frames with more channels
// before that array is filled.
constexpr int kMaxChannels = 8;

// Float sample to 16 bits: scaled by 2^15, limited, rounded to nearest (even on
// ties), as FFmpeg's own float-to-16-bit conversion does.
inline int16_t FloatToSample(float value)
{
    // The upper limit is 32767 because a full-scale 1.0 scales to 32768, which int16_t cannot
    // hold; -1.0 gives exactly -32768.
    const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
#if defined(__SSE__) || defined(__x86_64__)
    return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(scaled)));
#else
    return static_cast<int16_t>(std::lrintf(scaled));
#endif
}

inline float AsFloat(float v)
{
    return v;
}

inline float AsFloat(int16_t v)
{
    // Dividing by the factor that FloatToSample multiplies by brings an unmixed 16-bit sample back
    // unchanged.
    return static_cast<float>(v) / 32768.0f;
}

// Writes samples of outChannels channels: each source channel as it is, or, for
// one output channel, the mean of all source channels. step is the distance
// between a channel's successive samples (1 planar, channels packed).
template <typename T>
void Convert(const T* const* channel, int sourceChannels, int step, int samples, int outChannels,
             uint8_t* out)
{
    for (int i = 0; i < samples; ++i) {
        const int at = i * step;
        if (outChannels == 1) {
            // The mean is taken in float, so loud channels cannot overflow before the division:
            // 0.5 and 0.25 average to 0.375, written as 12288.
            float sum = AsFloat(channel[0][at]);
            for (int c = 1; c < sourceChannels; ++c) {
                sum += AsFloat(channel[c][at]);
            }
            voice::PutSample(
                out, FloatToSample(sourceChannels == 1 ? sum
                                                       : sum / static_cast<float>(sourceChannels)));
            out += 2;
        } else {
            // Reads one source pointer per output channel, so it relies on ConvertFrame having
            // checked that both counts are equal.
            for (int c = 0; c < outChannels; ++c) {
                voice::PutSample(out, FloatToSample(AsFloat(channel[c][at])));
                out += 2;
            }
        }
    }
}

// Hides the frame's layout from Convert. T must match the sample format, which ConvertFrame
// ensures.
template <typename T>
void ConvertFrameAs(const AVFrame* frame, bool planar, int outChannels, uint8_t* out)
{
    const int channels = frame->ch_layout.nb_channels;
    const T* channel[kMaxChannels];
    // In packed data channel c starts c samples in and advances by the channel count: the second
    // channel of a stereo frame is read at 1, 3, 5.
    for (int c = 0; c < channels; ++c) {
        channel[c] = planar ? reinterpret_cast<const T*>(frame->extended_data[c])
                            : reinterpret_cast<const T*>(frame->extended_data[0]) + c;
    }
    Convert(channel, channels, planar ? 1 : channels, frame->nb_samples, outChannels, out);
}

}  // namespace

// An incomplete table is not copied, so m_api stays all null and Init fails on its Complete check.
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

// May be called repeatedly: FFmpeg's free functions set the pointer they are given to null. The
// null checks also keep it from calling through an empty m_api.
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
    // A repeated Init drops the old context and its decoding state before opening a new one.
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
    // Release frees whatever was allocated before the failure, so the three pointers are either
    // all set or all null afterwards. DecodeFrame therefore tests only m_context.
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
                            const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                            int* outBytes)
{
    // A failure here leaves *outBytes untouched; later failures leave it at 0.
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
    // The declared length must equal the whole input. The -1 for no valid header cannot match, as
    // length is at least 1 here.
    if (audio::AdtsFrameLength(input, length) == length) {
        if (length > kMaxFrameBytes) {
            return audio::kAudioDecodeFailed;
        }
        std::memcpy(m_inputBuffer.data(), input, static_cast<size_t>(length));
    } else {
        // The limit counts the added 7 bytes, so the largest raw payload that passes is 4,089
        // bytes.
        framed = length + audio::kAdtsHeaderBytes;
        if (framed > kMaxFrameBytes) {
            return audio::kAudioDecodeFailed;
        }
        const auto header = audio::BuildAdtsHeader(sampleRate, channels, length);
        std::memcpy(m_inputBuffer.data(), header.data(), header.size());
        std::memcpy(m_inputBuffer.data() + header.size(), input, static_cast<size_t>(length));
    }
    // FFmpeg may read past the packet's end and expects zeros there; the reused buffer could still
    // hold bytes of an earlier, longer frame.
    std::memset(m_inputBuffer.data() + framed, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    m_packet->data = m_inputBuffer.data();
    m_packet->size = framed;
    const int sent = m_api.avcodec_send_packet(m_context, m_packet);
    // The packet only borrows m_inputBuffer, so the pointer is cleared before any return and
    // before av_packet_free can see it.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0) {
        return audio::kAudioDecodeFailed;
    }
    int written = 0;
    int rate = 0;
    // One packet may yield no frame or several. Reading until EAGAIN leaves the decoder ready for
    // the next packet; with output left pending, a later send could be refused.
    for (;;) {
        const int received = m_api.avcodec_receive_frame(m_context, m_frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            break;
        }
        if (received < 0) {
            return audio::kAudioDecodeFailed;
        }
        // One call's output has one rate: a stream that changes rate within
        // a packet cannot be played as one piece.
        if (rate != 0 && m_frame->sample_rate != rate) {
            return audio::kAudioDecodeFailed;
        }
        rate = m_frame->sample_rate;
        // ConvertFrame adds its byte count to written, so the next frame lands behind this one
        // with less capacity.
        const int result =
            ConvertFrame(channels, output + written, outputCapacity - written, &written);
        if (result != audio::kAudioOk) {
            return result;
        }
    }
    // A packet that was accepted but gave no samples counts as a failure.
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
    const int rate = m_frame->sample_rate;
    const int format = m_frame->format;
    const bool known = format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT ||
                       format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S16;
    if (!known || sourceChannels < 1 || sourceChannels > kMaxChannels ||
        (channels != 1 && channels != sourceChannels) || rate < 1000 || rate > 192000) {
        return audio::kAudioDecodeFailed;
    }
    // Computed in 64 bits so the comparison with the capacity cannot overflow. 1,024 samples need
    // 4,096 bytes in stereo and 2,048 when mixed to mono.
    const int64_t bytes = static_cast<int64_t>(m_frame->nb_samples) * channels * 2;
    if (bytes > outputCapacity) {
        return audio::kAudioDecodeFailed;
    }
    if (format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT) {
        ConvertFrameAs<float>(m_frame, format == AV_SAMPLE_FMT_FLTP, channels, output);
    } else {
        ConvertFrameAs<int16_t>(m_frame, format == AV_SAMPLE_FMT_S16P, channels, output);
    }
    *written += static_cast<int>(bytes);
    // Set only after conversion, so a rejected frame leaves the previous rate in place.
    m_decodedRate = rate;
    return audio::kAudioOk;
}

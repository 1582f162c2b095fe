#include "media/engine/CFFmpegDecoder.h"

#include <cerrno>

#include "media/engine/CPictureBufferPool.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/PooledPictureBuffers.h"
#include "media/engine/VideoCodecTable.h"
#include "media/engine/VidruneTypes.h"
#include "platform/core/DebugSink.h"

namespace {

constexpr int kPointSampling = 16;  // SWS_POINT
constexpr int kMillisecondBits = 31;

bool IsPlanar420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

}  // namespace

CFFmpegDecoder::CFFmpegDecoder(uint32_t softwareFlag)
{
    const VideoCodecEntry* entry = FindVideoCodec(softwareFlag);
    m_codecId = entry ? entry->codecId : AV_CODEC_ID_NONE;
}

CFFmpegDecoder::~CFFmpegDecoder() { Close(); }

int64_t CFFmpegDecoder::PackTimes(uint32_t seconds, uint32_t milliseconds)
{
    // Seconds above, milliseconds (valid ones are below 1,000) in the low 31
    // bits: never negative, so never FFmpeg's "no time" value.
    return int64_t(uint64_t(seconds) << kMillisecondBits |
                   (milliseconds & ((1u << kMillisecondBits) - 1)));
}

void CFFmpegDecoder::UnpackTimes(int64_t packed, uint32_t* seconds, uint32_t* milliseconds)
{
    *seconds = uint32_t(uint64_t(packed) >> kMillisecondBits);
    *milliseconds = uint32_t(uint64_t(packed) & ((1u << kMillisecondBits) - 1));
}

int CFFmpegDecoder::ThreadCountFor(AVCodecID codecId, int width, int height)
{
    const int64_t pixels = int64_t(width) * height;
    if (codecId == AV_CODEC_ID_HEVC) {
        if (pixels > 2070000)
            return 8;
        if (pixels > 921599)
            return 4;
    }
    if (codecId == AV_CODEC_ID_H264 && pixels > 8000000)
        return 4;
    return 0;
}

int CFFmpegDecoder::Open(int width, int height, int formatCode)
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!ff.CodecReady())
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    Close();
    m_width = width;
    m_height = height;
    m_formatCode = formatCode;
    m_frame = ff.av_frame_alloc();
    m_packet = ff.av_packet_alloc();
    m_codec = ff.avcodec_find_decoder(m_codecId);
    if (!m_frame || !m_packet || !m_codec)
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    m_context = ff.avcodec_alloc_context3(m_codec);
    if (!m_context)
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    // Every payload is one whole frame, so FFmpeg's truncated-bitstream mode
    // stays off: in it MPEG-4 keeps each frame until the next one begins,
    // and the picture comes out a frame late with the next frame's times.
    if (m_codecId == AV_CODEC_ID_MPEG4) {
        m_context->width = m_context->coded_width = width;
        m_context->height = m_context->coded_height = height;
    }
    if (const int threads = ThreadCountFor(m_codecId, width, height))
        m_context->thread_count = threads;
    UsePooledPictureBuffers(m_context, &CPictureBufferPool::Shared());
    if (ff.avcodec_open2(m_context, m_codec, nullptr) < 0)
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    return VIDRUNE_OK;
}

void CFFmpegDecoder::Close()
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    // Without the libraries nothing can be freed safely; what is left leaks
    // rather than crashing (only a caller that outlives Vidrune_term sees it).
    if (ff.CodecReady()) {
        if (m_context)
            ff.avcodec_free_context(&m_context);
        if (m_packet)
            ff.av_packet_free(&m_packet);
        if (m_frame)
            ff.av_frame_free(&m_frame);
        if (m_converted)
            ff.av_frame_free(&m_converted);
    }
    if (m_scaler && ff.ScalerReady())
        ff.sws_freeContext(m_scaler);
    m_context = nullptr;
    m_packet = nullptr;
    m_frame = nullptr;
    m_converted = nullptr;
    m_scaler = nullptr;
    m_codec = nullptr;
    m_draining = false;
}

void CFFmpegDecoder::PreparePacket(const uint8_t* payload, int length)
{
    // FFmpeg copies a packet it does not own into a buffer of its own with the
    // zeroed padding its bit readers need, so the payload is only read here.
    m_packet->data = const_cast<uint8_t*>(payload);
    m_packet->size = length;
    if (m_presentationTime != 0 || m_decodeTime != 0)
        m_packet->pts = PackTimes(m_presentationTime, m_decodeTime);
    else
        m_packet->pts = AV_NOPTS_VALUE;
    m_packet->dts = AV_NOPTS_VALUE;
}

// Sends the packet and takes one picture out. A decoder that answers EAGAIN
// to the send is holding a finished picture: that picture is taken first and
// the packet sent again, so no frame is lost. True when a picture is in m_frame.
bool CFFmpegDecoder::SendAndReceive(const uint8_t* payload, int length, int* result)
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    PreparePacket(payload, length);
    bool got = false;
    int sent = ff.avcodec_send_packet(m_context, m_packet);
    if (sent == AVERROR(EAGAIN)) {
        got = ff.avcodec_receive_frame(m_context, m_frame) >= 0;
        if (got)
            sent = ff.avcodec_send_packet(m_context, m_packet);
    }
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0 && !got) {
        *result = VIDRUNE_ERR_DECODE_REJECTED;
        return false;
    }
    if (!got && ff.avcodec_receive_frame(m_context, m_frame) < 0) {
        *result = VIDRUNE_ERR_NO_PICTURE_YET;
        return false;
    }
    return true;
}

AVFrame* CFFmpegDecoder::PlanarPicture()
{
    if (IsPlanar420(m_frame->format))
        return m_frame;
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!ff.ScalerReady())
        return nullptr;
    // The bitstream decides size and format and may change them mid-stream:
    // the converter is re-made whenever either differs from what it was made for.
    if (m_converted && (m_converted->width != m_frame->width ||
                        m_converted->height != m_frame->height ||
                        m_convertedFrom != m_frame->format)) {
        ff.av_frame_free(&m_converted);
        ff.sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    if (!m_converted) {
        m_scaler = ff.sws_getContext(m_frame->width, m_frame->height,
                                     AVPixelFormat(m_frame->format), m_frame->width,
                                     m_frame->height, AV_PIX_FMT_YUV420P, kPointSampling, nullptr,
                                     nullptr, nullptr);
        m_converted = ff.av_frame_alloc();
        if (m_converted) {
            m_converted->format = AV_PIX_FMT_YUV420P;
            m_converted->width = m_frame->width;
            m_converted->height = m_frame->height;
            m_convertedFrom = m_frame->format;
        }
        // FFmpeg's own row alignment: its NV12 deinterleaver faults on rows of
        // odd lengths (alignment 1); the plane copy follows the strides anyway.
        if (!m_scaler || !m_converted || ff.av_frame_get_buffer(m_converted, 0) < 0) {
            ff.av_frame_free(&m_converted);
            ff.sws_freeContext(m_scaler);
            m_scaler = nullptr;
            return nullptr;
        }
    }
    ff.sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height,
                 m_converted->data, m_converted->linesize);
    return m_converted;
}

bool CFFmpegDecoder::HandOutReceived(uint8_t** plane1, int* stride1, uint8_t** plane2,
                                     int* stride2, uint8_t** plane3, int* stride3, int* outWidth,
                                     int* outHeight, int* outReserved)
{
    AVFrame* picture = PlanarPicture();
    if (!picture) {
        platform::DebugPrintf(128, "[Vidrune3] Video conversion failed, format %d\n",
                              m_frame->format);
        return false;
    }
    HandOutPlanes(picture->data, picture->linesize, m_frame->width, m_frame->height, plane1,
                  stride1, plane2, stride2, plane3, stride3, outWidth, outHeight, outReserved);
    // A picture without times must not take the previous picture's.
    m_lastPresentationTime = m_lastDecodeTime = 0;
    if (m_frame->pts != AV_NOPTS_VALUE)
        UnpackTimes(m_frame->pts, &m_lastPresentationTime, &m_lastDecodeTime);
    return true;
}

void CFFmpegDecoder::EndDrain()
{
    VidruneFfmpeg().avcodec_flush_buffers(m_context);
    m_draining = false;
}

int CFFmpegDecoder::Decode(const uint8_t* payload, int length, int width, int height,
                           int /*frameKind*/, uint8_t** plane1, int* stride1, uint8_t** plane2,
                           int* stride2, uint8_t** plane3, int* stride3, int* outWidth,
                           int* outHeight, int* outReserved)
{
    if (!m_context || !VidruneFfmpeg().CodecReady())
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    // A drained decoder answers every packet with end of stream.
    if (m_draining)
        EndDrain();
    m_width = width;
    m_height = height;
    int result = VIDRUNE_OK;
    if (!SendAndReceive(payload, length, &result))
        return result;
    if (!HandOutReceived(plane1, stride1, plane2, stride2, plane3, stride3, outWidth, outHeight,
                         outReserved))
        return VIDRUNE_ERR_DECODE_REJECTED;
    return VIDRUNE_OK;
}

int CFFmpegDecoder::Drain(uint8_t** plane1, int* stride1, uint8_t** plane2, int* stride2,
                          uint8_t** plane3, int* stride3, int* outWidth, int* outHeight,
                          int* outReserved)
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!m_context || !ff.CodecReady())
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    if (!m_draining) {
        // An empty packet is FFmpeg's end of stream: every picture held back
        // comes out, each with its own packet's times.
        ff.avcodec_send_packet(m_context, nullptr);
        m_draining = true;
    }
    // A picture that cannot be converted is passed over: the caller lets
    // its frame go with the others that never got one.
    while (ff.avcodec_receive_frame(m_context, m_frame) >= 0) {
        if (HandOutReceived(plane1, stride1, plane2, stride2, plane3, stride3, outWidth,
                            outHeight, outReserved))
            return VIDRUNE_OK;
    }
    // AVERROR_EOF, or a decoder that failed: either way nothing more comes.
    EndDrain();
    return VIDRUNE_ERR_NO_PICTURE_YET;
}

void CFFmpegDecoder::GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime)
{
    if (presentationTime)
        *presentationTime = m_lastPresentationTime;
    if (decodeTime)
        *decodeTime = m_lastDecodeTime;
}

/*
 * Decodes video on the GPU and converts each fetched picture for the caller. Open must come first:
 * it checks the size and makes the output frame that the conversion fills. The session is made
 * later, by the first Decode, because its creation takes that call's payload, and the scaler by
 * the first conversion. Decode lets PushAndFetch push the frame, fetch a picture and convert it,
 * then hands out the planes of the output frame. That one frame is reused, so the next converted
 * picture overwrites the last.
 */
#include "media/engine/CNvidiaCudaDec.h"

#include "media/engine/FfmpegBinding.h"
#include "media/engine/VideoCodecTable.h"
#include "media/engine/VidruneTypes.h"
#include "platform/core/CAutoLock.h"

namespace {

constexpr int kPointSampling = 16;  // SWS_POINT

// Holds Gpuvid's session lock for a scope, so that every return releases it.
class CSessionLock {
public:
    CSessionLock(const GpuvidBinding& gpu, NvidiaDecSession session)
        : m_gpu(gpu), m_session(session)
    {
        // With a null session or without this entry in the table, the guard does nothing;
        // PushAndFetch relies on that, as it makes the guard before it tests the session.
        if (m_session && m_gpu.NVIDIA_DEC_Lock)
            m_gpu.NVIDIA_DEC_Lock(m_session);
    }
    ~CSessionLock()
    {
        if (m_session && m_gpu.NVIDIA_DEC_UnLock)
            m_gpu.NVIDIA_DEC_UnLock(m_session);
    }
    // A copy would release the session lock a second time.
    CSessionLock(const CSessionLock&) = delete;
    CSessionLock& operator=(const CSessionLock&) = delete;

private:
    const GpuvidBinding& m_gpu;
    NvidiaDecSession m_session;
};

}  // namespace

CNvidiaCudaDec::CNvidiaCudaDec(uint32_t codecFlag) : m_codecFlag(codecFlag) {}

// Close has to run here, since the base destructor can no longer reach this class's members.
CNvidiaCudaDec::~CNvidiaCudaDec() { Close(); }

int CNvidiaCudaDec::Open(int width, int height, int formatCode)
{
    // The limit holds for each side: 3840 by 2160 passes with any flag, 7680 by 4320 only with
    // flag 1024. A refused size leaves the earlier state untouched.
    const int limit = m_codecFlag == 1024 ? 8192 : 4096;
    if (width > limit || height > limit)
        return VIDRUNE_ERR_HW_CANNOT_CREATE;
    const FfmpegBinding& ff = VidruneFfmpeg();
    // The NV12 conversion needs the scaler; without it the path is as absent.
    if (!ff.ScalerReady())
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    CAutoLock lock(m_lock);
    m_width = width;
    m_height = height;
    m_formatCode = formatCode;
    // Open may be called again: the old frame and scaler go first, and both calls accept null.
    ff.av_frame_free(&m_output);
    ff.sws_freeContext(m_scaler);  // made for the old size
    m_scaler = nullptr;
    m_output = ff.av_frame_alloc();
    if (!m_output)
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    m_output->format = AV_PIX_FMT_YUV420P;
    m_output->width = width;
    m_output->height = height;
    // FFmpeg's own row alignment: its NV12 deinterleaver faults on rows of
    // odd lengths (alignment 1); the plane copy follows the strides anyway.
    if (ff.av_frame_get_buffer(m_output, 0) < 0) {
        // This also sets m_output to null, which makes ConvertNv12 refuse until an Open succeeds.
        ff.av_frame_free(&m_output);
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    }
    return VIDRUNE_OK;
}

void CNvidiaCudaDec::Close()
{
    CAutoLock lock(m_lock);
    const GpuvidBinding& gpu = VidruneGpuvid();
    if (m_session && gpu.NVIDIA_DEC_Release)
        gpu.NVIDIA_DEC_Release(m_session);
    // The pointers are cleared here and below, so a second Close, such as the destructor's,
    // releases nothing twice.
    m_session = nullptr;
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (ff.ScalerReady()) {
        if (m_scaler)
            ff.sws_freeContext(m_scaler);
        if (m_output)
            ff.av_frame_free(&m_output);
    }
    m_scaler = nullptr;
    m_output = nullptr;
}

bool CNvidiaCudaDec::ConvertNv12(uint8_t* planes[2], int pitches[2])
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!m_output || !ff.ScalerReady())
        return false;
    if (!m_scaler) {
        // Made once and kept until Open or Close drops it. Both sizes are the same; only the
        // chroma layout changes.
        m_scaler = ff.sws_getContext(m_width, m_height, AV_PIX_FMT_NV12, m_width, m_height,
                                     AV_PIX_FMT_YUV420P, kPointSampling, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
    }
    // The first plane holds brightness, the second the interleaved colour pairs. The scaler takes
    // arrays of four, so the unused places are null.
    const uint8_t* const source[4] = {planes[0], planes[1], nullptr, nullptr};
    const int sourcePitches[4] = {pitches[0], pitches[1], 0, 0};
    ff.sws_scale(m_scaler, source, sourcePitches, 0, m_height, m_output->data,
                 m_output->linesize);
    return true;
}

int CNvidiaCudaDec::PushAndFetch(const GpuvidBinding& gpu, const uint8_t* payload, int length,
                                 int width, int height, int frameKind)
{
    CSessionLock sessionLock(gpu, m_session);
    if (!m_session)
        return -1;
    if (!gpu.NVIDIA_DEC_PushVideo)
        return VIDRUNE_ERR_DECODE_REJECTED;
    // A non-zero result is passed on as it is, so Decode can return Gpuvid's own codes as well as
    // the VIDRUNE ones.
    if (const int pushed = gpu.NVIDIA_DEC_PushVideo(m_session, payload, length, frameKind))
        return pushed;
    // The output frame is made for the opened size; a call of another size
    // re-makes this decoder in CYMediaDecoder before it reaches here.
    if (width != m_width || height != m_height)
        return VIDRUNE_ERR_BAD_SIZE;
    // Starting from null lets the test below notice a plane that was not filled in.
    uint8_t* planes[2] = {nullptr, nullptr};
    int pitches[2] = {0, 0};
    uint32_t fourcc = 0;
    if (!gpu.NVIDIA_DEC_GetVideo ||
        gpu.NVIDIA_DEC_GetVideo(m_session, planes, pitches, &fourcc, width, height) != 0)
        return VIDRUNE_ERR_NO_PICTURE_YET;
    // The conversion reads Gpuvid's planes while the session lock is still held, so they must not
    // be used after this method returns.
    if (!planes[0] || !planes[1] || !ConvertNv12(planes, pitches))
        return VIDRUNE_ERR_DECODE_REJECTED;
    return VIDRUNE_OK;
}

int CNvidiaCudaDec::Decode(const uint8_t* payload, int length, int width, int height,
                           int frameKind, uint8_t** plane1, int* stride1, uint8_t** plane2,
                           int* stride2, uint8_t** plane3, int* stride3, int* outWidth,
                           int* outHeight, int* outReserved)
{
    const GpuvidBinding& gpu = VidruneGpuvid();
    CAutoLock lock(m_lock);
    // While there is no session, each call tries again to create one; if that fails, PushAndFetch
    // returns -1.
    if (!m_session && gpu.NVIDIA_DEC_Create) {
        const VideoCodecEntry* entry = FindVideoCodec(m_codecFlag);
        // A flag missing from the codec table is passed as fourcc 0. The payload given here is
        // pushed again below as the first frame.
        m_session = gpu.NVIDIA_DEC_Create(entry ? entry->fourcc : 0, width, height,
                                          MakeFourcc('R', 'G', 'B', 'A'), payload, length);
    }
    const int result = PushAndFetch(gpu, payload, length, width, height, frameKind);
    if (result != VIDRUNE_OK)
        return result;
    // m_output cannot be null here: PushAndFetch succeeds only after ConvertNv12 has checked it.
    HandOutPlanes(m_output->data, m_output->linesize, m_output->width, m_output->height, plane1,
                  stride1, plane2, stride2, plane3, stride3, outWidth, outHeight, outReserved);
    return VIDRUNE_OK;
}

void CNvidiaCudaDec::GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime)
{
    if (presentationTime)
        *presentationTime = 0;
    if (decodeTime)
        *decodeTime = 0;
}

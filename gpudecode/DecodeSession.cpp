/*
 * Turns pushed compressed packets into NV12 pictures in page-locked host memory. PushVideo feeds
 * the driver's parser, which calls back before the push returns: the sequence callback stores the
 * format and makes a decoder, the decode callback submits pictures, and the display callback maps
 * a finished frame and copies it to the session's buffer, whose planes GetVideo hands out. A new
 * size asked of GetVideo travels the other way, through the atomic target size, and the next
 * decoded picture re-makes the decoder for it. A session needs its pool context before its parser,
 * and gives the context back only after its GPU objects are gone.
 */
#include "gpudecode/DecodeSession.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "gpudecode/CCudaContextPool.h"
#include "gpudecode/CCudaContextScope.h"
#include "gpudecode/CDecoderLockScope.h"
#include "gpudecode/Gpuvid.h"
#include "gpudecode/GpuvidCodec.h"
#include "gpudecode/GpuvidLog.h"
#include "platform/core/CAutoLock.h"

namespace {

// Below full HD a session costs more per pixel than its area alone says.
constexpr int64_t kFullHdArea = 2073600;
// A skipped picture; the parser takes any positive result as success.
constexpr int kPictureSkipped = 400;

}  // namespace

// Makes nothing on a GPU. The product is widened to 64 bits before it is compared: 1280x720 is
// 921600 and gets the factor 1.7, while 1920x1080 is exactly 2073600 and gets 1.0.
DecodeSession::DecodeSession(const CNvDriver& driver, int codec, int width, int height,
                             void* d3dDevice)
    : m_driver(driver),
      m_width(width),
      m_height(height),
      m_loadFactor(int64_t(width) * height < kFullHdArea ? 1.7f : 1.0f),
      m_d3dDevice(d3dDevice),
      m_codec(codec),
      m_outputFourcc(kFourccNV12),
      m_targetWidth(width),
      m_targetHeight(height)
{
}

int DecodeSession::Load() const
{
    // A 1280x720 session weighs 921600 * 1.7 = 1566720. float(INT_MAX) rounds up to 2147483648, so
    // the >= test leaves only values that fit an int; converting a larger float would be
    // undefined.
    const float load = float(int64_t(m_width) * m_height) * m_loadFactor;
    return load >= float(INT_MAX) ? INT_MAX : int(load);
}

DecodeSession* DecodeSession::Create(uint32_t fourcc, int width, int height, void* d3dDevice,
                                     unsigned char* flag)
{
    const CNvDriver* driver = CNvDriver::Get();
    // A non-positive size would weigh nothing (or less than nothing) against
    // the GPU budget.
    if (!driver || width < 1 || height < 1)
        return nullptr;
    const int codec = CodecFromFourcc(fourcc);
    CCudaContextPool& pool = CCudaContextPool::Instance();
    DecodeSession* session;
    {
        // The global lock is last in the lock order, so it must be dropped before Release, which
        // takes the session lock, can run below.
        CAutoLock lock(pool.GlobalLock());
        session = new DecodeSession(*driver, codec, width, height, d3dDevice);
    }
    int attached = 0;
    if (pool.GetCreatableCount(codec, width, height, &attached) == 0) {
        Release(session);
        return nullptr;
    }
    // The context has to be stored before CreateParser runs, because the parser is made under that
    // context's decoder lock.
    session->m_context = pool.AcquireCudaContext(session);
    if (!session->m_context || session->CreateParser(flag) != CUDA_SUCCESS) {
        Release(session);
        return nullptr;
    }
    return session;
}

// Accepts null. The GPU objects go first, since destroying them needs the context and its decoder
// lock. The inner block ends before the delete because the session lock is a member and must not
// be held when it is destroyed.
void DecodeSession::Release(DecodeSession* session)
{
    if (!session)
        return;
    session->DestroySession();
    {
        CAutoLock lock(session->m_sessionLock);
        CCudaContextPool::Instance().ReleaseCudaContext(session);
    }
    delete session;
}

int DecodeSession::CreateParser(unsigned char* flag)
{
    // Called before the decoder lock is taken below, because it enters the session lock, which
    // comes first in the order.
    DestroySession();
    m_targetWidth = m_width;
    m_targetHeight = m_height;
    m_outputFourcc = kFourccNV12;
    if (flag)
        *flag = 0;

    CUVIDPARSERPARAMS params{};
    params.CodecType = cudaVideoCodec(m_codec);
    // Must agree with ulNumDecodeSurfaces in CreateCuvidDecoder: the parser numbers its pictures
    // within this count, and the decoder uses those numbers as surface indices.
    params.ulMaxNumDecodeSurfaces = 4;
    params.ulClockRate = 0;
    params.ulErrorThreshold = 0;
    // The parser may hold back up to two pictures before display, which is why PushVideo flushes
    // after the first key frame.
    params.ulMaxDisplayDelay = 2;
    // The parser keeps this raw pointer and passes it to each callback, so it must be destroyed
    // before the session is.
    params.pUserData = this;
    params.pfnSequenceCallback = &DecodeSession::SequenceCallback;
    params.pfnDecodePicture = &DecodeSession::DecodePictureCallback;
    params.pfnDisplayPicture = &DecodeSession::DisplayPictureCallback;

    CDecoderLockScope decoderLock(m_driver, m_context->decoderLock);
    const CUresult result = m_driver.cuvidCreateVideoParser(&m_parser, &params);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuvidCreateVideoParser failed (%d)\n", result);
        m_parser = nullptr;
    }
    return result;
}

// The session lock is taken before the decoder lock, the order of a push made
// under NVIDIA_DEC_Lock, so a release on one thread and a locked push on
// another cannot wait for each other.
void DecodeSession::DestroySession()
{
    if (!m_context) {
        // Without a context nothing was made on a GPU.
        m_format.reset();
        m_formatKnown = false;
        return;
    }
    CAutoLock sessionLock(m_sessionLock);
    CDecoderLockScope decoderLock(m_driver, m_context->decoderLock);
    CCudaContextScope current(m_driver, m_context->context);
    if (m_parser) {
        // End of stream can still push waiting pictures through the callbacks, so the decoder and
        // the buffer must exist until the parser is gone. The session lock is recursive, so the
        // display callback can enter it on this thread.
        ParsePacket(CUVID_PKT_ENDOFSTREAM, nullptr, 0);
        m_driver.cuvidDestroyVideoParser(m_parser);
        m_parser = nullptr;
    }
    FreeOutputBuffer();
    if (m_decoder) {
        m_driver.cuvidDestroyDecoder(m_decoder);
        m_decoder = nullptr;
    }
    m_format.reset();
    m_formatKnown = false;
}

// The kind selects the matching free call, and kind 0 frees nothing, so a repeated call does no
// harm. The size returns to 0 so that the next CopyPicture allocates again.
void DecodeSession::FreeOutputBuffer()
{
    if (m_bufferKind == 1)
        m_driver.cuMemFreeHost(m_outputBuffer);
    else if (m_bufferKind == 2)
        m_driver.cuMemFree(CUdeviceptr(reinterpret_cast<uintptr_t>(m_outputBuffer)));
    m_outputBuffer = nullptr;
    m_bufferKind = 0;
    m_bufferSize = 0;
}

// The parser's callbacks run before this returns. No timestamp flag is set, so the timestamp of 0
// carries no meaning. An end of stream is sent with null data and size 0.
int DecodeSession::ParsePacket(unsigned long flags, const unsigned char* data, int size)
{
    CUVIDSOURCEDATAPACKET packet{};
    packet.flags = flags;
    packet.payload_size = tcu_ulong(size);
    packet.payload = data;
    packet.timestamp = 0;
    return m_driver.cuvidParseVideoData(m_parser, &packet);
}

// A failure of the first parse is returned to the caller; failures of the two parses in the
// key-frame branch are only logged, and the push still returns 0.
int DecodeSession::PushVideo(const unsigned char* data, int size, int flag)
{
    if (size < 0 || (!data && size > 0))
        return NVIDIA_DEC_BAD_HANDLE;
    if (!m_parser)
        return 0;
    // The callbacks create decoders, map frames and allocate memory, all of which need the GPU
    // context current on this thread.
    CCudaContextScope current(m_driver, m_context->context);
    if (!current.Entered())
        return current.Result();
    int result = ParsePacket(0, data, size);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuvidParseVideoData failed (%d)\n", result);
        return result;
    }
    // End of stream right after the first key frame flushes its picture out
    // at once; the frame is parsed again so the stream goes on from it.
    if (!m_firstKeyPushDone && flag == 1) {
        result = ParsePacket(CUVID_PKT_ENDOFSTREAM, nullptr, 0);
        if (result != CUDA_SUCCESS)
            GpuvidError("ERROR: cuvidParseVideoData failed (dummy) (%d)\n", result);
        result = ParsePacket(0, data, size);
        if (result != CUDA_SUCCESS)
            GpuvidError("ERROR: cuvidParseVideoData failed (%d)\n", result);
        // Set last on purpose: the parses above may make a decoder, and CreateCuvidDecoder clears
        // this flag.
        m_firstKeyPushDone = true;
    }
    return 0;
}

// The planes point into the session's own buffer and are not copies. The lock taken here ends on
// return, so a caller that reads them while another thread pushes must hold the session lock from
// before this call until it has finished reading.
int DecodeSession::GetVideo(unsigned char** planes, int* pitches, uint32_t* outputFourcc, int width,
                            int height)
{
    if (!planes || !pitches || width < 1 || height < 1)
        return NVIDIA_DEC_BAD_HANDLE;
    if (!m_firstKeyPushDone || !m_formatKnown || !m_pictureCopied)
        return NVIDIA_DEC_NO_PICTURE;
    CAutoLock lock(m_sessionLock);
    // Asking a 1920x1080 session for 640x360 stores the new size and returns 600. Re-making the
    // decoder also clears m_firstKeyPushDone, so pictures come again only after a push with flag
    // 1.
    if (width != m_targetWidth || height != m_targetHeight) {
        // The next decoded picture re-makes the decoder at this size; the
        // picture held now has the old one.
        m_targetWidth = width;
        m_targetHeight = height;
        m_pictureCopied = false;
        return NVIDIA_DEC_NO_PICTURE;
    }
    if (m_bufferKind != 1)
        return NVIDIA_DEC_NO_PICTURE;
    if (outputFourcc)
        *outputFourcc = m_outputFourcc;
    if (m_outputFourcc != kFourccNV12)
        return NVIDIA_DEC_BAD_HANDLE;
    // Luma comes first and the interleaved chroma follows with the same pitch. With pitch 2048 and
    // 1080 rows, chroma starts at byte 2048 * 1080 = 2211840.
    planes[0] = m_outputBuffer;
    planes[1] = m_outputBuffer + size_t(m_pictureHeight) * size_t(m_outputPitch);
    pitches[0] = pitches[1] = m_outputPitch;
    return 0;
}

// Static because the driver takes plain function pointers; user is the pUserData set in
// CreateParser. Returning 0 reports failure, and 1 means success with the parser's surface count
// unchanged.
int CUDAAPI DecodeSession::SequenceCallback(void* user, CUVIDEOFORMAT* format)
{
    return format ? static_cast<DecodeSession*>(user)->OnSequence(*format) : 0;
}

int CUDAAPI DecodeSession::DecodePictureCallback(void* user, CUVIDPICPARAMS* picture)
{
    return picture ? static_cast<DecodeSession*>(user)->OnDecodePicture(picture) : 0;
}

// Unlike in the other two callbacks, null is no failure here: the parser interface uses it to
// signal the end of a stream.
int CUDAAPI DecodeSession::DisplayPictureCallback(void* user, CUVIDPARSERDISPINFO* display)
{
    return display ? static_cast<DecodeSession*>(user)->OnDisplayPicture(*display) : 1;
}

int DecodeSession::OnSequence(const CUVIDEOFORMAT& format)
{
    // The format is copied because OnDecodePicture may need it later to make a decoder, after this
    // callback has returned.
    if (!m_format)
        m_format = std::make_unique<CUVIDEOFORMAT>();
    *m_format = format;
    m_formatKnown = true;
    // A repeated sequence header with the same codec, chroma format and coded size keeps the
    // decoder, so the stream runs on without waiting for another key push. A changed target size
    // is left to OnDecodePicture.
    if (m_decoder && format.codec == m_decoderParams.CodecType &&
        format.chroma_format == m_decoderParams.ChromaFormat &&
        format.coded_width == m_decoderParams.ulWidth &&
        format.coded_height == m_decoderParams.ulHeight)
        return 1;
    const int result = CreateCuvidDecoder(format, m_targetWidth, m_targetHeight);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: CreateDecoder failed (%d)\n", result);
        return 0;
    }
    return 1;
}

int DecodeSession::CreateCuvidDecoder(const CUVIDEOFORMAT& format, int targetWidth,
                                      int targetHeight)
{
    CDecoderLockScope decoderLock(m_driver, m_context->decoderLock);
    if (m_decoder) {
        m_driver.cuvidDestroyDecoder(m_decoder);
        m_decoder = nullptr;
    }
    // Hides the old decoder's picture from GetVideo until a key push has gone through the new one.
    m_firstKeyPushDone = false;
    m_pictureCopied = false;

    CUVIDDECODECREATEINFO params{};
    params.ulWidth = format.coded_width;
    params.ulHeight = format.coded_height;
    params.ulNumDecodeSurfaces = 4;
    params.CodecType = format.codec;
    params.ChromaFormat = format.chroma_format;
    params.ulCreationFlags = cudaVideoCreate_PreferCUVID;
    params.OutputFormat = cudaVideoSurfaceFormat_NV12;
    params.DeinterlaceMode = cudaVideoDeinterlaceMode_Weave;
    params.ulTargetWidth = tcu_ulong(targetWidth);
    params.ulTargetHeight = tcu_ulong(targetHeight);
    params.ulNumOutputSurfaces = 2;
    params.vidLock = m_context->decoderLock;
    if (tcu_ulong(targetWidth) != format.coded_width ||
        tcu_ulong(targetHeight) != format.coded_height) {
        // The display area is a part of the coded picture: a target larger
        // than the stream is reached by scaling, never by a larger area.
        params.display_area.left = 0;
        params.display_area.top = 0;
        // The area's fields are shorts, hence the SHRT_MAX limit. For a stream coded as 1920x1088
        // with a 1920x1080 target, the area becomes 1920x1080 and leaves out the last 8 rows.
        params.display_area.right =
            short(std::min<unsigned>({unsigned(targetWidth), format.coded_width, SHRT_MAX}));
        params.display_area.bottom =
            short(std::min<unsigned>({unsigned(targetHeight), format.coded_height, SHRT_MAX}));
    }
    const CUresult result = m_driver.cuvidCreateDecoder(&m_decoder, &params);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuvidCreateDecoder failed (%d)\n", result);
        m_decoder = nullptr;
        return result;
    }
    // Stored only on success. OnSequence and OnDecodePicture compare against these values, and
    // CopyPicture takes the picture size from them.
    m_decoderParams = params;
    return CUDA_SUCCESS;
}

int DecodeSession::OnDecodePicture(CUVIDPICPARAMS* picture)
{
    // A picture that arrives before any sequence header is passed over with a positive result, so
    // that parsing goes on.
    if (!m_formatKnown)
        return kPictureSkipped;
    // A decoder is made whenever one is missing (its making may have failed
    // at the sequence header) or the wanted size changed.
    if (!m_decoder || tcu_ulong(m_targetWidth.load()) != m_decoderParams.ulTargetWidth ||
        tcu_ulong(m_targetHeight.load()) != m_decoderParams.ulTargetHeight) {
        const int result = CreateCuvidDecoder(*m_format, m_targetWidth, m_targetHeight);
        if (result != CUDA_SUCCESS) {
            GpuvidError("ERROR: CreateCuvidDecoder failed in GetVideo (%d)\n", result);
            return 0;
        }
    }
    const CUresult result = m_driver.cuvidDecodePicture(m_decoder, picture);
    if (result != CUDA_SUCCESS) {
        GpuvidError("ERROR: cuvidDecodePicture failed (%d)\n", result);
        return 0;
    }
    return 1;
}

int DecodeSession::OnDisplayPicture(const CUVIDPARSERDISPINFO& display)
{
    if (!m_decoder)
        return 0;
    CUVIDPROCPARAMS processing{};
    processing.progressive_frame = display.progressive_frame;
    processing.top_field_first = display.top_field_first;
    MappedFramePtr frame = 0;
    unsigned int pitch = 0;
    // The pitch is the driver's choice and may exceed the width, so later sizes are computed from
    // it.
    if (m_driver.cuvidMapVideoFrame(m_decoder, display.picture_index, &frame, &pitch,
                                    &processing) != CUDA_SUCCESS)
        return 0;

    bool ok = true;
    // Only tried: a fetching thread that holds the lock keeps its picture,
    // and this one is skipped. The pushing thread may hold it already.
    if (m_sessionLock.Native().try_lock()) {
        ok = CopyPicture(frame, pitch);
        m_sessionLock.Unlock();
    }
    // The copy is asynchronous, so the frame must stay mapped until the stream has drained. The
    // stream is shared by the GPU's sessions, so this also waits for their copies. Any result
    // other than "not ready", errors included, ends the loop.
    while (m_driver.cuStreamQuery(m_context->stream) == CUDA_ERROR_NOT_READY)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_driver.cuvidUnmapVideoFrame(m_decoder, frame);
    return ok ? 1 : 0;
}

// Under the session lock. The buffer's kind, size, pitch and the copied flag
// change only when the allocation and the copy succeeded.
bool DecodeSession::CopyPicture(MappedFramePtr frame, unsigned int pitch)
{
    const size_t width = m_decoderParams.ulTargetWidth;
    const size_t height = m_decoderParams.ulTargetHeight;
    const bool nv12 = m_outputFourcc == kFourccNV12;
    // NV12 needs half as many chroma rows as luma rows: pitch 2048 at 1080 rows takes 2048 * (1080
    // + 540) = 3317760 bytes.
    const size_t required = nv12 ? size_t(pitch) * (height + height / 2) : height * width * 4;
    if (required != m_bufferSize) {
        m_pictureCopied = false;
        // Leaves the stored size at 0, so if the allocation fails, the next picture tries again.
        FreeOutputBuffer();
        void* buffer = nullptr;
        if (m_driver.cuMemAllocHost(&buffer, required) != CUDA_SUCCESS)
            return false;
        m_outputBuffer = static_cast<unsigned char*>(buffer);
        m_bufferKind = 1;
        m_bufferSize = required;
        m_outputPitch = nv12 ? int(pitch) : int(width * 4);
    }
    if (!nv12)
        return true;
    // Cleared before the copy because a failed one may leave the old picture partly overwritten.
    m_pictureCopied = false;
    if (m_driver.cuMemcpyDtoHAsync(m_outputBuffer, CUdeviceptr(frame), required,
                                   m_context->stream) != CUDA_SUCCESS)
        return false;
    // Set on each copy, since different shapes can need the same size: 1024 * (720 + 360) and 2048
    // * (360 + 180) are both 1105920, and then no new buffer is made.
    m_outputPitch = int(pitch);
    m_pictureHeight = int(height);
    m_pictureCopied = true;
    return true;
}

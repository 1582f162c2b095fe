/*
 * Turns one compressed packet into planes the caller owns. Decode checks its input, takes a use of
 * FFmpeg, lets NeedsRemake and Remake replace a decoder that no longer fits the request, and gives
 * the decoder's own planes to CopyPlanes. Drain takes the same way out but never makes a decoder.
 * Every removal goes through DestroyCurrent, and only an opened decoder is stored, so m_decoder is
 * either null or ready for use.
 */
#include "media/engine/CYMediaDecoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "media/engine/CFFmpegDecoder.h"
#include "media/engine/CFfmpegUse.h"
#include "media/engine/CNvidiaCudaDec.h"
#include "media/engine/GpuvidBinding.h"
#include "media/engine/VideoCodecTable.h"
#include "platform/core/CAutoLock.h"
#include "platform/core/DebugSink.h"

CYMediaDecoder::CYMediaDecoder(void* callerValue, PortIndex index)
    : m_callerValue(callerValue), m_index(index)
{
}

CYMediaDecoder::~CYMediaDecoder()
{
    // The use comes before m_lock: an unbinding calls Release, which needs m_lock, so waiting for
    // the unbinding with m_lock held would block both sides.
    const CFfmpegUse use(CFfmpegUse::kWaitWhileChanging);
    CAutoLock lock(m_lock);
    DestroyCurrent();
}

// Takes no CFfmpegUse, because it runs inside the unbinding that a waiting use would wait for.
void CYMediaDecoder::Release()
{
    CAutoLock lock(m_lock);
    DestroyCurrent();
}

void CYMediaDecoder::DestroyCurrent()
{
    if (!m_decoder)
        return;
    m_decoder->Close();
    delete m_decoder;
    // The null makes a repeated call do nothing and makes NeedsRemake answer true at the next
    // Decode.
    m_decoder = nullptr;
}

int CYMediaDecoder::CreatableCount(uint32_t codecFlag)
{
    const GpuvidBinding& gpu = VidruneGpuvid();
    // The 0 fails the test for at least 1 in Remake, which then chooses software.
    if (!gpu.NVIDIA_DEC_GetCreatableDecoderCount)
        return 0;
    const VideoCodecEntry* entry = FindVideoCodec(codecFlag);
    int count = 0;
    return gpu.NVIDIA_DEC_GetCreatableDecoderCount(entry ? entry->fourcc : 0, &count);
}

// Compares the hardware wish, not what came of it: a stream that asked for hardware but got
// software keeps that decoder instead of being remade at each packet. For the same reason, taking
// back forceSoftware alone does not bring hardware back.
bool CYMediaDecoder::NeedsRemake(uint32_t codecFlag, int width, int height, int hardwareWanted,
                                 int forceSoftware) const
{
    if (!m_decoder || codecFlag != m_codecFlag || hardwareWanted != m_hardwareWanted)
        return true;
    if (m_decoder->Width() != width || m_decoder->Height() != height ||
        m_decoder->FormatCode() != kFormatPlanarYuv)
        return true;
    // Forcing software matters only while a hardware decoder is in place.
    return forceSoftware != 0 && !dynamic_cast<CFFmpegDecoder*>(m_decoder);
}

void CYMediaDecoder::Remake(uint32_t codecFlag, int width, int height, int hardwareWanted,
                            int forceSoftware)
{
    // From here on a failure leaves m_decoder null, so Decode reports VIDRUNE_ERR_NO_VIDEO_DECODER
    // and its next call tries again.
    DestroyCurrent();
    m_codecFlag = codecFlag;
    const VideoCodecEntry* entry = FindVideoCodec(codecFlag);
    if (!entry)
        return;
    std::unique_ptr<CVideoDecoder> made;
    if (entry->hardwarePossible && hardwareWanted == 1 && forceSoftware == 0 &&
        CreatableCount(codecFlag) >= 1)
        made = std::make_unique<CNvidiaCudaDec>(codecFlag);
    else
        made = std::make_unique<CFFmpegDecoder>(entry->softwareFlag);
    if (made->Open(width, height, kFormatPlanarYuv) != 0) {
        made->Close();
        return;
    }
    m_decoder = made.release();
}

int CYMediaDecoder::Decode(const uint8_t* payload, int length, int width, int height,
                           int frameKind, uint32_t codecFlag, const DecodedPlanesOut& out,
                           uint32_t presentationTime, uint32_t decodeTime, int hardwareWanted,
                           int forceSoftware)
{
    if (!payload || length < 1)
        return VIDRUNE_ERR_NO_PICTURE_DATA;
    if (width < 1 || height < 1)
        return VIDRUNE_ERR_BAD_SIZE;
    // Lives until the return, so it also covers CopyPlanes, which reads memory that belongs to the
    // decoder and that Release would free.
    const CFfmpegUse use;
    if (!use.Held())
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    if (NeedsRemake(codecFlag, width, height, hardwareWanted, forceSoftware))
        Remake(codecFlag, width, height, hardwareWanted, forceSoftware);
    // Stored only after NeedsRemake has compared it with the previous wish; stored earlier, it
    // would hide a change.
    m_hardwareWanted = hardwareWanted;
    if (!m_decoder)
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    // Two zeros count as no times given and leave the decoder's earlier pair in place.
    if (presentationTime != 0 || decodeTime != 0)
        m_decoder->SetTimestamps(presentationTime, decodeTime);

    uint8_t *y = nullptr, *v = nullptr, *u = nullptr;
    int strideY = 0, strideV = 0, strideU = 0, outWidth = 0, outHeight = 0, reserved = 0;
    const int result = m_decoder->Decode(payload, length, width, height, frameKind, &y, &strideY,
                                         &v, &strideV, &u, &strideU, &outWidth, &outHeight,
                                         &reserved);
    // On failure nothing is written to out; CopyPlanes likewise fills it only once nothing can
    // fail any more.
    if (result != 0) {
        std::snprintf(m_errorText, sizeof m_errorText, "[Vidrune3] Video Decode Error! - Video %d\n",
                      result);
        OutputDebugStringA(m_errorText);
        return result;
    }
    m_lastWidth = width;
    m_lastHeight = height;
    m_lastFormat = kFormatPlanarYuv;
    return CopyPlanes(y, strideY, v, strideV, u, strideU, outWidth, outHeight, out);
}

int CYMediaDecoder::Drain(const DecodedPlanesOut& out)
{
    // Drains call FFmpeg as decodes do, and Release may replace the decoder
    // while no use is held.
    const CFfmpegUse use;
    if (!use.Held())
        return VIDRUNE_ERR_NO_VIDEO_DECODER;
    // No decoder yet: nothing was fed, nothing is held.
    if (!m_decoder)
        return VIDRUNE_ERR_NO_PICTURE_YET;
    uint8_t *y = nullptr, *v = nullptr, *u = nullptr;
    int strideY = 0, strideV = 0, strideU = 0, outWidth = 0, outHeight = 0, reserved = 0;
    const int result = m_decoder->Drain(&y, &strideY, &v, &strideV, &u, &strideU, &outWidth,
                                        &outHeight, &reserved);
    // Unlike in Decode nothing is logged, since running out of held pictures is how a drain
    // normally ends.
    if (result != VIDRUNE_OK)
        return result;
    return CopyPlanes(y, strideY, v, strideV, u, strideU, outWidth, outHeight, out);
}

// Chroma planes of 4:2:0 have (height + 1) / 2 rows: an odd last luma row has
// chroma of its own.
int CYMediaDecoder::CopyPlanes(uint8_t* y, int strideY, uint8_t* v, int strideV, uint8_t* u,
                               int strideU, int width, int height, const DecodedPlanesOut& out)
{
    // Strides below 1 are refused because a negative one would become a huge size in the
    // conversions to size_t below.
    if (!y || !v || !u || strideY < 1 || strideV < 1 || strideU < 1 || height < 1)
        return VIDRUNE_ERR_DECODE_REJECTED;
    // Whole strides are copied, row padding included, so the caller must step by the returned
    // strides and not by the width. With height 481 and strides 704 and 352, Y takes 338624 bytes
    // and each chroma plane 241 rows, or 84832 bytes.
    const size_t sizeY = size_t(strideY) * size_t(height);
    const size_t chromaRows = size_t(height + 1) / 2;
    const size_t sizeV = size_t(strideV) * chromaRows;
    const size_t sizeU = size_t(strideU) * chromaRows;
    std::unique_ptr<uint8_t[]> copyY(new (std::nothrow) uint8_t[sizeY]);
    std::unique_ptr<uint8_t[]> copyV(new (std::nothrow) uint8_t[sizeV]);
    std::unique_ptr<uint8_t[]> copyU(new (std::nothrow) uint8_t[sizeU]);
    // The smart pointers free whichever buffers were made if another is missing; ownership passes
    // to the caller only after all three copies.
    if (!copyY || !copyV || !copyU)
        return VIDRUNE_ERR_NO_PICTURE_BUFFER;
    std::memcpy(copyY.get(), y, sizeY);
    std::memcpy(copyV.get(), v, sizeV);
    std::memcpy(copyU.get(), u, sizeU);
    *out.pY = copyY.release();
    *out.strideY = strideY;
    *out.pV = copyV.release();
    *out.strideV = strideV;
    *out.pU = copyU.release();
    *out.strideU = strideU;
    *out.width = width;
    *out.height = height;
    *out.reserved = 0;
    return VIDRUNE_OK;
}

void CYMediaDecoder::GetTimestamps(uint32_t* presentationTime, uint32_t* decodeTime)
{
    // Release may replace the decoder only while no use is held.
    const CFfmpegUse use;
    // Otherwise both outputs keep what the caller put in them, so they need a value beforehand.
    if (use.Held() && m_decoder)
        m_decoder->GetTimestamps(presentationTime, decodeTime);
}

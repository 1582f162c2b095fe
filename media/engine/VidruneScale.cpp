// The facade's RGB24 picture scaler over the bound scaler (the snapshot's
// resize). Stateless. In a file of its own, apart from the YUV converters, so
// that a test engine replacing those does not meet this one twice.
#include "media/engine/CFfmpegUse.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"
#include "platform/core/DebugSink.h"

namespace {

// The converters in VidruneConvert.cpp use point sampling instead, so the two paths give different
// pixels for the same resize.
constexpr int kSincFilter = 256;  // SWS_SINC
constexpr size_t kLogLine = 256;

}  // namespace

int Vidrune_scale_image_RGB24(const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* dest, int destWidth, int destHeight)
{
    // Declared first and so destroyed last: the hold lasts over every scaler call below, including
    // the freeing of the context.
    const CFfmpegUse use;
    const FfmpegBinding& ff = VidruneFfmpeg();
    // Has to come before the first call through ff, whose scaler functions are used without
    // further tests.
    if (!use.Held() || !ff.ScalerReady())
        return -1;
    OutputDebugStringA("Vidrune_scale_image_RGB24 start\r\n");
    if (!source || !dest) {
        OutputDebugStringA("Src or dst is NULL.\r\n");
        return -1;
    }
    platform::DebugPrintf(kLogLine, "Vidrune_scale_image_RGB24 srcW=%d, srcH=%d, dstW=%d, dstH=%d\r\n",
                          sourceWidth, sourceHeight, destWidth, destHeight);
    SwsContext* ctx = ff.sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_RGB24, destWidth,
                                        destHeight, AV_PIX_FMT_RGB24, kSincFilter, nullptr,
                                        nullptr, nullptr);
    // Sizes the scaler refuses end here too, since only the pointers are tested above.
    if (!ctx) {
        OutputDebugStringA("Vidrune_scale_image_RGB24 sws_ctx is NULL.\r\n");
        return -1;
    }
    // RGB24 is packed into a single plane, so only entry 0 is filled and the initialiser leaves
    // the others null.
    const uint8_t* sourcePlanes[8] = {source};
    // Rows are taken as tightly packed, three bytes a pixel with no padding: a width of 101 gives
    // 303 bytes, not 304. The destination rows follow the same layout.
    int sourceStrides[8] = {sourceWidth * 3};
    uint8_t* destPlanes[8] = {dest};
    int destStrides[8] = {destWidth * 3};
    const int rows =
        ff.sws_scale(ctx, sourcePlanes, sourceStrides, 0, sourceHeight, destPlanes, destStrides);
    // The whole picture goes in as one slice from row 0, so success means that exactly destHeight
    // rows came out. A negative or shorter count takes the failure path, which frees the context
    // as well.
    if (rows == destHeight) {
        platform::DebugPrintf(kLogLine, "Vidrune_scale_image_RGB24 SWS_SCALE RETURN=%d, destH=%d\r\n",
                              rows, destHeight);
        ff.sws_freeContext(ctx);
        OutputDebugStringA("Vidrune_scale_image_RGB24 end\r\n");
        return 0;
    }
    platform::DebugPrintf(kLogLine, "Vidrune_scale_image_RGB24 SWS_SCALE FAIL RETURN=%d, destH%d\r\n",
                          rows, destHeight);
    ff.sws_freeContext(ctx);
    OutputDebugStringA("Vidrune_scale_image_RGB24 KAVUTIL_scale_image_RGB24 end\r\n");
    return -1;
}

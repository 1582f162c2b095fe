// The facade's two picture converters over the bound scaler. Stateless.
#include <cstring>
#include <memory>
#include <new>

#include "media/engine/CFfmpegUse.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"
#include "platform/core/DebugSink.h"

namespace {

constexpr int kPointSampling = 16;  // SWS_POINT

struct SourcePicture {
    const uint8_t* data[4];
    int linesize[4];
};

// The planes in the scaler's order Y, U, V.
SourcePicture FromYuvPlanes(const YuvPlanes& p)
{
    return {{p.pY, p.pU, p.pV, nullptr}, {p.strideY, p.strideU, p.strideV, 0}};
}

// Moves each plane's start `left` pixels to the right, the chroma planes by
// their subsampled share. False for formats whose planes cannot be offset so.
bool OffsetLeft(const FfmpegBinding& ff, SourcePicture& pic, int format, int left)
{
    const AVPixFmtDescriptor* desc = ff.av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)))
        return false;
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        const bool chroma = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
        const int shift = chroma ? desc->log2_chroma_w : 0;
        if (comp.plane > 3 || !pic.data[comp.plane])
            return false;
        // Components sharing a plane move it once; the first one decides.
        bool firstOnPlane = true;
        for (int e = 0; e < c; ++e)
            firstOnPlane = firstOnPlane && desc->comp[e].plane != comp.plane;
        if (firstOnPlane)
            pic.data[comp.plane] += (left >> shift) * comp.step;
    }
    return true;
}

// Rows of a plane of a picture `height` rows high.
int PlaneRows(const AVPixFmtDescriptor& desc, int plane, int height)
{
    const bool chroma = !(desc.flags & AV_PIX_FMT_FLAG_RGB) && (plane == 1 || plane == 2);
    return chroma ? -((-height) >> desc.log2_chroma_h) : height;
}

// swscale's SIMD output writes rows in whole blocks past the width (and skips
// the last columns of some widths when rows are not aligned), so it writes
// into aligned, padded rows here; only width x height of them reach the
// caller's buffer, which holds exactly that much.
constexpr int kRowAlign = 64;

int ScaleIntoPadded(const FfmpegBinding& ff, SwsContext* ctx, const SourcePicture& source,
                    int height, int destWidth, int destHeight, uint8_t* dest, int destFormat)
{
    const AVPixFmtDescriptor* desc = ff.av_pix_fmt_desc_get(AVPixelFormat(destFormat));
    uint8_t* tight[4] = {};
    int tightLinesize[4] = {};
    if (!desc || ff.av_image_fill_arrays(tight, tightLinesize, dest, AVPixelFormat(destFormat),
                                         destWidth, destHeight, 1) < 0)
        return -1;
    const int paddedWidth = (destWidth + 2 * kRowAlign - 1) / kRowAlign * kRowAlign;
    uint8_t* padded[4] = {};
    int paddedLinesize[4] = {};
    // The size alone first (no buffer yet), then the planes over the buffer.
    const int size = ff.av_image_fill_arrays(padded, paddedLinesize, nullptr,
                                             AVPixelFormat(destFormat), paddedWidth, destHeight,
                                             kRowAlign);
    if (size < 0)
        return -1;
    // Not zeroed: the scaler writes every row before it is copied.
    size_t room = size_t(size) + 2 * kRowAlign + size_t(paddedLinesize[0]);
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[room]);
    if (!scratch)
        return -1;
    void* base = scratch.get();
    if (!std::align(kRowAlign, size_t(size), base, room))
        return -1;
    ff.av_image_fill_arrays(padded, paddedLinesize, static_cast<uint8_t*>(base),
                            AVPixelFormat(destFormat), paddedWidth, destHeight, kRowAlign);
    ff.sws_scale(ctx, source.data, source.linesize, 0, height, padded, paddedLinesize);
    for (int plane = 0; plane < 4 && tight[plane]; ++plane) {
        const int rows = PlaneRows(*desc, plane, destHeight);
        for (int row = 0; row < rows; ++row)
            std::memcpy(tight[plane] + size_t(row) * size_t(tightLinesize[plane]),
                        padded[plane] + size_t(row) * size_t(paddedLinesize[plane]),
                        size_t(tightLinesize[plane]));
    }
    return 0;
}

int Convert(int width, int height, YuvPlanes* planes, int sourceFormat, int destWidth,
            int destHeight, uint8_t** dest, int destFormat, bool crop)
{
    const CFfmpegUse use;
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!use.Held() || !ff.ScalerReady())
        return -1;
    if (!planes || !dest || !*dest || width < 1 || height < 1 || destWidth < 1 || destHeight < 1)
        return -1;
    SourcePicture source = FromYuvPlanes(*planes);
    int sourceWidth = width;
    if (crop) {
        // The square of side `height` that starts width / 8 from the left must
        // lie inside the picture.
        const int left = width / 8;
        if (int64_t(left) + height > width || !OffsetLeft(ff, source, sourceFormat, left))
            return -1;
        sourceWidth = height;
    }
    SwsContext* ctx = ff.sws_getContext(sourceWidth, height, AVPixelFormat(sourceFormat),
                                        destWidth, destHeight, AVPixelFormat(destFormat),
                                        kPointSampling, nullptr, nullptr, nullptr);
    if (!ctx)
        return -1;
    const int result =
        ScaleIntoPadded(ff, ctx, source, height, destWidth, destHeight, *dest, destFormat);
    ff.sws_freeContext(ctx);
    return result;
}

}  // namespace

int Vidrune_convert_yuv_image(int width, int height, YuvPlanes* planes, int sourceFormat,
                              int destWidth, int destHeight, uint8_t** dest, int destFormat)
{
    return Convert(width, height, planes, sourceFormat, destWidth, destHeight, dest, destFormat,
                   false);
}

int Vidrune_convert_yuv_image_crop(int width, int height, YuvPlanes* planes, int sourceFormat,
                                   int destWidth, int destHeight, uint8_t** dest, int destFormat)
{
    return Convert(width, height, planes, sourceFormat, destWidth, destHeight, dest, destFormat,
                   true);
}

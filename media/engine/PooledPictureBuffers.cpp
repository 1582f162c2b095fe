/*
 * Supplies a software decoder's pictures from a CPictureBufferPool. UsePooledPictureBuffers puts
 * the pool into the context's opaque field and installs PooledGetBuffer2, which FFmpeg then calls
 * for picture memory. That callback tries TakeFromPool and, when refused, passes the untouched
 * frame to FFmpeg's default allocator. All planes of a picture share one block and one
 * AVBufferRef, whose free callback is GiveBack.
 */
#include "media/engine/PooledPictureBuffers.h"

#include "media/engine/CPictureBufferPool.h"
#include "media/engine/FfmpegBinding.h"

namespace {

// FFmpeg's own slack after each plane, for SIMD reads past a row's end.
constexpr size_t kPlanePadding = 16 + CPictureBufferPool::kBufferAlign;
// The layout below suits plain byte-addressed planes: hardware surfaces, palettes and bit-packed
// pixels do not fit it.
constexpr int kUnpooledFlags = AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL |
                               AV_PIX_FMT_FLAG_BITSTREAM;

// Rounds up to the next multiple: with an alignment of 64, 100 becomes 128 and 128 stays 128.
size_t AlignUp(size_t value)
{
    constexpr size_t align = CPictureBufferPool::kBufferAlign;
    return (value + align - 1) / align * align;
}

void GiveBack(void* pool, uint8_t* data) { static_cast<CPictureBufferPool*>(pool)->Give(data); }

// Fills the frame's planes from the pool; false leaves the frame untouched.
bool TakeFromPool(const FfmpegBinding& ff, CPictureBufferPool& pool, AVCodecContext* context,
                  AVFrame* frame)
{
    if (context->hw_frames_ctx || frame->hw_frames_ctx || frame->width < 1 || frame->height < 1)
        return false;
    const auto format = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor* desc = ff.av_pix_fmt_desc_get(format);
    if (!desc || (desc->flags & kUnpooledFlags))
        return false;
    int width = frame->width;
    int height = frame->height;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    // Enlarges local copies to the size the codec may write to; the frame keeps its own width and
    // height.
    ff.avcodec_align_dimensions2(context, &width, &height, strideAlign);
    // Widen until every plane's row meets its alignment, all planes together
    // (codecs rely on the chroma stride being the luma stride's share).
    int linesize[4] = {};
    for (;;) {
        if (ff.av_image_fill_linesizes(linesize, format, width) < 0)
            return false;
        bool aligned = true;
        for (int i = 0; i < 4; ++i)
            aligned = aligned && (strideAlign[i] < 1 || linesize[i] % strideAlign[i] == 0);
        if (aligned)
            break;
        // Adds the lowest set bit of the width, so each pass at least doubles the power of two
        // that divides it. For one byte per pixel and a 64-byte alignment, 1928 goes to 1936, 1952
        // and then 1984, which is 31 * 64.
        width += width & ~(width - 1);
    }
    const ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t planeBytes[4] = {};
    if (ff.av_image_fill_plane_sizes(planeBytes, format, height, strides) < 0)
        return false;
    size_t offsets[4] = {};
    size_t total = 0;
    // Stops at the first empty plane. Rounding the running total puts each next plane on an
    // aligned offset: with an alignment of 64 the padding is 80, so after a 1,000-byte plane the
    // next starts at 1,088.
    for (int i = 0; i < 4 && planeBytes[i] > 0; ++i) {
        offsets[i] = total;
        total = AlignUp(total + planeBytes[i] + kPlanePadding);
    }
    uint8_t* memory = pool.Take(total);
    if (!memory)
        return false;
    AVBufferRef* reference = ff.av_buffer_create(memory, total, GiveBack, &pool, 0);
    if (!reference) {
        // No reference exists to call GiveBack, so the block has to be returned by hand.
        pool.Give(memory);
        return false;
    }
    // The frame is first written here, after the last step that can fail; this keeps it clean for
    // the default allocator.
    frame->buf[0] = reference;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        const bool used = i < 4 && planeBytes[i] > 0;
        frame->data[i] = used ? memory + offsets[i] : nullptr;
        frame->linesize[i] = used ? linesize[i] : 0;
    }
    // At most four planes are used, so the data array holds every pointer and no separate array is
    // needed.
    frame->extended_data = frame->data;
    return true;
}

}  // namespace

void UsePooledPictureBuffers(AVCodecContext* context, CPictureBufferPool* pool)
{
    if (!context || !pool || !context->codec || !VidruneFfmpeg().PictureBuffersReady())
        return;
    if (!(context->codec->capabilities & AV_CODEC_CAP_DR1))
        return;
    context->opaque = pool;
    context->get_buffer2 = PooledGetBuffer2;
#if FF_API_THREAD_SAFE_CALLBACKS
    // Frame threads call it concurrently; FFmpeg 5 still asks to be told.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

int PooledGetBuffer2(AVCodecContext* context, AVFrame* frame, int flags)
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    auto* pool = static_cast<CPictureBufferPool*>(context->opaque);
    if (pool && TakeFromPool(ff, *pool, context, frame))
        return 0;
    return ff.avcodec_default_get_buffer2(context, frame, flags);
}

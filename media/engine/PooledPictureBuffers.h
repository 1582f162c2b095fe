// FFmpeg's get_buffer2 over a CPictureBufferPool: the software decoders'
// pictures (and the references they keep) live in huge-page slabs. Laid out
// as FFmpeg's own default does (its dimension and stride alignment, padding
// after each plane); anything else (hardware frames, palettes, a pool that
// refuses or cannot map) goes to FFmpeg's default. A buffer goes back to its
// pool when FFmpeg drops the last reference, which may be after the decoder
// is closed: the pool must outlive every picture.
#pragma once

struct AVCodecContext;
struct AVFrame;
class CPictureBufferPool;

// Before avcodec_open2; does nothing for a codec without direct rendering or
// when the bound libraries lack the names it needs.
void UsePooledPictureBuffers(AVCodecContext* context, CPictureBufferPool* pool);

// The callback itself; the context's opaque is the pool.
int PooledGetBuffer2(AVCodecContext* context, AVFrame* frame, int flags);

#include "dewarp/CMapRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace warplens {

namespace {

// Colour bytes of one bilinear sample, weights in 1/1024: the same sums as
// 15-bit weights ((32 - fy) * (32 - fx) * 32 and so on) with the rounding
// 16384 >> 15, each divided by 32 exactly.
template <int IB, int OB>
inline void Bilinear(const unsigned char* p, const unsigned char* q, int32_t fx, int32_t fy,
                     unsigned char* o) {
    const int32_t w00 = (32 - fy) * (32 - fx), w01 = (32 - fy) * fx;
    const int32_t w10 = fy * (32 - fx), w11 = fy * fx;
#if defined(__SSE2__)
    if constexpr (IB == 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
        // Left and right neighbours side by side per channel, for pairwise madd.
        const __m128i ab = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 8));
        const __m128i bb = _mm_unpacklo_epi16(b, _mm_srli_si128(b, 8));
        const __m128i top = _mm_madd_epi16(ab, _mm_set1_epi32((w01 << 16) | w00));
        const __m128i bottom = _mm_madd_epi16(bb, _mm_set1_epi32((w11 << 16) | w10));
        __m128i sum = _mm_add_epi32(_mm_add_epi32(top, bottom), _mm_set1_epi32(512));
        sum = _mm_srai_epi32(sum, 10);
        sum = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
        const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
        if constexpr (OB == 4) {
            const uint32_t opaque = v | 0xFF000000u;
            std::memcpy(o, &opaque, 4);
        } else {
            o[0] = static_cast<unsigned char>(v);
            o[1] = static_cast<unsigned char>(v >> 8);
            o[2] = static_cast<unsigned char>(v >> 16);
        }
        return;
    }
#endif
    for (int c = 0; c < 3; ++c) {
        const int32_t v = (w00 * p[c] + w01 * p[IB + c] + w10 * q[c] + w11 * q[IB + c] + 512) >> 10;
        o[c] = static_cast<unsigned char>(std::min(v, 255));
    }
}

// The input as plain values: byte stores into the output may alias anything,
// so a loop that read the picture's fields through a reference would reload
// them after every pixel.
struct Source {
    const unsigned char* data;
    size_t stride;
    uint32_t lastX, lastY;  // the last valid top-left corner (bilinear) or pixel
};

// One output pixel from one map entry. IB, OB: input and output bytes.
template <int IB, int OB, bool FINE>
inline void PutPixel(const Source src, unsigned char* o, int32_t mx, int32_t my, bool blackAtOrigin) {
    const bool origin = blackAtOrigin && mx == 0 && my == 0;
    if constexpr (FINE) {
        const int32_t x0 = mx >> 5, y0 = my >> 5;
        if (!origin && static_cast<uint32_t>(x0) <= src.lastX && static_cast<uint32_t>(y0) <= src.lastY) {
            const unsigned char* p = src.data + static_cast<size_t>(y0) * src.stride + static_cast<size_t>(x0) * IB;
            Bilinear<IB, OB>(p, p + src.stride, mx & 31, my & 31, o);
            if constexpr (IB == 4 && OB == 4) return;  // alpha already set
        } else {
            o[0] = o[1] = o[2] = 0;
        }
    } else {
        const int32_t x = std::clamp<int32_t>(mx, -32768, 32767);
        const int32_t y = std::clamp<int32_t>(my, -32768, 32767);
        if (!origin && static_cast<uint32_t>(x) <= src.lastX && static_cast<uint32_t>(y) <= src.lastY) {
            const unsigned char* p = src.data + static_cast<size_t>(y) * src.stride + static_cast<size_t>(x) * IB;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
        } else {
            o[0] = o[1] = o[2] = 0;
        }
    }
    if constexpr (OB == 4) o[3] = 255;
}

// count output pixels from count consecutive map entries.
template <int IB, int OB, bool FINE>
inline void RenderSpan(const PictureRef& in, unsigned char* o, const int32_t* mx, const int32_t* my,
                       int count, bool blackAtOrigin) {
    const int margin = FINE ? 2 : 1;
    const Source src{in.data, static_cast<size_t>(in.width) * IB,
                     static_cast<uint32_t>(in.width - margin), static_cast<uint32_t>(in.height - margin)};
    if (in.width < margin || in.height < margin) {
        for (int x = 0; x < count; ++x, o += OB) PutPixel<IB, OB, FINE>(src, o, 0, 0, true);
        return;
    }
    for (int x = 0; x < count; ++x, o += OB) PutPixel<IB, OB, FINE>(src, o, mx[x], my[x], blackAtOrigin);
}

// Rows are drawn in tiles of kTileRows x kTileColumns pixels, so that the
// input samples of neighbouring rows are still in the cache.
constexpr int kTileRows = 16;
constexpr int kTileColumns = 128;

template <int IB, int OB, bool FINE>
void RenderRows(const PictureRef& in, const PictureRef& out, const LookupMaps& maps,
                bool blackAtOrigin, int first, int end) {
    const int width = std::min(out.width, maps.width);
    for (int top = first; top < end; top += kTileRows) {
        const int bottom = std::min(top + kTileRows, end);
        for (int left = 0; left < width; left += kTileColumns) {
            const int count = std::min(kTileColumns, width - left);
            for (int y = top; y < bottom; ++y) {
                const int32_t i = maps.Index(left, y);
                RenderSpan<IB, OB, FINE>(in, out.Pixel(left, y), maps.mapX + i, maps.mapY + i, count,
                                         blackAtOrigin);
            }
        }
    }
}

// The double panorama: output strip position m shows map strip position
// (m - shift) mod 2W; a strip is row r of the top half followed by row r of
// the bottom half. The strip splits into at most four runs that are each
// contiguous in the maps and in the output.
template <int IB, int OB, bool FINE>
void RenderStripRows(const PictureRef& in, const PictureRef& out, const LookupMaps& maps,
                     int shift, int first, int end) {
    const int W = out.width;
    const int n = out.height / 2;
    int cuts[5] = {0, W, shift, (W + shift) % (2 * W), 2 * W};
    std::sort(cuts, cuts + 5);
    for (int top = first; top < end; top += kTileRows) {
        const int bottom = std::min(top + kTileRows, end);
        for (int c = 0; c < 4; ++c) {
            for (int a = cuts[c]; a < cuts[c + 1]; a += kTileColumns) {
                const int count = std::min(kTileColumns, cuts[c + 1] - a);
                const int k = ((a - shift) % (2 * W) + 2 * W) % (2 * W);
                for (int r = top; r < bottom; ++r) {
                    const int32_t i = maps.Index(k % W, k < W ? r : n + r);
                    RenderSpan<IB, OB, FINE>(in, out.Pixel(a % W, a < W ? r : n + r),
                                             maps.mapX + i, maps.mapY + i, count, true);
                }
            }
        }
    }
}

// Picks the instance for the pixel sizes (3 or 4 each) and the map format.
template <template <int, int, bool> class Kernel, typename... Args>
void Dispatch(int inBytes, int outBytes, bool fine, Args&&... args) {
    const int key = (inBytes == 4 ? 4 : 0) + (outBytes == 4 ? 2 : 0) + (fine ? 1 : 0);
    switch (key) {
    case 0: Kernel<3, 3, false>::Run(args...); break;
    case 1: Kernel<3, 3, true>::Run(args...); break;
    case 2: Kernel<3, 4, false>::Run(args...); break;
    case 3: Kernel<3, 4, true>::Run(args...); break;
    case 4: Kernel<4, 3, false>::Run(args...); break;
    case 5: Kernel<4, 3, true>::Run(args...); break;
    case 6: Kernel<4, 4, false>::Run(args...); break;
    default: Kernel<4, 4, true>::Run(args...); break;
    }
}

template <int IB, int OB, bool FINE>
struct MapKernel {
    static void Run(const PictureRef& in, const PictureRef& out, const LookupMaps& maps,
                    bool blackAtOrigin, int first, int end) {
        RenderRows<IB, OB, FINE>(in, out, maps, blackAtOrigin, first, end);
    }
};

template <int IB, int OB, bool FINE>
struct StripKernel {
    static void Run(const PictureRef& in, const PictureRef& out, const LookupMaps& maps,
                    int shift, int first, int end) {
        RenderStripRows<IB, OB, FINE>(in, out, maps, shift, first, end);
    }
};

bool Drawable(const PictureRef& in, const PictureRef& out) {
    return in.data && out.data && (in.bytes == 3 || in.bytes == 4) &&
           (out.bytes == 3 || out.bytes == 4) && in.width >= 1 && in.height >= 1;
}

}  // namespace

void CMapRenderer::BlackenFirstPixel(const PictureRef& in) {
    if (in.data && in.bytes >= 3) in.data[0] = in.data[1] = in.data[2] = 0;
}

void CMapRenderer::Render(const PictureRef& in, const PictureRef& out, const LookupMaps& maps,
                          bool bilinear, bool blackAtOrigin, const CBandSplitter& bands) {
    if (!Drawable(in, out) || !maps.Allocated()) return;
    const int rows = std::min(out.height, maps.height);
    bands.Run(rows, [&](int first, int end) {
        Dispatch<MapKernel>(in.bytes, out.bytes, bilinear, in, out, maps, blackAtOrigin, first, end);
    });
}

void CMapRenderer::RenderDoublePanorama(const PictureRef& in, const PictureRef& out,
                                        const LookupMaps& maps, bool bilinear, int shift,
                                        const CBandSplitter& bands) {
    if (!Drawable(in, out) || !maps.Allocated()) return;
    if (out.width > maps.width || out.height > maps.height || out.width <= 0) return;
    const int n = out.height / 2;
    shift = ((shift % (2 * out.width)) + 2 * out.width) % (2 * out.width);
    bands.Run(n, [&](int first, int end) {
        Dispatch<StripKernel>(in.bytes, out.bytes, bilinear, in, out, maps, shift, first, end);
    });
}

void CMapRenderer::CopyOrScale(const PictureRef& in, const PictureRef& out) {
    if (!Drawable(in, out) || out.width < 1 || out.height < 1) return;
    if (in.width == out.width && in.height == out.height) {
        const size_t pixels = static_cast<size_t>(in.width) * in.height;
        if (in.bytes == out.bytes) {
            std::memcpy(out.data, in.data, pixels * in.bytes);
            return;
        }
        const unsigned char* s = in.data;
        unsigned char* d = out.data;
        for (size_t i = 0; i < pixels; ++i, s += in.bytes, d += out.bytes) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (out.bytes == 4) d[3] = 255;
        }
        return;
    }
    // Nearest pixel in 17.15 fixed point; the alpha byte of a 4-byte output
    // stays as the caller cleared it.
    const int64_t stepX = (static_cast<int64_t>(in.width) << 15) / out.width;
    const int64_t stepY = (static_cast<int64_t>(in.height) << 15) / out.height;
    for (int i = 0; i < out.height; ++i) {
        const int sy = static_cast<int>((i * stepY) >> 15);
        unsigned char* d = out.Pixel(0, i);
        for (int j = 0; j < out.width; ++j, d += out.bytes) {
            const unsigned char* s = in.Pixel(static_cast<int>((j * stepX) >> 15), sy);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

}  // namespace warplens

/*
 * Scales and converts surface rectangles to 32-bit RGB on the CPU. Stretch checks the rectangles,
 * offers YUV sources to the bound scaler first, and otherwise uses one of two converters. YV12 has
 * its own path, which filters luma and converts afterwards; the other formats go through
 * StretchPacked, which converts rows to ARGB and then filters them. Both paths take their sample
 * positions from MakeAxis, worked out once for each axis.
 */
#include "platform/d3d9/CStretchBlitter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Atomic because it is set and read without the device lock in this class; Stretch loads it once
// per call.
std::atomic<IBoundScaler*> g_boundScaler{nullptr};

// Source sample positions of one axis: two neighbours and the weight of the
// second (0..256), for pixel centres mapped onto pixel centres.
struct Axis {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::vector<int32_t> weight;
    std::vector<int32_t> nearest;
};

// Positions are 16.16 fixed point, computed in 64 bits because the product outgrows 32. For 2
// source and 4 destination pixels, d=1 gives 49152 - 32768 = 16384: first 0, second 1, weight 64,
// nearest 0. For d=0 the result is -16384 and is clamped to 0; for d=3 it is 81920 and is clamped
// to 65536, the last pixel with weight 0. Both counts must be at least 1, which Stretch ensures.
Axis MakeAxis(int32_t sourceStart, int32_t sourceCount, int32_t destinationCount)
{
    Axis axis;
    axis.first.resize(destinationCount);
    axis.second.resize(destinationCount);
    axis.weight.resize(destinationCount);
    axis.nearest.resize(destinationCount);
    const int64_t maxPos = static_cast<int64_t>(sourceCount - 1) << 16;
    for (int32_t d = 0; d < destinationCount; ++d) {
        int64_t pos = ((2 * static_cast<int64_t>(d) + 1) * sourceCount << 16) / (2 * static_cast<int64_t>(destinationCount)) - 32768;
        pos = std::clamp<int64_t>(pos, 0, maxPos);
        const int32_t i0 = static_cast<int32_t>(pos >> 16);
        axis.first[d] = sourceStart + i0;
        // At the last pixel both neighbours are the same one, so nothing beyond the source
        // rectangle is read.
        axis.second[d] = sourceStart + std::min(i0 + 1, sourceCount - 1);
        axis.weight[d] = static_cast<int32_t>((pos & 0xFFFF) >> 8);
        axis.nearest[d] = sourceStart + static_cast<int32_t>(std::min<int64_t>((pos + 32768) >> 16, sourceCount - 1));
    }
    return axis;
}

// The result stays between a and b for weights up to 256, which keeps it valid as a table index.
// From 10 to 20 with weight 64 it gives 10 + (640 >> 8) = 12.
inline int Lerp(int a, int b, int w) { return a + (((b - a) * w) >> 8); }

// Per-value parts of the BT.601 sums, so that a pixel costs three table
// reads and additions instead of multiplications.
struct Bt601Tables {
    int32_t luma[256];
    int32_t rv[256], gu[256], gv[256], bu[256];
    Bt601Tables()
    {
        for (int i = 0; i < 256; ++i) {
            // The coefficients are scaled by 256, and the 128 rounds the later shift by 8. With
            // neutral chroma, luma 16 gives 128 >> 8 = 0 and luma 235 gives 65390 >> 8 = 255. The
            // numbers must stay equal to those in YuvToArgb, or YV12 and YUY2 would differ in
            // colour.
            luma[i] = 298 * (i - 16) + 128;
            rv[i] = 409 * (i - 128);
            gu[i] = -100 * (i - 128);
            gv[i] = -208 * (i - 128);
            bu[i] = 516 * (i - 128);
        }
    }
};

const Bt601Tables& Tables()
{
    // Built on first use; the language makes this initialisation safe against concurrent callers.
    static const Bt601Tables tables;
    return tables;
}

inline uint32_t Saturate(int32_t v)
{
    // Sums can lie below 0 or above 255 after scaling back, so they are clamped before being
    // packed into a pixel.
    v >>= 8;
    return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One destination column's offsets side by side, so that the inner loop reads a single array
// instead of four.
struct Column {
    int32_t first;
    int32_t second;
    int32_t weight;
    int32_t chroma;
};

// Luma is filtered bilinearly from two rows and two columns, while chroma takes the nearest sample
// of its half-size planes. Positions are absolute in the surface, so a rectangle with an odd left
// edge still finds its chroma: column 3 uses chroma sample 1.
void StretchYv12(const StretchYuvJob& job)
{
    const int32_t sw = RectWidth(job.source);
    const int32_t sh = RectHeight(job.source);
    const Axis ax = MakeAxis(job.source.left, sw, static_cast<int32_t>(job.destinationWidth));
    const Axis ay = MakeAxis(job.source.top, sh, static_cast<int32_t>(job.destinationHeight));
    std::vector<Column> columns(job.destinationWidth);
    for (uint32_t dx = 0; dx < job.destinationWidth; ++dx)
        columns[dx] = Column{ax.first[dx], ax.second[dx], ax.weight[dx], ax.nearest[dx] / 2};
    const Bt601Tables& t = Tables();
    for (uint32_t dy = 0; dy < job.destinationHeight; ++dy) {
        const uint8_t* y0 = job.planes[0] + static_cast<size_t>(ay.first[dy]) * job.pitches[0];
        const uint8_t* y1 = job.planes[0] + static_cast<size_t>(ay.second[dy]) * job.pitches[0];
        const size_t chromaRow = static_cast<size_t>(ay.nearest[dy] / 2);
        const uint8_t* u = job.planes[1] + chromaRow * job.pitches[1];
        const uint8_t* v = job.planes[2] + chromaRow * job.pitches[2];
        const int wy = ay.weight[dy];
        uint32_t* out = reinterpret_cast<uint32_t*>(job.destination + static_cast<size_t>(dy) * job.destinationPitch);
        for (uint32_t dx = 0; dx < job.destinationWidth; ++dx) {
            const Column& c = columns[dx];
            const int top = Lerp(y0[c.first], y0[c.second], c.weight);
            const int bottom = Lerp(y1[c.first], y1[c.second], c.weight);
            const int32_t luma = t.luma[Lerp(top, bottom, wy)];
            const uint8_t cu = u[c.chroma];
            const uint8_t cv = v[c.chroma];
            out[dx] = 0xFF000000u | (Saturate(luma + t.rv[cv]) << 16) | (Saturate(luma + t.gu[cu] + t.gv[cv]) << 8) |
                      Saturate(luma + t.bu[cu]);
        }
    }
}

// Converts count pixels of one source row, from column first on, to X8R8G8B8
// (A8R8G8B8 keeps its alpha).
void ConvertRow(D3DFORMAT format, const uint8_t* row, int32_t first, int32_t count, uint32_t* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = first + i;
        switch (format) {
        case D3DFMT_A8R8G8B8:
            std::memcpy(&out[i], row + 4 * x, 4);
            break;
        case D3DFMT_X8R8G8B8: {
            uint32_t p;
            // Copied bytewise because the row pointer carries no promise of alignment for a 32-bit
            // read.
            std::memcpy(&p, row + 4 * x, 4);
            out[i] = p | 0xFF000000u;
            break;
        }
        case D3DFMT_R8G8B8: {
            const uint8_t* p = row + 3 * x;
            out[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            break;
        }
        case D3DFMT_R5G6B5: {
            const uint32_t p = row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
            const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // The top bits are repeated in the low ones so that full intensity stays full: 31
            // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
            out[i] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
            break;
        }
        case D3DFMT_X1R5G5B5: {
            const uint32_t p = row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
            const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            out[i] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
            break;
        }
        case D3DFMT_YUY2: {
            // Two pixels share four bytes: Y0, U, Y1, V. Pixel 5 takes its luma from byte 10 and
            // its chroma from bytes 9 and 11 of the group starting at byte 8.
            const uint8_t* pair = row + 4 * (x / 2);
            out[i] = CStretchBlitter::YuvToArgb(row[2 * x], pair[1], pair[3]);
            break;
        }
        default:
            // A format without a converter comes out as opaque black.
            out[i] = 0xFF000000u;
            break;
        }
    }
}

// Blends the four channels one by one, alpha included, so no channel carries into its neighbour.
inline uint32_t LerpArgb(uint32_t a, uint32_t b, int w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = (a >> shift) & 0xFF;
        const int cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(Lerp(ca, cb, w)) << shift;
    }
    return out;
}

void StretchPacked(IDirect3DSurface9& source, const RECT& sr, uint8_t* destination, int32_t destinationPitch,
                   uint32_t dw, uint32_t dh)
{
    const int32_t sw = RectWidth(sr);
    const int32_t sh = RectHeight(sr);
    // Starts at 0, not at sr.left, because ConvertRow already writes the left edge of the
    // rectangle to index 0. The vertical axis keeps surface rows.
    const Axis ax = MakeAxis(0, sw, static_cast<int32_t>(dw));
    const Axis ay = MakeAxis(sr.top, sh, static_cast<int32_t>(dh));
    // The last two converted rows are kept, since enlarging asks for the same source rows many
    // times.
    std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(sw), std::vector<uint32_t>(sw)};
    int32_t cached[2] = {-1, -1};
    auto rowOf = [&](int32_t y) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (cached[k] == y)
                return rows[k].data();
        // Fills an empty slot first, then replaces the lower row. Rows asked for never decrease as
        // dy grows, so the lower one is done with: holding 5 and 6, a request for 6 and 7 reuses 6
        // and overwrites 5. This also keeps r0 valid while r1 is fetched.
        const int k = cached[0] == -1 || (cached[1] != -1 && cached[0] < cached[1]) ? 0 : 1;
        ConvertRow(source.Format(), source.Bits() + static_cast<size_t>(y) * source.Pitch(), sr.left, sw, rows[k].data());
        cached[k] = y;
        return rows[k].data();
    };
    for (uint32_t dy = 0; dy < dh; ++dy) {
        const uint32_t* r0 = rowOf(ay.first[dy]);
        const uint32_t* r1 = rowOf(ay.second[dy]);
        uint32_t* out = reinterpret_cast<uint32_t*>(destination + static_cast<size_t>(dy) * destinationPitch);
        for (uint32_t dx = 0; dx < dw; ++dx) {
            const uint32_t top = LerpArgb(r0[ax.first[dx]], r0[ax.second[dx]], ax.weight[dx]);
            const uint32_t bottom = LerpArgb(r1[ax.first[dx]], r1[ax.second[dx]], ax.weight[dx]);
            out[dx] = LerpArgb(top, bottom, ay.weight[dy]);
        }
    }
}

bool Inside(const RECT& r, uint32_t width, uint32_t height)
{
    // The signs are checked before the casts, as a negative edge would turn into a huge unsigned
    // value.
    return !IsRectEmpty(r) && r.left >= 0 && r.top >= 0 && static_cast<uint32_t>(r.right) <= width &&
           static_cast<uint32_t>(r.bottom) <= height;
}

}  // namespace

void CStretchBlitter::SetBoundScaler(IBoundScaler* scaler) { g_boundScaler.store(scaler); }

IBoundScaler* CStretchBlitter::BoundScaler() { return g_boundScaler.load(); }

HRESULT CStretchBlitter::Stretch(IDirect3DSurface9& source, const RECT& sourceRect, IDirect3DSurface9& destination,
                                 const RECT& destinationRect)
{
    // Everything below relies on this check: four bytes per destination pixel, no access outside
    // either surface, and no division by a zero count in MakeAxis.
    if (!destination.IsRgb32() || !Inside(sourceRect, source.Width(), source.Height()) ||
        !Inside(destinationRect, destination.Width(), destination.Height()))
        return D3DERR_INVALIDCALL;
    uint8_t* out = destination.Bits() + static_cast<size_t>(destinationRect.top) * destination.Pitch() +
                   static_cast<size_t>(destinationRect.left) * 4;
    const auto dw = static_cast<uint32_t>(RectWidth(destinationRect));
    const auto dh = static_cast<uint32_t>(RectHeight(destinationRect));
    const int32_t pitch = static_cast<int32_t>(destination.Pitch());

    if (source.Format() == D3DFMT_YV12 || source.Format() == D3DFMT_YUY2) {
        StretchYuvJob job;
        job.format = source.Format();
        job.width = source.Width();
        job.height = source.Height();
        job.source = sourceRect;
        job.destination = out;
        job.destinationPitch = pitch;
        job.destinationWidth = dw;
        job.destinationHeight = dh;
        job.planes[0] = source.Bits();
        job.pitches[0] = static_cast<int32_t>(source.Pitch());
        if (source.Format() == D3DFMT_YV12) {
            // The chroma height rounds up so that an odd last row has chroma too. With pitch 64
            // and height 5, Y takes 320 bytes and each chroma plane 32 * 3 = 96, so V starts at
            // 320 and U at 416.
            const size_t ySize = static_cast<size_t>(source.Pitch()) * source.Height();
            const size_t chromaSize = static_cast<size_t>(source.Pitch() / 2) * ((source.Height() + 1) / 2);
            job.planes[2] = source.Bits() + ySize;               // V follows Y
            job.planes[1] = source.Bits() + ySize + chromaSize;  // U follows V
            job.pitches[1] = job.pitches[2] = static_cast<int32_t>(source.Pitch() / 2);
        }
        IBoundScaler* bound = g_boundScaler.load();
        // A scaler that answers false leaves the job to the converters below; YUY2 then continues
        // to StretchPacked.
        if (bound && bound->StretchYuv(job))
            return D3D_OK;
        if (source.Format() == D3DFMT_YV12) {
            StretchYv12(job);
            return D3D_OK;
        }
    }
    StretchPacked(source, sourceRect, out, pitch, dw, dh);
    return D3D_OK;
}

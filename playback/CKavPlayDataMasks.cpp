// Privacy masks on a decoded 4:2:0 picture: mosaic from a coarse grid sampled
// before painting, or solid colour. All positions in 64 bits and clipped to
// the picture, so a record from a damaged file cannot write outside a plane.
#include <algorithm>
#include <vector>

#include "playback/CKavPlayData.h"

namespace {

struct SolidColour {
    uint8_t y, v, u;
};

constexpr SolidColour kAuxSolid{123, 58, 40};
constexpr SolidColour kBoxSolid{59, 94, 228};

struct MosaicGrid {
    int64_t cols = 0, rows = 0;
    std::vector<uint8_t> luma, v, u;  // rows x cols, and (rows/2) x (cols/2) each
    bool Usable() const { return cols >= 2 && rows >= 2; }
};

struct Picture {
    int64_t w, h;
    uint8_t* y;
    int64_t yStride;
    uint8_t* v;
    int64_t vStride;
    uint8_t* u;
    int64_t uStride;
};

MosaicGrid SampleGrid(const Picture& p)
{
    MosaicGrid g;
    g.cols = p.w / 32;
    g.rows = p.h / 32;
    if (!g.Usable())
        return g;
    g.luma.resize(size_t(g.rows * g.cols));
    for (int64_t r = 0; r < g.rows; ++r)
        for (int64_t c = 0; c < g.cols; ++c)
            g.luma[size_t(r * g.cols + c)] = p.y[(r * p.h / g.rows) * p.yStride + c * p.yStride / g.cols];
    const int64_t cc = g.cols / 2, cr = g.rows / 2;
    g.v.resize(size_t(cr * cc));
    g.u.resize(size_t(cr * cc));
    for (int64_t r = 0; r < cr; ++r) {
        const int64_t row = (r * p.h / 2) / cr;
        for (int64_t c = 0; c < cc; ++c) {
            g.v[size_t(r * cc + c)] = p.v[row * p.vStride + c * p.vStride / cc];
            g.u[size_t(r * cc + c)] = p.u[row * p.uStride + c * p.uStride / cc];
        }
    }
    return g;
}

void PaintArea(const Picture& p, const MosaicGrid& g, bool mosaic, SolidColour solid, int64_t x1,
               int64_t y1, int64_t x2, int64_t y2)
{
    x1 = std::clamp<int64_t>(x1, 0, p.w);
    x2 = std::clamp<int64_t>(x2, 0, p.w);
    y1 = std::clamp<int64_t>(y1, 0, p.h);
    y2 = std::clamp<int64_t>(y2, 0, p.h);
    // Too small a picture has no mosaic grid: cover it solid rather than not at all.
    mosaic = mosaic && g.Usable();
    const int64_t cc = g.cols / 2, cr = g.rows / 2;
    const int64_t chromaRows = p.h / 2;
    for (int64_t k = y1; k < y2; ++k) {
        for (int64_t l = x1; l < x2; ++l) {
            p.y[k * p.yStride + l] =
                mosaic ? g.luma[size_t((k * g.rows / p.h) * g.cols + l * g.cols / p.yStride)]
                       : solid.y;
            if ((k & 1) || (l & 1) || k / 2 >= chromaRows)
                continue;
            const int64_t cy = k / 2, cx = l / 2;
            if (mosaic) {
                const int64_t row = cr * k / p.h;
                p.v[cy * p.vStride + cx] = g.v[size_t(row * cc + cx * cc / p.vStride)];
                p.u[cy * p.uStride + cx] = g.u[size_t(row * cc + cx * cc / p.uStride)];
            } else {
                p.v[cy * p.vStride + cx] = solid.v;
                p.u[cy * p.uStride + cx] = solid.u;
            }
        }
    }
}

}  // namespace

void CKavPlayData::PaintMasks(const MaskRecord& record, int32_t width, int32_t height, uint8_t* y,
                              int32_t yStride, uint8_t* v, int32_t vStride, uint8_t* u,
                              int32_t uStride)
{
    if (!y || !v || !u || width <= 0 || height <= 0)
        return;
    // Rows must hold the picture's width, or painting would run past them.
    if (yStride < width || vStride < (width + 1) / 2 || uStride < (width + 1) / 2)
        return;
    const Picture p{width, height, y, yStride, v, vStride, u, uStride};
    bool anyMosaic = false;
    for (const MaskAuxRect& r : record.auxRects)
        anyMosaic = anyMosaic || r.type != 0;
    for (const MaskBox& b : record.boxes)
        anyMosaic = anyMosaic || b.kind != 0;
    const MosaicGrid grid = anyMosaic ? SampleGrid(p) : MosaicGrid{};
    for (const MaskAuxRect& r : record.auxRects)
        PaintArea(p, grid, r.type == 1, kAuxSolid, r.x, r.y, int64_t(r.x) + r.width,
                  int64_t(r.y) + r.height);
    for (const MaskBox& b : record.boxes)
        PaintArea(p, grid, b.kind == 1, kBoxSolid, b.x1, b.y1, b.x2, b.y2);
}

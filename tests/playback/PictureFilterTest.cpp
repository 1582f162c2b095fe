// Privacy masks and the comb filter on small planes.
#include <gtest/gtest.h>

#include <vector>

#include "playback/CKavPlayData.h"
#include "playback/DeinterlaceLuma.h"

namespace {

// A planar picture whose samples tell their own place: luma is row plus column, V is 100 plus the
// chroma row, U is 7 throughout. What a filter left alone can thus be checked by formula, without
// keeping a copy.
struct Planes {
    Planes(int w, int h, int pad = 0)
        : width(w), height(h), yStride(w + pad), cStride(w / 2 + pad),
          y(size_t(yStride) * size_t(h)), v(size_t(cStride) * size_t(h / 2), 128),
          u(size_t(cStride) * size_t(h / 2), 128)
    {
        // The padding is filled too, so a write beyond the picture's width shows as a changed
        // value.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < yStride; ++c)
                y[size_t(r * yStride + c)] = uint8_t(r + c);
        for (int r = 0; r < h / 2; ++r)
            for (int c = 0; c < cStride; ++c)
                v[size_t(r * cStride + c)] = uint8_t(100 + r), u[size_t(r * cStride + c)] = 7;
    }
    void Paint(const MaskRecord& record)
    {
        CKavPlayData::PaintMasks(record, width, height, y.data(), yStride, v.data(), cStride,
                                 u.data(), cStride);
    }
    uint8_t Y(int r, int c) const { return y[size_t(r * yStride + c)]; }
    uint8_t V(int r, int c) const { return v[size_t(r * cStride + c)]; }
    uint8_t U(int r, int c) const { return u[size_t(r * cStride + c)]; }

    int width, height, yStride, cStride;
    std::vector<uint8_t> y, v, u;
};

TEST(MaskPaintTest, SolidBoxesAndRectanglesCoverTheirAreaOnly)
{
    Planes p(16, 8);
    MaskRecord record;
    record.boxes.push_back({0, 2, 2, 6, 4});          // columns 2-5, rows 2-3
    // Unlike the box, this ends in a width and height: 10 + 4 stops before column 14.
    record.auxRects.push_back({5, 0, 10, 4, 4, 2});  // columns 10-13, rows 4-5
    p.Paint(record);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 16; ++c) {
            const bool box = r >= 2 && r < 4 && c >= 2 && c < 6;
            const bool aux = r >= 4 && r < 6 && c >= 10 && c < 14;
            EXPECT_EQ(p.Y(r, c), box ? 59 : aux ? 123 : uint8_t(r + c)) << r << "," << c;
        }
    }
    // Chroma positions are half the luma ones: the box's columns 2-5 and rows 2-3 become columns
    // 1-2 of row 1. The last two checks lie just outside it, above and to the right.
    EXPECT_EQ(p.V(1, 1), 94);
    EXPECT_EQ(p.U(1, 2), 228);
    EXPECT_EQ(p.V(2, 5), 58);
    EXPECT_EQ(p.U(2, 6), 40);
    EXPECT_EQ(p.V(0, 1), 100);
    EXPECT_EQ(p.V(1, 3), 101);
}

TEST(MaskPaintTest, MosaicTakesEachCellFromTheGridSampledBeforePainting)
{
    Planes p(64, 64);
    MaskRecord record;
    // The leading 1 selects the mosaic. Luma at row 63, column 31 starts as 94 and must become 32,
    // the value at row 32, column 0.
    record.boxes.push_back({1, 0, 0, 64, 64});
    p.Paint(record);
    // Cells of 32 x 32 pixels, each the luma at its top-left corner.
    for (int r : {0, 31, 32, 63})
        for (int c : {0, 31, 32, 63})
            EXPECT_EQ(p.Y(r, c), uint8_t(32 * (r / 32) + 32 * (c / 32))) << r << "," << c;
    // One chroma cell for the whole picture.
    EXPECT_EQ(p.V(31, 31), 100);
    EXPECT_EQ(p.U(5, 9), 7);
}

TEST(MaskPaintTest, AreasAreClippedAndPicturesWithoutAGridGetSolidCover)
{
    Planes p(20, 10, 4);  // rows padded beyond the width
    MaskRecord record;
    // Starts outside the top left corner and ends far past the bottom right one, so clipping is
    // needed on all four sides.
    record.auxRects.push_back({1, 0, -100, -100, 0x7FFFFFFF, 0x7FFFFFFF});
    p.Paint(record);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 24; ++c)
            EXPECT_EQ(p.Y(r, c), c < 20 ? 123 : uint8_t(r + c)) << r << "," << c;
    }
    EXPECT_EQ(p.V(4, 9), 58);
    EXPECT_EQ(p.V(4, 10), 104);  // padding untouched
}

TEST(DeinterlaceTest, CombedRowsAreInterpolatedAndSteadyRowsKept)
{
    const int stride = 10, height = 7;  // a partial group and an odd last row
    std::vector<uint8_t> plane(size_t(stride * height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < stride; ++c)
            plane[size_t(r * stride + c)] = (r % 2) ? 201 : uint8_t(c < 4 ? 0 : 200);
    std::vector<uint8_t> before = plane;
    DeinterlaceLuma(plane.data(), stride, height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < stride; ++c) {
            const uint8_t was = before[size_t(r * stride + c)];
            // Rows 0 and 6 have a neighbour on one side only, so their dark columns stay 0. In
            // between, both neighbours are halved before adding: 201 / 2 gives 100, and the sum is
            // 200, not 201.
            uint8_t want = was;
            // Even rows 2 and 4, where the comb test fires (the dark columns).
            if ((r == 2 || r == 4) && c < 4)
                want = 100 + 100;
            EXPECT_EQ(plane[size_t(r * stride + c)], want) << r << "," << c;
        }
    }
    // Passes if the call returns without touching the null plane.
    DeinterlaceLuma(nullptr, stride, height);
}

}  // namespace

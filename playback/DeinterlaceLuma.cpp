/*
 * Smooths combing by computing into a copy while reading the unchanged plane, so no filtered row
 * feeds the next, then copies everything back.
 */
#include "playback/DeinterlaceLuma.h"

#include <cstring>
#include <vector>

void DeinterlaceLuma(uint8_t* plane, int32_t stride, int32_t height)
{
    if (!plane || stride <= 0 || height <= 0)
        return;
    const size_t rowBytes = size_t(stride);
    // Starting from a full copy keeps the bytes the filter does not compute
    // (a stride tail that is not a whole group, the last row of an odd height).
    std::vector<uint8_t> d(plane, plane + rowBytes * size_t(height));
    const int32_t groups = stride / 8;
    // Height 8 filters rows 2, 4 and 6, with row 7 as the last neighbour; heights below 4 filter
    // nothing.
    for (int32_t i = 0; i < height / 2 - 1; ++i) {
        const uint8_t* a = plane + size_t(2 * i + 1) * rowBytes;
        const uint8_t* b = plane + size_t(2 * i + 2) * rowBytes;
        const uint8_t* c = plane + size_t(2 * i + 3) * rowBytes;
        std::memcpy(&d[size_t(2 * i + 3) * rowBytes], c, rowBytes);
        uint8_t* out = &d[size_t(2 * i + 2) * rowBytes];
        for (int32_t g = 0; g < groups; ++g) {
            for (int32_t lane = 0; lane < 4; ++lane) {
                const size_t x = size_t(g) * 8 + size_t(lane) * 2;
                const int16_t av = int16_t(a[x] / 2);
                const int16_t bv = int16_t(b[x] / 2);
                const int16_t cv = int16_t(c[x] / 2);
                const int16_t ac = int16_t(av - cv);
                // The product is positive only when both neighbours lie on the same side of the
                // middle row. Neighbours 100 around 80 give 10 * 10 = 100, above 73, so 100
                // replaces 80. The subtracted term counts once the halved neighbours differ by 64.
                const int16_t d16 = int16_t(int16_t((av - bv) * (cv - bv)) -
                                            int16_t(625 * int16_t(int16_t(ac * ac) / 4096)));
                // The even byte's test decides for both bytes of the pair.
                for (size_t k = 0; k < 2; ++k)
                    out[x + k] = d16 > 73 ? uint8_t(a[x + k] / 2 + c[x + k] / 2) : b[x + k];
            }
        }
    }
    std::memcpy(plane, d.data(), d.size());
}

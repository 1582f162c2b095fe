// Draws the output picture from the look-up maps and the input picture: the
// map renderers of the rectangle and panorama views (bilinear over 1/32-pixel
// maps, nearest over whole-pixel maps), the turning double panorama, and the
// copy or nearest-pixel scale of the overview. Stateless; rows are spread over
// the bands of the caller's splitter. Pixels are 3 or 4 bytes; entries outside
// the input picture draw black, never read past it.
#pragma once

#include "dewarp/CBandSplitter.h"
#include "dewarp/LookupMaps.h"
#include "dewarp/PictureRef.h"

namespace warplens {

class CMapRenderer {
public:
    // Views 3 to 8 and the single panorama. blackAtOrigin: an entry (0, 0)
    // means "outside the fisheye picture" (the rectangle views' maps).
    static void Render(const PictureRef& in, const PictureRef& out, const LookupMaps& maps,
                       bool bilinear, bool blackAtOrigin, const CBandSplitter& bands);

    // The double panorama turned by shift columns of its 2 * width strip.
    static void RenderDoublePanorama(const PictureRef& in, const PictureRef& out,
                                     const LookupMaps& maps, bool bilinear, int shift,
                                     const CBandSplitter& bands);

    // View 0: byte copy when the sizes agree (with the alpha byte set or
    // dropped between 3 and 4 bytes), else the nearest-pixel scaler.
    static void CopyOrScale(const PictureRef& in, const PictureRef& out);

    // Sets the colour bytes of the input's first pixel to 0, so that whole-pixel
    // entries (0, 0) show black.
    static void BlackenFirstPixel(const PictureRef& in);
};

}  // namespace warplens

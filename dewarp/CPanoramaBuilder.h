// Fills the look-up maps of the panorama views: the wall camera's single
// panorama (a band around the circle's horizontal diameter) and the ceiling or
// ground camera's double panorama (the ring between two radii cut open into two
// half-turn strips). Stateless; runs on the engine caller's thread.
#pragma once

#include "dewarp/LookupMaps.h"
#include "dewarp/PanoramaState.h"

namespace warplens {

struct PanoramaJob {
    FisheyeCircle circle;
    bool fine = true;     // 1/32-pixel entries, else whole pixels
    bool scaled = false;
    float scale = 1.0f;
    int inWidth = 0, inHeight = 0;
};

class CPanoramaBuilder {
public:
    // Rows 0..height-1 and columns 0..width-1 of the maps. No range test: the
    // renderer makes out-of-picture entries black.
    static void BuildSingle(const PanoramaJob& job, int width, int height, LookupMaps& maps);
    // Two strips of height / 2 rows; an odd last row stays as it is.
    static void BuildDouble(const PanoramaJob& job, int width, int height, int position,
                            LookupMaps& maps);
};

}  // namespace warplens

// The rectangle views' settings (quad, single rectangle, overview with three or
// eight rectangles): circle, position, quality, the mesh builder and 16 preset
// records: 0-3 quad, 4-6 overview with three, 7 single rectangle, 8-15 overview
// with eight. Plain record held by CDewarpEngine.
#pragma once

#include "dewarp/DewarpTypes.h"
#include "dewarp/MeshBuilder.h"
#include "dewarp/PanoramaState.h"

namespace warplens {

struct RectViewState {
    static constexpr int kRecords = 16;

    int quality = 0;
    MeshBuilder mesh;
    FisheyeCircle circle;
    bool building = false;
    int position = 0;
    tagPTZ_VALUE presets[kRecords] = {};
};

}  // namespace warplens

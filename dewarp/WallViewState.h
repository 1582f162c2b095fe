// The wall camera's composite views (panorama over two or three rectangles):
// circle, panorama circle, position, quality, its own mesh builder and 5 preset
// records: 0-1 for view 6, 2-4 for view 8. Plain record held by CDewarpEngine.
#pragma once

#include "dewarp/DewarpTypes.h"
#include "dewarp/MeshBuilder.h"
#include "dewarp/PanoramaState.h"

namespace warplens {

struct WallViewState {
    static constexpr int kRecords = 5;

    int quality = 0;
    MeshBuilder mesh;
    FisheyeCircle circle;
    FisheyeCircle panoramaCircle;
    int position = 0;
    tagPTZ_VALUE presets[kRecords] = {};
};

}  // namespace warplens

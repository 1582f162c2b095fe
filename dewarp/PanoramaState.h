// The settings the panorama builders read: the fisheye circle, the sampling
// quality and the camera position. Plain record held by CDewarpEngine.
#pragma once

namespace warplens {

struct FisheyeCircle {
    double cx = 0, cy = 0, radius = 0;
};

struct PanoramaState {
    int quality = 0;
    FisheyeCircle circle;
    int position = 0;
};

}  // namespace warplens

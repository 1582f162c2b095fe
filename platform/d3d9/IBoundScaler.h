// The seam through which a bound scaling library (swscale, when the media
// engine has loaded it) takes over StretchRect's YUV to RGB conversion.
// Without one the layer's own BT.601 converter does the work. Implementations
// are called under the device lock of the stretching device, from any thread.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

// A YUV source as the scaler sees it: planes in Y, U, V order, the rectangle
// to take, and where the 32-bit X8R8G8B8 result goes.
struct StretchYuvJob {
    D3DFORMAT format = D3DFMT_UNKNOWN;  // D3DFMT_YV12 or D3DFMT_YUY2
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t pitches[3] = {0, 0, 0};
    uint32_t width = 0;   // whole source surface
    uint32_t height = 0;
    RECT source;          // inside width x height
    uint8_t* destination = nullptr;  // first pixel of the destination rectangle
    int32_t destinationPitch = 0;
    uint32_t destinationWidth = 0;
    uint32_t destinationHeight = 0;
};

class IBoundScaler {
public:
    virtual ~IBoundScaler() = default;
    // False hands the job back to the layer's own converter.
    virtual bool StretchYuv(const StretchYuvJob& job) = 0;
};

// Everything the tile renderer keeps for one tile: the surface holding its
// last picture, that picture's format and size, and the tile's geometry on
// the composite surface. Owned by CD3DRender2. The tile lock guards the
// surface, the size fields and the rectangles; flags and frame times that
// other threads read without it are atomic.
#pragma once

#include "backup/FrameTime.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/core/CLock.h"

#include <atomic>
#include <cstdint>

class IDirect3DSurface9;

struct TileState {
    IDirect3DSurface9* surface = nullptr;
    int32_t formatCode = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t aspectWidth = 0;
    int32_t aspectHeight = 0;
    std::atomic<int32_t> keepAspect{0};
    RECT tileRect;
    RECT emptyCellRect;
    RECT aspectRect;
    std::atomic<int32_t> dragZoomMode{0};
    std::atomic<int32_t> zoomOn{0};
    RECT zoomSource;
    RECT cornerRect;
    // On the current page, even while its cell is still empty (the window
    // has no size yet): a picture is then kept for the first layout.
    bool onPage = false;
    // The zoom fractions of a picture kept while the tile had no cell: its
    // zoom source is worked out once the layout gives the tile a place.
    bool zoomPending = false;
    double pendingZoom[4] = {};
    std::atomic<LocalSeconds> frameTime1{0};
    std::atomic<FrameTime> frameTime2{0};
    CLock lock;
};

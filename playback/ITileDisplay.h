// What a render worker needs from the main view's tile window: the tile's
// geometry, zoom rectangle and frame times, its OSD text, and the hand-over
// of a picture. Called on render threads; the tile window guards its own
// state. RenderFrame copies the picture before it returns.
#pragma once

#include "backup/FrameTime.h"

#include <cstdint>

struct VideoPicture;

struct TileRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// RenderFrame's answer when the renderer cannot take a planar picture.
constexpr int32_t kRenderPlanarRefused = -12;

class ITileDisplay {
public:
    virtual ~ITileDisplay() = default;

    // The recorder-local second of the picture the tile shows; 0 for none.
    virtual LocalSeconds GetTileFrameTime(int32_t tile) = 0;
    // Fills the picture's zoom rectangle (fractions of the picture).
    virtual void GetTileZoomRect(int32_t tile, VideoPicture* picture) = 0;
    virtual void SetTileText(int32_t tile, const char* text) = 0;
    // The tile's rectangle in the tile window's coordinates.
    virtual TileRect GetTileRect(int32_t tile) = 0;
    virtual void ClearTile(int32_t tile) = 0;
    // The tile forgets its two frame times (after a seek).
    virtual void ResetTileFrameTime(int32_t tile) = 0;
    virtual void SetKeepAspect(int32_t tile, int32_t on) = 0;
    virtual int32_t RenderFrame(const VideoPicture& picture) = 0;
};

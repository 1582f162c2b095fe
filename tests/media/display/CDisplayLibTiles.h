// The channel pipeline's tile window for tests that play into a real
// CDisplayLib: each ITileDisplay call goes to the window's own function.
// The player window will do the same through its panels; this one keeps no
// state of its own (no zoom, texts not drawn). Called on render workers; the
// display's renderer guards its tiles with its own locks.
#pragma once

#include "playback/ITileDisplay.h"

class CDisplayLib;

class CDisplayLibTiles : public ITileDisplay {
public:
    explicit CDisplayLibTiles(CDisplayLib* display) : m_display(display) {}

    int32_t GetTileFrameTime(int32_t tile) override;
    // Leaves the render worker's whole-picture rectangle: nothing zooms here.
    void GetTileZoomRect(int32_t tile, VideoPicture* picture) override;
    // The text is not drawn; the tile's OSD is redrawn as for a new text.
    void SetTileText(int32_t tile, const char* text) override;
    TileRect GetTileRect(int32_t tile) override;
    void ClearTile(int32_t tile) override;
    void ResetTileFrameTime(int32_t tile) override;
    void SetKeepAspect(int32_t tile, int32_t on) override;
    int32_t RenderFrame(const VideoPicture& picture) override;

private:
    CDisplayLib* m_display;
};

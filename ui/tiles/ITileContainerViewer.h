// What the tile container asks of the viewer controller: the owner its tile
// window reports to, the selection, and the hand-back of the channels a
// layout run shows. Tests use a recording fake; the program uses
// CTileContainerViewerAdapter. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "playback/VideoPicture.h"

class IViewerCore;

class ITileContainerViewer {
public:
    virtual ~ITileContainerViewer() = default;

    // The owner the tile window reports its input and shown times to.
    virtual IViewerCore* GetDisplayOwner() = 0;
    virtual int32_t GetSelectedTile() const = 0;
    virtual void SelectTile(int32_t tile, int32_t update) = 0;
    // The visible flags and channel ids of count tiles, and the time the
    // tile window last showed.
    virtual void ApplyTileChannels(const int32_t shown[], const int32_t ids[], uint32_t count,
                                   LocalSeconds shownTime) = 0;
    // The work folder; a snapshot offers its second resolution only with one.
    virtual std::string GetWorkFolder() const = 0;
    // A copy of the picture a tile shows, or null.
    virtual VideoPictureCopy GetTilePicture(int32_t tile) = 0;
};

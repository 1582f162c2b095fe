// What an OSD panel asks of the tile window it draws in: the channel group a
// tile shows (nullptr for an empty tile). Implemented by the tile window;
// called on the renderer thread, so the answer must be safe there.
#pragma once

#include <cstdint>

class CFileGroup;

class ITileGroups {
public:
    virtual ~ITileGroups() = default;
    virtual CFileGroup* GetTileFileGroup(int32_t tile) const = 0;
};

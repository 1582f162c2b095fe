/*
 * Passes each call of the tile container to one CViewerCore and returns its answer unchanged,
 * adding no state or checks of its own.
 */
#include "ui/tiles/CTileContainerViewerAdapter.h"

#include "viewer/CViewerCore.h"

IViewerCore* CTileContainerViewerAdapter::GetDisplayOwner()
{
    // The core is itself the owner, so its address is handed out; the caller only borrows it.
    return &m_core;
}

int32_t CTileContainerViewerAdapter::GetSelectedTile() const
{
    return m_core.GetSelectedTile();
}

void CTileContainerViewerAdapter::SelectTile(int32_t tile, int32_t update)
{
    m_core.SelectTile(tile, update);
}

void CTileContainerViewerAdapter::ApplyTileChannels(const int32_t shown[], const int32_t ids[],
                                                    uint32_t count, LocalSeconds shownTime)
{
    m_core.ApplyTileChannels(shown, ids, count, shownTime);
}

std::string CTileContainerViewerAdapter::GetWorkFolder() const
{
    return m_core.GetWorkFolder();
}

VideoPictureCopy CTileContainerViewerAdapter::GetTilePicture(int32_t tile)
{
    return m_core.GetTilePicture(tile);
}

/*
 * Passes each camera list call to the viewer controller with the same arguments and result and
 * adds no checks; since it holds a plain reference, the controller must outlive it.
 */
#include "ui/cameras/CCameraListViewerAdapter.h"

#include "viewer/CViewerCore.h"

int32_t CCameraListViewerAdapter::GetTileChannel(int32_t tile) const
{
    return m_viewer.GetTileChannel(tile);
}

void CCameraListViewerAdapter::SelectTile(int32_t tile, int32_t update)
{
    m_viewer.SelectTile(tile, update);
}

void CCameraListViewerAdapter::ShowChannelGroup(int32_t tile) { m_viewer.ShowChannelGroup(tile); }

void CCameraListViewerAdapter::ShowChannel(int32_t channelId, uint32_t second)
{
    m_viewer.ShowChannel(channelId, second);
}

int32_t CCameraListViewerAdapter::GetSpeed() const { return m_viewer.GetSpeed(); }

void CCameraListViewerAdapter::DropFile(const std::string& path) { m_viewer.DropFile(path); }

// The camera list's calls on the viewer controller, forwarded as they are.
// Holds a reference to the controller, owns nothing. GUI thread only.
#pragma once

#include "ui/cameras/ICameraListViewer.h"

class CViewerCore;

class CCameraListViewerAdapter : public ICameraListViewer {
public:
    explicit CCameraListViewerAdapter(CViewerCore& viewer) : m_viewer(viewer) {}

    int32_t GetTileChannel(int32_t tile) const override;
    void SelectTile(int32_t tile, int32_t update) override;
    void ShowChannelGroup(int32_t tile) override;
    void ShowChannel(int32_t channelId, uint32_t second) override;
    int32_t GetSpeed() const override;
    void DropFile(const std::string& path) override;

private:
    CViewerCore& m_viewer;
};

// The tile container's calls on the real viewer controller, forwarded as
// they are. Holds a reference to the controller, which outlives it. GUI
// thread only.
#pragma once

#include "ui/tiles/ITileContainerViewer.h"

class CViewerCore;

class CTileContainerViewerAdapter : public ITileContainerViewer {
public:
    explicit CTileContainerViewerAdapter(CViewerCore& core) : m_core(core) {}

    IViewerCore* GetDisplayOwner() override;
    int32_t GetSelectedTile() const override;
    void SelectTile(int32_t tile, int32_t update) override;
    void ApplyTileChannels(const int32_t shown[], const int32_t ids[], uint32_t count,
                           LocalSeconds shownTime) override;
    std::string GetWorkFolder() const override;
    VideoPictureCopy GetTilePicture(int32_t tile) override;

private:
    CViewerCore& m_core;
};

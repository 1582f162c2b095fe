// The zoom panel's viewer calls forwarded to the viewer controller. Holds a
// reference to the controller, which outlives it. User-interface thread only.
#pragma once

#include "ui/zoom/IZoomViewer.h"

class CViewerCore;

class CZoomViewerAdapter : public IZoomViewer {
public:
    explicit CZoomViewerAdapter(CViewerCore& viewer) : m_viewer(viewer) {}

    void GetZoomRect(double* x, double* y, double* width, double* height,
                     int32_t* percent) const override;
    void SetZoomRect(double x, double y, double width, double height, int32_t percent) override;
    void ResetZoom() override;
    int32_t GetLastCommand() const override;
    void RemoveSelectedChannel() override;

private:
    CViewerCore& m_viewer;
};

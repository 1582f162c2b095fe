/*
 * Passes the zoom panel's calls to the viewer controller one for one, with arguments and results
 * unchanged; it checks no rectangle, so values must already be in range when they arrive, as
 * CMediaPlayer's KeepInside arranges for its own.
 */
#include "ui/zoom/CZoomViewerAdapter.h"

#include "viewer/CViewerCore.h"

void CZoomViewerAdapter::GetZoomRect(double* x, double* y, double* width, double* height,
                                     int32_t* percent) const
{
    m_viewer.GetZoomRect(x, y, width, height, percent);
}

void CZoomViewerAdapter::SetZoomRect(double x, double y, double width, double height,
                                     int32_t percent)
{
    m_viewer.SetZoomRect(x, y, width, height, percent);
}

void CZoomViewerAdapter::ResetZoom()
{
    m_viewer.ResetZoom();
}

int32_t CZoomViewerAdapter::GetLastCommand() const
{
    return m_viewer.GetLastCommand();
}

void CZoomViewerAdapter::RemoveSelectedChannel()
{
    m_viewer.RemoveSelectedChannel();
}

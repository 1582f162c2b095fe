// What the digital-zoom panel and its view ask of the viewer controller: the
// selected tile's zoom rectangle, the reset of every tile's zoom, the last
// transport command and the removal of the selected channel. Called on the
// user-interface thread only.
#pragma once

#include <cstdint>

class IZoomViewer {
public:
    virtual ~IZoomViewer() = default;

    // The selected tile's zoom as fractions of the picture, and its percent.
    virtual void GetZoomRect(double* x, double* y, double* width, double* height,
                             int32_t* percent) const = 0;
    virtual void SetZoomRect(double x, double y, double width, double height,
                             int32_t percent) = 0;
    // Every tile back to the whole picture.
    virtual void ResetZoom() = 0;
    // 1 stop, 2 pause, others playing.
    virtual int32_t GetLastCommand() const = 0;
    virtual void RemoveSelectedChannel() = 0;
};

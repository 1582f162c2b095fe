// A recording viewer for the zoom panel's tests: keeps one tile's zoom
// rectangle as the tile container would, and counts the other calls.
// GUI thread, as the panel calls it.
#pragma once

#include <vector>

#include "ui/zoom/IZoomViewer.h"

struct ZoomRectRecord {
    double x = 0, y = 0, width = 1, height = 1;
    int32_t percent = 100;
};

class ZoomViewerFake : public IZoomViewer {
public:
    ZoomRectRecord rect;
    std::vector<ZoomRectRecord> sets;
    int resets = 0;
    int removals = 0;
    int32_t lastCommand = 3;

    void GetZoomRect(double* x, double* y, double* width, double* height,
                     int32_t* percent) const override
    {
        *x = rect.x;
        *y = rect.y;
        *width = rect.width;
        *height = rect.height;
        *percent = rect.percent;
    }
    void SetZoomRect(double x, double y, double width, double height, int32_t percent) override
    {
        rect = {x, y, width, height, percent};
        sets.push_back(rect);
    }
    void ResetZoom() override
    {
        ++resets;
        rect = {};
    }
    int32_t GetLastCommand() const override { return lastCommand; }
    void RemoveSelectedChannel() override { ++removals; }
};

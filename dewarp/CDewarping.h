// The library's own dewarp engine as an exported class: a thin shell that owns
// the engine and its two map buffers and forwards each member to the engine.
// No member lets an exception out. Not thread-safe: one caller at a time.
#pragma once

#include "dewarp/DewarpTypes.h"
#include "dewarp/WarplensExport.h"

namespace warplens {
class CDewarpEngine;
}

class WARPLENS_API CDewarping {
public:
    CDewarping();
    ~CDewarping();
    CDewarping(const CDewarping&) = delete;
    CDewarping& operator=(const CDewarping&) = delete;

    int GetBorderPoints(int sub, int maxPoints, float* xs, float* ys, int& count);
    const char* GetErrorString(unsigned long code);
    void GetPanTiltByInputXY(int inWidth, int inHeight, int x, int y, ePosition position,
                             double zoom, double& pan, double& tilt);
    int GetPreset(eView& view, tagPTZ_VALUE* records);
    int GetPtzPosition(eView view, int sub, tagPTZ_VALUE* value);
    int GetSubViewIndex(int x, int y);
    const char* GetVersion();
    const char* GetViewModeList(eLensType lens);
    int GetViewType(eView& view);
    int GetZoomLimits(float& zoomMin, float& zoomMax);
    int ResizeImage(const tagBuffer* in, tagBuffer* out, int bilinear);
    int SetCameraMaxResolution(int width, int height);
    int SetCameraPosition(ePosition position);
    int SetFishEyeCameraParameters(double centreX, double centreY);
    int SetInputParams(tagBuffer* buffer);
    int SetOutputParams(tagBuffer* buffer);
    int SetPreset(eView view, tagPTZ_VALUE* records);
    int SetPtzPosition(eView view, int sub, tagPTZ_VALUE* value);
    int SetViewQuality(int quality);
    int SetViewType(eView view);
    int SetZoomLimits(float zoomMin, float zoomMax);
    int Update();

    // Not exported: the engine behind the shell, for the library's own tests.
    __attribute__((visibility("hidden"))) warplens::CDewarpEngine* Engine() { return m_engine; }

private:
    warplens::CDewarpEngine* m_engine;
};

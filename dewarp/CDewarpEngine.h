// The library's own dewarp engine behind CDewarping: settings (position, view,
// quality, zoom limits, large-sensor flag), the input and output pictures by
// reference, the fisheye circle, the pan/tilt/zoom of every sub-view and the
// look-up maps. Update rebuilds the maps when they are out of date and renders
// through them. Not thread-safe: its caller serialises all calls (one engine per
// tile); renders and mesh builds use short-lived band threads inside a call.
#pragma once

#include "dewarp/CBandSplitter.h"
#include "dewarp/CRectViewBuilder.h"
#include "dewarp/DewarpTypes.h"
#include "dewarp/LookupMaps.h"
#include "dewarp/PanoramaState.h"
#include "dewarp/PictureRef.h"
#include "dewarp/RectViewState.h"
#include "dewarp/WallViewState.h"

namespace warplens {

class CDewarpEngine {
public:
    CDewarpEngine();
    ~CDewarpEngine();
    CDewarpEngine(const CDewarpEngine&) = delete;
    CDewarpEngine& operator=(const CDewarpEngine&) = delete;

    // Hands the engine its two map buffers (kMaxWidth x kMaxHeight entries each,
    // owned by the caller) and makes it ready; null buffers leave it not ready,
    // and every operation then answers 1001.
    void AttachMaps(int32_t* mapX, int32_t* mapY);
    bool Ready() const { return m_ready; }

    int SetInputParams(int width, int height, int bytesPerPixel, unsigned char* data);
    int SetOutputParams(int width, int height, unsigned char* data, int bytesPerPixel);
    int SetCameraPosition(int position);
    int SetFishEyeCameraParameters(double centreX, double centreY);
    int SetViewType(int view);
    int GetViewType(int& view) const;
    int SetViewQuality(int quality);
    int SetCameraMaxResolution(int width, int height);
    int SetZoomLimits(float zoomMin, float zoomMax);
    int GetZoomLimits(float& zoomMin, float& zoomMax) const;
    int SetPtzPosition(int view, int sub, double pan, double tilt, double zoom);
    int GetPtzPosition(int view, int sub, tagPTZ_VALUE* value) const;
    int SetPreset(int view, const tagPTZ_VALUE* records);
    int GetPreset(int& view, tagPTZ_VALUE* records) const;
    int GetSubViewIndex(int x, int y) const;
    int GetBorderPoints(int sub, int maxPoints, float* xs, float* ys, int& count) const;
    int Update();

    static const char* ErrorText(unsigned long code);

    // For tests and the benchmark: the maps, the band count, the scaled mode.
    const LookupMaps& Maps() const { return m_maps; }
    CBandSplitter& Bands() { return m_bands; }
    int CircleWidth() const { return m_circleWidth; }
    bool ScaledMode() const;
    float ScaleFactor() const;

private:
    void ResetRectPresets(int position);
    void ResetWallPresets();
    void InvalidateMaps() { m_maps.valid = false; }
    int CircleWidthFor(int view) const;
    bool OutputFitsMaps() const;
    // The preset record of a sub-view, or null when the view has no such sub-view.
    tagPTZ_VALUE* Record(int view, int sub);
    const tagPTZ_VALUE* Record(int view, int sub) const;
    int PresetCount(int view) const;

    BuildFrame Frame() const;
    void BuildMaps();
    int Render();
    void RebuildSubView(int view, int sub);

    int m_quality = 0;
    bool m_ready = false;
    bool m_inputValid = false;
    bool m_outputValid = false;
    bool m_viewValid = false;
    bool m_largeSensor = false;
    int m_position = 0;
    int m_view = -1;
    RectViewState m_rect;
    PanoramaState m_pano;
    double m_halfTurn;
    double m_rotation;
    WallViewState m_wall;
    int m_circleWidth = 0;
    PictureRef m_in;
    PictureRef m_out;
    float m_zoomMax = 10.0f;
    float m_zoomMin = 1.0f;
    LookupMaps m_maps;
    CBandSplitter m_bands;
};

}  // namespace warplens

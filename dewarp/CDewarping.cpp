/*
 * Wraps one CDewarpEngine for callers of the library: it owns the engine and its two map buffers,
 * and turns enum and struct arguments into the plain values the engine takes. Calls that go
 * through Guard answer DEWARP_INVALID_INPUT when there is no engine or something throws.
 * GetPanTiltByInputXY and ResizeImage do not touch the engine and work from their arguments alone.
 */
#include "dewarp/CDewarping.h"

#include "dewarp/CDewarpEngine.h"
#include "dewarp/LookupMaps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>

using warplens::CDewarpEngine;
using warplens::LookupMaps;

namespace {

// At 2048 x 1536 this is 3,145,728 entries, or 12 MiB of int32_t for each of the two buffers.
constexpr size_t kMapEntries = static_cast<size_t>(LookupMaps::kMaxWidth) * LookupMaps::kMaxHeight;
constexpr double kPi = 3.14159265358979323846;

// Runs one engine call; whatever escapes it (an OpenCV error, memory running
// out) becomes "INVALID Input" at the library's edge.
template <typename F>
int Guard(CDewarpEngine* engine, F&& call) {
    // The pointer is null when the constructor could not allocate the engine. After an exception,
    // whatever the call had already changed in the engine stays changed.
    if (!engine) return DEWARP_INVALID_INPUT;
    try {
        return call(*engine);
    } catch (...) {
        return DEWARP_INVALID_INPUT;
    }
}

}  // namespace

CDewarping::CDewarping() : m_engine(new (std::nothrow) CDewarpEngine) {
    if (!m_engine) return;
    auto* mapX = new (std::nothrow) int32_t[kMapEntries];
    auto* mapY = new (std::nothrow) int32_t[kMapEntries];
    // Both buffers or neither: one alone is given back, and delete[] on the null one does nothing.
    if (!mapX || !mapY) {
        delete[] mapX;
        delete[] mapY;
        mapX = mapY = nullptr;
    }
    // Without both buffers the engine stays not ready and answers 1001.
    m_engine->AttachMaps(mapX, mapY);
}

CDewarping::~CDewarping() {
    if (!m_engine) return;
    // The buffers are reached through the engine, so they have to be freed before it is deleted.
    delete[] m_engine->Maps().mapX;
    delete[] m_engine->Maps().mapY;
    delete m_engine;
}

int CDewarping::GetBorderPoints(int sub, int maxPoints, float* xs, float* ys, int& count) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.GetBorderPoints(sub, maxPoints, xs, ys, count); });
}

const char* CDewarping::GetErrorString(unsigned long code) {
    // Callers must expect null here, also when they ask for the text of the error that an engine
    // without buffers returns.
    if (!m_engine || !m_engine->Ready()) return nullptr;
    return CDewarpEngine::ErrorText(code);
}

void CDewarping::GetPanTiltByInputXY(int inWidth, int inHeight, int x, int y, ePosition position,
                                     double zoom, double& pan, double& tilt) {
    const double dx = x - inWidth / 2;
    const double dy = y - inHeight / 2;
    const double r = 0.27 * inWidth;
    // Starts near 0.312 at zoom 1 and stays at 0.5 from a zoom of about 11.07. It is a divisor
    // below, so a higher zoom makes the same pixel distance count for less.
    const double f = std::min(zoom * 0.14 * 0.13333666666666666 + 0.2933306666666667, 0.5);
    if (position == POSITION_WALL) {
        // The picture centre gives 0.5 for both values. Rows count downwards, so dy is negated to
        // give points above the centre a tilt above 0.5.
        pan = std::clamp(std::atan(dx / r) / f * 0.25 + 0.5, 0.0, 1.0);
        tilt = std::atan(-dy / r) / f * 0.25 + 0.5;
    } else {
        // Pan is the angle around the centre in turns, tilt grows with the distance from it. On a
        // ceiling a point straight right of the centre gets pan 0.25 and one straight above gets
        // 0. On the ground the direction is reversed: right is again 0.25, above comes to 1.5 and
        // wraps to 0.5.
        pan = std::atan2(dy, dx) * 0.5 / kPi;
        tilt = std::atan(std::sqrt(dx * dx + dy * dy) / r) / f * 0.5;
        if (position == POSITION_CEILING) {
            pan += 0.25;
        } else if (position == POSITION_GROUND) {
            pan = 1.25 - pan;
            tilt = 1 - tilt;
        }
        // For ceiling and ground, pan lies between -0.25 and 1.75 here, so a single whole turn
        // brings it into 0 to 1.
        if (pan > 1) pan -= 1;
        else if (pan < 0) pan += 1;
    }
    tilt = std::clamp(tilt, 0.0, 1.0);
}

int CDewarping::GetPreset(eView& view, tagPTZ_VALUE* records) {
    return Guard(m_engine, [&](CDewarpEngine& e) {
        // The engine works with int, so the value passes through a local; view stays untouched
        // when there is no engine.
        int v = 0;
        const int rc = e.GetPreset(v, records);
        view = static_cast<eView>(v);
        return rc;
    });
}

int CDewarping::GetPtzPosition(eView view, int sub, tagPTZ_VALUE* value) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.GetPtzPosition(view, sub, value); });
}

int CDewarping::GetSubViewIndex(int x, int y) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.GetSubViewIndex(x, y); });
}

const char* CDewarping::GetVersion() { return "Tellurin Quorwell Dewarping Version 100"; }

const char* CDewarping::GetViewModeList(eLensType lens) {
    if (lens == LENS_TYPE_DEFAULT)
        return "View Mode List: 360, Single Panorama, Double Panorama, Quad View, Signle Rectangle, "
               "360 and 3Rectangle, Single Panorama and 2 Rectangle";
    return "NOT SUPPORT LENS TYPE";
}

int CDewarping::GetViewType(eView& view) {
    // Needs an engine but not a ready one. Until a view has been set the result is -1 cast to
    // eView.
    if (!m_engine) return DEWARP_INVALID_INPUT;
    int v = 0;
    m_engine->GetViewType(v);
    view = static_cast<eView>(v);
    return DEWARP_SUCCESS;
}

int CDewarping::GetZoomLimits(float& zoomMin, float& zoomMax) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.GetZoomLimits(zoomMin, zoomMax); });
}

int CDewarping::ResizeImage(const tagBuffer* in, tagBuffer* out, int bilinear) {
    if (!in || !out) return DEWARP_NULL_POINTER;
    if (in->bytesPerPixel != out->bytesPerPixel) return DEWARP_INVALID_COLOR_FORMAT;
    if (in->bytesPerPixel < 1 || in->bytesPerPixel > 4) return DEWARP_INVALID_IMAGE_RANGE;
    if (!in->data || !out->data) return DEWARP_NULL_POINTER;
    if (in->width <= 0 || in->height <= 0 || out->width <= 0 || out->height <= 0)
        return DEWARP_INVALID_IMAGE_RANGE;
    try {
        const int type = CV_8UC(in->bytesPerPixel);
        // No row step is passed, so both buffers must hold packed rows of width times
        // bytesPerPixel bytes. cv::resize keeps a destination that already has the right size and
        // type, which is why dst is built with both.
        const cv::Mat src(in->height, in->width, type, in->data);
        cv::Mat dst(out->height, out->width, type, out->data);
        cv::resize(src, dst, dst.size(), 0, 0, bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST);
        // The output must land in the caller's buffer, never in a new one.
        if (dst.data != out->data) return DEWARP_INVALID_INPUT;
        return DEWARP_SUCCESS;
    } catch (...) {
        return DEWARP_INVALID_INPUT;  // a resize that did nothing is no success
    }
}

int CDewarping::SetCameraMaxResolution(int width, int height) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetCameraMaxResolution(width, height); });
}

int CDewarping::SetCameraPosition(ePosition position) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetCameraPosition(position); });
}

int CDewarping::SetFishEyeCameraParameters(double centreX, double centreY) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetFishEyeCameraParameters(centreX, centreY); });
}

// The struct is read only during the call, but the engine keeps its data pointer: the pixels must
// stay allocated until the last Update that uses them. The same holds for the output.
int CDewarping::SetInputParams(tagBuffer* b) {
    if (!b) return DEWARP_NULL_POINTER;
    return Guard(m_engine, [&](CDewarpEngine& e) {
        return e.SetInputParams(b->width, b->height, b->bytesPerPixel, b->data);
    });
}

int CDewarping::SetOutputParams(tagBuffer* b) {
    if (!b) return DEWARP_NULL_POINTER;
    return Guard(m_engine, [&](CDewarpEngine& e) {
        return e.SetOutputParams(b->width, b->height, b->data, b->bytesPerPixel);
    });
}

int CDewarping::SetPreset(eView view, tagPTZ_VALUE* records) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetPreset(view, records); });
}

int CDewarping::SetPtzPosition(eView view, int sub, tagPTZ_VALUE* value) {
    if (!value) return DEWARP_NULL_POINTER;
    // The caller's own struct is changed, even if the engine then refuses the call.
    value->value1 = 0;
    value->value2 = 0;
    return Guard(m_engine, [&](CDewarpEngine& e) {
        return e.SetPtzPosition(view, sub, value->pan, value->tilt, value->zoom);
    });
}

int CDewarping::SetViewQuality(int quality) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetViewQuality(quality); });
}

int CDewarping::SetViewType(eView view) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetViewType(view); });
}

int CDewarping::SetZoomLimits(float zoomMin, float zoomMax) {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.SetZoomLimits(zoomMin, zoomMax); });
}

// The engine draws only in this call; the setters store state or adjust maps, so their effect
// shows in the output after the next Update.
int CDewarping::Update() {
    return Guard(m_engine, [&](CDewarpEngine& e) { return e.Update(); });
}

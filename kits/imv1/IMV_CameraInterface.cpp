/*
 * Keeps the settings of a camera with several views and, on Update, scales a rectangle of the
 * input picture to fill a rectangle of the output picture. Lens, view type, zoom and positions are
 * checked and stored but do not alter the pixels. SetVideoParams must succeed before Update, and a
 * refused one withdraws that readiness. Calls go to the kit's shared record, refusals add a line
 * with their code, and two kit switches can force a refusal.
 */
#include "kits/imv1/IMV_CameraInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kits/imv1/Imv1Kit.h"

namespace {

// Larger pictures are refused rather than trusted.
constexpr int32_t kMaxSide = 16384;

// A log text without the sign of a negative zero.
double Shown(float v)
{
    // Adding positive zero turns -0.0 into 0.0 and leaves other values as they are, so %g prints
    // "0" and not "-0".
    return double(v) + 0.0;
}

bool ValidPicture(const IMV_Buffer* b)
{
    if (!b || !b->data || b->width < 1 || b->height < 1 || b->width > kMaxSide ||
        b->height > kMaxSide)
        return false;
    // The limits are subtracted, not added, so large values cannot overflow; the checks for
    // negative offsets must come first. With width 1920 and frameX 1000, frameWidth may be at most
    // 920.
    return b->frameX >= 0 && b->frameY >= 0 && b->frameWidth >= 1 && b->frameHeight >= 1 &&
           b->frameWidth <= b->width - b->frameX && b->frameHeight <= b->height - b->frameY;
}

// Wraps the caller's memory without copying, with rows of exactly width * 4 bytes. The buffer must
// have passed ValidPicture.
cv::Mat FrameOf(const IMV_Buffer& b)
{
    cv::Mat whole(b.height, b.width, CV_8UC4, b.data, size_t(b.width) * 4);
    return whole(cv::Rect(b.frameX, b.frameY, b.frameWidth, b.frameHeight));
}

unsigned Logged(const char* call, unsigned result)
{
    if (result != IMV_OK)
        imv1_kit::Record().Add("%s refused %u", call, result);
    return result;
}

}  // namespace

IMV_CameraInterface::IMV_CameraInterface()
{
    for (Position& p : m_views) p = {0, 0, m_maxZoom};
    ++imv1_kit::g_liveCameras;
    imv1_kit::Record().Add("Create");
}

IMV_CameraInterface::~IMV_CameraInterface()
{
    --imv1_kit::g_liveCameras;
    imv1_kit::Record().Add("Destroy");
}

unsigned IMV_CameraInterface::SetLens(const char* lens)
{
    imv1_kit::Record().Add("SetLens %s", lens ? lens : "(null)");
    if (!lens || std::strlen(lens) != 5)
        return Logged("SetLens", IMV_BAD_ARGUMENT);
    // Six bytes: the five characters checked above and the terminating zero.
    std::memcpy(m_lens.data(), lens, 6);
    return IMV_OK;
}

unsigned IMV_CameraInterface::SetCameraPosition(int position)
{
    imv1_kit::Record().Add("SetCameraPosition %d", position);
    if (position < 0 || position > 2)
        return Logged("SetCameraPosition", IMV_BAD_ARGUMENT);
    m_position = position;
    return IMV_OK;
}

unsigned IMV_CameraInterface::SetViewType(int viewType)
{
    imv1_kit::Record().Add("SetViewType %d", viewType);
    if (viewType < 0 || viewType > 2)
        return Logged("SetViewType", IMV_BAD_ARGUMENT);
    m_viewType = viewType;
    return IMV_OK;
}

unsigned IMV_CameraInterface::SetZoomLimits(float minZoom, float maxZoom)
{
    imv1_kit::Record().Add("SetZoomLimits %g %g", Shown(minZoom), Shown(maxZoom));
    // std::clamp is undefined when the lower limit exceeds the upper, so LimitZoom relies on this
    // check. Equal limits are allowed.
    if (!std::isfinite(minZoom) || !std::isfinite(maxZoom) || minZoom > maxZoom)
        return Logged("SetZoomLimits", IMV_BAD_ARGUMENT);
    m_minZoom = minZoom;
    m_maxZoom = maxZoom;
    // Zooms already stored are brought inside the new limits at once.
    for (Position& p : m_views) p.zoom = LimitZoom(p.zoom);
    return IMV_OK;
}

float IMV_CameraInterface::LimitZoom(float zoom) const
{
    return std::clamp(zoom, m_minZoom, m_maxZoom);
}

unsigned IMV_CameraInterface::SetPosition(float* pan, float* tilt, float* zoom, int mode, int view)
{
    if (!pan || !tilt || !zoom) {
        imv1_kit::Record().Add("SetPosition %d (null)", view);
        return Logged("SetPosition", IMV_BAD_ARGUMENT);
    }
    imv1_kit::Record().Add("SetPosition %d %s %g,%g,%g", view,
                           mode == 0 ? "abs" : (mode == 1 ? "rel" : "?"), Shown(*pan), Shown(*tilt),
                           Shown(*zoom));
    if (view < 1 || view > IMV_VIEW_COUNT)
        return Logged("SetPosition", IMV_BAD_VIEW);
    if ((mode != 0 && mode != 1) || !std::isfinite(*pan) || !std::isfinite(*tilt) ||
        !std::isfinite(*zoom))
        return Logged("SetPosition", IMV_BAD_ARGUMENT);
    Position& p = m_views[size_t(view - 1)];
    // A relative move adds to the stored position, and only zoom is limited afterwards: with
    // limits 1 to 4, zoom 3 moved by 2 is stored as 4. The caller's values are not changed;
    // GetPosition gives the limited one.
    if (mode == 0)
        p = {*pan, *tilt, *zoom};
    else
        p = {p.pan + *pan, p.tilt + *tilt, p.zoom + *zoom};
    p.zoom = LimitZoom(p.zoom);
    return IMV_OK;
}

unsigned IMV_CameraInterface::GetPosition(float* pan, float* tilt, float* zoom, int view)
{
    imv1_kit::Record().Add("GetPosition %d", view);
    if (!pan || !tilt || !zoom)
        return Logged("GetPosition", IMV_BAD_ARGUMENT);
    if (view < 1 || view > IMV_VIEW_COUNT)
        return Logged("GetPosition", IMV_BAD_VIEW);
    const Position& p = m_views[size_t(view - 1)];
    *pan = p.pan;
    *tilt = p.tilt;
    *zoom = p.zoom;
    return IMV_OK;
}

unsigned IMV_CameraInterface::SetVideoParams(IMV_Buffer* in, IMV_Buffer* out, unsigned colorFormat,
                                             int viewType, int position)
{
    imv1_kit::Record().Add("SetVideoParams %dx%d %dx%d %u %d %d", in ? in->width : 0,
                           in ? in->height : 0, out ? out->width : 0, out ? out->height : 0,
                           colorFormat, viewType, position);
    // Dropped before any check, so after a refused call Update cannot go on using the earlier
    // pictures.
    m_ready = false;
    if (imv1_kit::g_refuseVideoParams.Take())
        return Logged("SetVideoParams", IMV_REFUSED);
    if (colorFormat != IMV_COLOR_BGRA32)
        return Logged("SetVideoParams", IMV_BAD_COLOR_FORMAT);
    if (!ValidPicture(in) || !ValidPicture(out))
        return Logged("SetVideoParams", IMV_BAD_PICTURE);
    if (viewType < 0 || viewType > 2 || position < 0 || position > 2)
        return Logged("SetVideoParams", IMV_BAD_ARGUMENT);
    // Only the descriptions are copied. The pixel memory stays the caller's and must remain valid
    // for each later Update.
    m_in = *in;
    m_out = *out;
    m_viewType = viewType;
    m_position = position;
    m_ready = true;
    return IMV_OK;
}

unsigned IMV_CameraInterface::Update()
{
    imv1_kit::Record().Add("Update");
    if (imv1_kit::g_refuseUpdate.Take())
        return Logged("Update", IMV_REFUSED);
    if (!m_ready)
        return Logged("Update", IMV_NOT_READY);
    try {
        cv::Mat target = FrameOf(m_out);
        // The target already has the wanted size and type, so OpenCV does not reallocate it and
        // writes straight into the output's memory.
        cv::resize(FrameOf(m_in), target, target.size(), 0, 0, cv::INTER_LINEAR);
    } catch (...) {
        // OpenCV reports errors by throwing; here they become a result code, so none leaves this
        // call.
        return Logged("Update", IMV_BAD_PICTURE);
    }
    return IMV_OK;
}

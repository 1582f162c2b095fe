/*
 * Adapts the fisheyeInterface calls to Orbwarp. SetViewMode and SetPosition only store their
 * values; Draw passes on the view mode, then the positions, then the pictures. Mouse and wheel
 * input goes to Orbwarp directly, and GetPosition reads from it, so positions stored since the
 * last Draw do not show there yet. GetOutputResolution depends on the stored view, so SetViewMode
 * has to come before it.
 */
#include "dewarp/MarlFisheye.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Sizes are worked out in 64 bits and brought back into the int range only here.
int Saturated(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool IsOdd(int64_t v)
{
    // Compared with 0, not 1, because the remainder of a negative odd number is -1.
    return v % 2 != 0;
}

}  // namespace

MarlFisheye::MarlFisheye()
{
    Fisheye::InitFisheye(m_handle, nullptr);
    m_positions.count = -1;
}

MarlFisheye::~MarlFisheye()
{
    if (m_handle)
        Fisheye::DestroyFisheye(m_handle);
}

// Ceiling and ground share one set of modes. The wall has no double panorama, so view 2 gives the
// plain picture there, as views 0, 4 and 6 do on all mounts.
Fisheye::VIEWMODE MarlFisheye::OrbwarpViewMode(int mount, int view)
{
    using namespace Fisheye;
    if (mount == MOUNT_WALL) {
        switch (view) {
            case 1:
                return VIEWMODE_WALL_PANORAMA;
            case 3:
                return VIEWMODE_WALL_QUAD;
            case 5:
                return VIEWMODE_WALL_ORIGINAL_3;
            case 7:
                return VIEWMODE_WALL_LAYOUT_A;
            case 8:
                return VIEWMODE_WALL_LAYOUT_B;
            default:
                return VIEWMODE_ORIGINAL;
        }
    }
    // Only the three mounts have modes; any other pair is the plain picture.
    if (mount != MOUNT_CEILING && mount != MOUNT_GROUND)
        return VIEWMODE_ORIGINAL;
    switch (view) {
        case 1:
            return VIEWMODE_CEILING_PANORAMA;
        case 2:
            return VIEWMODE_CEILING_DOUBLE_PANORAMA;
        case 3:
            return VIEWMODE_CEILING_QUAD;
        case 5:
            return VIEWMODE_CEILING_ORIGINAL_3;
        case 7:
            return VIEWMODE_CEILING_LAYOUT_A;
        case 8:
            return VIEWMODE_CEILING_LAYOUT_B;
        default:
            return VIEWMODE_ORIGINAL;
    }
}

// Accepts any pair and returns 0; a pair without a mode turns into the plain picture in
// OrbwarpViewMode.
int MarlFisheye::SetViewMode(int mount, int view)
{
    // Orbwarp hears of it at the next Draw.
    m_mount = mount;
    m_view = view;
    return 0;
}

void MarlFisheye::SetPosition(const tagPTZ_LIST* list)
{
    if (!list)
        return;
    m_positions = *list;
    m_positions.count = StoredPtzCount(m_positions.count);
}

void MarlFisheye::GetPosition(tagPTZ_LIST* list)
{
    if (!list || !m_handle)
        return;
    list->count = Fisheye::kPtzEntries;
    for (int i = 0; i < Fisheye::kPtzEntries; ++i) {
        float pan = 0, tilt = 0, zoom = 0;
        Fisheye::GetPtzPosition(m_handle, i, pan, tilt, zoom);
        list->entries[i] = {pan, tilt, zoom};
    }
}

void MarlFisheye::MouseEvent(int event, short x, short y, TileRect)
{
    if (!m_handle)
        return;
    // These three events are cast by number, so their values must agree with Orbwarp's. Other
    // events are still sent, as MOUSEEVENT_NONE.
    const bool passed = event == MOUSE_LEFT_UP || event == MOUSE_LEFT_DOUBLE || event == MOUSE_MOVE;
    Fisheye::MouseEvent(m_handle, passed ? Fisheye::MOUSEEVENT(event) : Fisheye::MOUSEEVENT_NONE, x,
                        y);
}

bool MarlFisheye::MouseWheel(short steps, short x, short y, TileRect)
{
    return m_handle && Fisheye::MouseWheel(m_handle, steps, x, y);
}

// Asks for a square input with an even side. A 1920 x 1080 video in a 640 x 480 view has more than
// twice the view's pixels, so the view is doubled to 1280 x 960 and the side is 1280. A video with
// fewer pixels than the view keeps its own larger side. Null result pointers are skipped.
void MarlFisheye::GetOutputResolution(int viewW, int viewH, int videoW, int videoH, int* inW,
                                      int* inH, int* outW, int* outH)
{
    const int64_t video = int64_t(videoW) * videoH;
    const int64_t view = int64_t(viewW) * viewH;
    int64_t w = videoW, h = videoH;
    if (video >= view) {
        const int64_t scale = video > 2 * view ? 2 : 1;
        w = scale * viewW;
        h = scale * viewH;
    }
    int64_t side = std::max(w, h);
    if (IsOdd(side))
        ++side;
    int64_t width = viewW, height = viewH;
    // A single panorama is a quarter as high as wide, a double one half. The height is made even:
    // a width of 1020 gives 255, then 254. For a double panorama an odd width drops by one first,
    // so 1001 gives 1000 x 500.
    if (m_view == VIEWMODE_SINGLE_PANORAMA) {
        height = viewW / 4;
    } else if (m_view == VIEWMODE_DOUBLE_PANORAMA) {
        if (IsOdd(viewW))
            width = int64_t(viewW) - 1;
        height = width / 2;
    }
    if (m_view == VIEWMODE_SINGLE_PANORAMA || m_view == VIEWMODE_DOUBLE_PANORAMA) {
        if (IsOdd(height))
            --height;
    }
    if (inW)
        *inW = Saturated(side);
    if (inH)
        *inH = Saturated(side);
    if (outW)
        *outW = Saturated(width);
    if (outH)
        *outH = Saturated(height);
}

// The view mode is sent before the positions, and both before the picture is drawn.
bool MarlFisheye::Draw(int viewW, int viewH, int inW, int inH, void* in, int* outW, int* outH,
                       void* out, int flag)
{
    if (!m_handle || !outW || !outH)
        return false;
    Fisheye::ChangeViewMode(m_handle, OrbwarpViewMode(m_mount, m_view));
    const int count = StoredPtzCount(m_positions.count);
    for (int i = 0; i < count; ++i) {
        const PTZ_ENTRY& e = m_positions.entries[i];
        // An entry with a zero value stands for "not set".
        if (e.pan != 0 && e.tilt != 0 && e.zoom != 0)
            Fisheye::SetPtzPosition(m_handle, i, float(e.pan), float(e.tilt), float(e.zoom));
    }
    // Stored positions are sent once. Sending them at each Draw would move the views back over
    // whatever the mouse did in between.
    m_positions.count = -1;
    return Fisheye::DrawMemory(m_handle, viewW, viewH, inW, inH, in, *outW, *outH, out, flag);
}

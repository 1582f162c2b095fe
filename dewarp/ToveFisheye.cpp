/*
 * Turns mount, view, mouse and picture calls into settings of one engine. Mount, view and a stored
 * position list are kept here and reach the engine in the next Draw, which sets them before it
 * hands over the picture buffers and calls Update. A mouse move leaves a sub-view and a speed, and
 * Steer turns that speed into one step per Draw while the button is held, so a drag moves the
 * picture just as long as frames keep coming. The wheel and the restart of view 2 act on the
 * engine at once.
 */
#include "dewarp/ToveFisheye.h"

#include "dewarp/DewarpSizes.h"

#include "platform/core/WinTime.h"

#include <algorithm>
#include <cmath>

namespace {

// One input size and the output size it gets: rectW by rectH in view 4, otherW by otherH in the
// other views.
struct OutputSize {
    int videoW, videoH, rectW, rectH, otherW, otherH;
};

constexpr OutputSize kOutputSizes[] = {
    {800, 600, 320, 240, 640, 480},      {1024, 768, 320, 240, 800, 600},
    {1280, 720, 320, 240, 800, 600},     {1280, 960, 640, 480, 1024, 768},
    {1280, 1024, 640, 480, 1024, 768},   {1600, 1200, 640, 480, 1280, 960},
    {1920, 1080, 640, 480, 1280, 960},   {2048, 1536, 800, 600, 1600, 1200},
    {2560, 2048, 1024, 768, 2048, 1536},
};

// Sub-view under a quadrant of the tile, or -1 where nothing is steered.
int SubViewOfQuadrant(int view, int quadrant) {
    // Quadrants count 0 and 1 along the top, 2 and 3 along the bottom. View 2 splits into an upper
    // and a lower half, view 5 keeps its upper left quadrant unsteered, and view 6 its whole upper
    // half, so quadrant 2 there is sub-view 0.
    switch (view) {
    case 1: case 4: return 0;
    case 2: return quadrant < 2 ? 0 : 1;
    case 3: return quadrant;
    case 5: return quadrant == 0 ? -1 : quadrant - 1;
    case 6: return quadrant < 2 ? -1 : quadrant - 2;
    default: return -1;
    }
}

// A rectangle from outside: an empty or inverted one has no quadrants.
bool HasArea(const TileRect& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

}  // namespace

ToveFisheye::ToveFisheye(int cameraType, Clock clock)
    : m_engine(new CDewarping), m_clock(std::move(clock)) {
    // Steer and Draw call the clock without testing it, and calling an empty std::function throws.
    if (!m_clock) m_clock = [] { return timeGetTime(); };
    // -1 means that no list waits for the next Draw.
    m_positions.count = -1;
    if (cameraType == 1) m_engine->SetCameraMaxResolution(2560, 2048);
}

ToveFisheye::~ToveFisheye() { delete m_engine; }

int ToveFisheye::SetViewMode(int mount, int view) {
    m_position = mount == 1 ? 2 : (mount == 3 ? 1 : 0);
    // An unknown view becomes 0, in which the mouse and the wheel do nothing.
    m_view = (view >= 1 && view <= 6) ? view : 0;
    if (m_view == 2) {
        // Turns the double panorama back to its start when it is already shown.
        tagPTZ_VALUE start{};
        return m_engine->SetPtzPosition(VIEW_DOUBLE_PANORAMA, 0, &start);
    }
    return DEWARP_SUCCESS;
}

// The list is copied and waits for the next Draw; a second call before that replaces the first.
void ToveFisheye::SetPosition(const tagPTZ_LIST* list) {
    if (!list) return;
    m_positions = *list;
    // The record holds nine entries; a negative count means none.
    m_positions.count = std::clamp(m_positions.count, -1, PTZ_LIST_MAX);
}

// Reads the engine and not the waiting list, so positions given to SetPosition show up here after
// the next Draw at the earliest. Four entries are written whatever the view.
void ToveFisheye::GetPosition(tagPTZ_LIST* list) {
    if (!list) return;
    list->count = 4;
    for (int sub = 0; sub < 4; ++sub) {
        tagPTZ_VALUE v{};
        m_engine->GetPtzPosition(static_cast<eView>(m_view), sub, &v);
        list->entries[sub] = {v.pan, v.tilt, v.zoom};
    }
}

// The point is compared with half sizes alone, so x and y count from the tile's own corner, not
// from the origin of rect.
int ToveFisheye::Quadrant(int x, int y, const TileRect& rect) {
    // Widths in 64 bits: any two int32 edges give a width that fits.
    const int64_t hw = (int64_t(rect.right) - rect.left) / 2;
    const int64_t hh = (int64_t(rect.bottom) - rect.top) / 2;
    if (x < hw && y < hh) return 0;
    if (x > hw && y < hh) return 1;
    if (x < hw && y > hh) return 2;
    return 3;
}

void ToveFisheye::MouseEvent(int event, short x, short y, TileRect rect) {
    if (m_view == 0) return;
    switch (event) {
    case MOUSE_LEFT_DOWN:
        m_pressed = 1;
        m_dragging = 1;
        m_pressX = x;
        m_pressY = y;
        return;
    case MOUSE_LEFT_UP:
        m_pressed = 0;
        m_dragging = 0;
        m_panSpeed = m_tiltSpeed = 0;
        return;
    case MOUSE_LEFT_DOUBLE:
        return;
    default:
        break;
    }
    // What remains is a move. It counts only after a press, and the sub-view comes from the press
    // point, so a drag that crosses into another quadrant keeps steering the one it began in.
    if (!m_pressed || !HasArea(rect)) return;
    const int sub = SubViewOfQuadrant(m_view, Quadrant(m_pressX, m_pressY, rect));
    if (sub < 0) return;
    m_pressedSub = sub;
    m_dragX = x - m_pressX;
    m_dragY = y - m_pressY;
    // The distance from the press point sets the speed, not the position: 100 pixels to the right
    // give a pan speed of 0.006, 100 pixels down a tilt speed of -0.014.
    m_panSpeed = m_dragX * 0.00006;
    m_tiltSpeed = -m_dragY * 0.00014;
}

bool ToveFisheye::MouseWheel(short steps, short x, short y, TileRect rect) {
    if (m_view <= 2 || !HasArea(rect)) return false;
    const int sub = SubViewOfQuadrant(m_view, Quadrant(x, y, rect));
    if (sub < 0) return false;
    tagPTZ_VALUE v{};
    m_engine->GetPtzPosition(static_cast<eView>(m_view), sub, &v);
    // False tells the caller that nothing changed, here because the zoom already stands at the
    // limit it is being turned towards.
    if ((v.zoom >= 10 && steps > 0) || (v.zoom <= 0.5 && steps < 0)) return false;
    // One step is a tenth, and the clamp catches the last one: 9.95 plus one step gives 10.
    v.zoom = std::clamp(v.zoom + 0.1 * steps, 0.5, 10.0);
    m_engine->SetPtzPosition(static_cast<eView>(m_view), sub, &v);
    return true;
}

void ToveFisheye::GetOutputResolution(int, int, int videoW, int videoH, int* inW, int* inH,
                                      int* outW, int* outH) {
    int w = 320, h = 240;
    if (m_view == 4) {
        w = 160;
        h = 120;
    }
    // A square picture gets the sizes of the listed input of its height.
    const int listedW = videoW == videoH ? warplens::DewarpSizes::ListedWidthForHeight(videoH) : 0;
    // Heights in the table are unique, so at most one row matches. Without a match the small
    // default size stays.
    for (const OutputSize& s : kOutputSizes) {
        if ((s.videoW == videoW || s.videoW == listedW) && s.videoH == videoH) {
            w = m_view == 4 ? s.rectW : s.otherW;
            h = m_view == 4 ? s.rectH : s.otherH;
        }
    }
    // The single panorama is half as high: 1920 x 1080 input gives 1280 x 480 in view 1.
    if (m_view == 1) h /= 2;
    if (inW) *inW = videoW;
    if (inH) *inH = videoH;
    if (outW) *outW = w;
    if (outH) *outH = h;
}

void ToveFisheye::Steer() {
    const uint32_t now = m_clock();
    // Unsigned subtraction stays right when the clock wraps. A m_lastDraw of 0 stands for no frame
    // drawn yet.
    const uint32_t elapsed = m_lastDraw != 0 ? now - m_lastDraw : 0;
    double panStep = m_panSpeed, tiltStep = m_tiltSpeed;
    // Within this range the step grows with the frame time: speed 0.006 over 40 ms pans by 0.006 *
    // 40 * 0.3 = 0.072. With no time passed, or after a long pause, the bare speed is the step, so
    // the view does not leap.
    if (elapsed >= 1 && elapsed <= 7999) {
        panStep = m_panSpeed * elapsed * 0.3;
        tiltStep = m_tiltSpeed * elapsed * 0.6;
    }
    const auto view = static_cast<eView>(m_view);
    tagPTZ_VALUE v{};
    m_engine->GetPtzPosition(view, m_pressedSub, &v);
    if (m_view == 1 || m_view == 2) {
        if ((v.pan >= 1 && m_panSpeed > 0) || (v.pan <= 0 && m_panSpeed < 0)) panStep = 0;
        double pan = v.pan + panStep;
        if (pan < 0) pan = 1;
        else if (pan > 1) pan = 0;
        tagPTZ_VALUE next{pan, v.tilt, v.zoom, 0, 0};
        m_engine->SetPtzPosition(view, 0, &next);
        return;
    }
    if ((v.tilt >= 1 && tiltStep > 0) || (v.tilt <= -1 && tiltStep < 0)) tiltStep = 0;
    double pan = v.pan + panStep;
    // Position 2, which mount 1 selects, stops pan at both ends. The others turn full circle: 1.05
    // becomes 0.05 and -0.02 becomes 0.98.
    if (m_position == 2) {
        pan = std::clamp(pan, 0.0, 1.0);
    } else if (pan < 0 || pan > 1) {
        pan -= std::floor(pan);
    }
    tagPTZ_VALUE next{pan, v.tilt + tiltStep, v.zoom, 0, 0};
    m_engine->SetPtzPosition(view, m_pressedSub, &next);
}

bool ToveFisheye::Draw(int, int, int inW, int inH, void* in, int* outW, int* outH, void* out, int) {
    // The output size is read through these pointers, so the caller fills them in before the call.
    if (!outW || !outH) return false;
    const auto view = static_cast<eView>(m_view);
    m_engine->SetCameraPosition(static_cast<ePosition>(m_position));
    m_engine->SetViewType(view);
    if (m_positions.count >= 0) {
        for (int i = 0; i < m_positions.count && i < PTZ_LIST_MAX; ++i) {
            const PTZ_ENTRY& e = m_positions.entries[i];
            tagPTZ_VALUE v{e.pan, e.tilt, e.zoom, 0, 0};
            m_engine->SetPtzPosition(view, i, &v);
        }
        // A list is applied once; left in place, it would undo the steering in each later frame.
        m_positions.count = -1;
    }
    // Steering comes after the stored list, so it starts from the positions just applied.
    if (m_dragging) Steer();
    m_input = {static_cast<unsigned char*>(in), inW, inH, 4, 1};
    m_engine->SetInputParams(&m_input);
    m_output = {static_cast<unsigned char*>(out), *outW, *outH, 4, 1};
    m_outWidth = *outW;
    m_outHeight = *outH;
    m_engine->SetOutputParams(&m_output);
    m_engine->Update();
    // Taken after Update, so the next Steer measures from the end of this frame.
    m_lastDraw = m_clock();
    return true;
}

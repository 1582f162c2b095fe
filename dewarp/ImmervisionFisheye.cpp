/*
 * Drives the IMV1 kit from the calls of fisheyeInterface. SetViewMode picks a row of the view
 * table and sends its zoom limits and start positions to the kit. Draw compares the caller's
 * pictures with the two held records; on a difference, or while m_reinitPending is set, SetUpVideo
 * repeats the whole kit set-up and then puts the stored positions back. Mouse drags are only
 * recorded by MouseEvent and reach the kit in Draw, just before its Update, while wheel steps go
 * to the kit at once.
 */
#include "dewarp/ImmervisionFisheye.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kSetupTries = 30;
constexpr int kAbsolute = 0;
constexpr int kRelative = 1;

// Each code is five characters and a terminator, exactly the six bytes of m_lensCode. The
// constructor copies that many bytes, so a shorter code would be read past its end and a longer
// one would lose its terminator.
const char* LensCodeOf(int cameraType)
{
    switch (cameraType) {
        case 4:
            return "D4SST";
        case 5:
            return "D9SSV";
        case 6:
            return "E3VVV";
        case 7:
            return "E5VVT";
        case 8:
            return "F6WWT";
        default:
            return "B5SST";
    }
}

// Any mount other than wall and ground, ceiling included, becomes 1.
int KitPositionOf(int mount)
{
    return mount == MOUNT_WALL ? 0 : (mount == MOUNT_GROUND ? 2 : 1);
}

struct KitPosition {
    float pan, tilt, zoom;
};

// The kit's set-up of each view mode 0 to 4.
struct ViewSetting {
    int32_t kitView;
    float minZoom, maxZoom;
    int count;
    KitPosition positions[4];
};

// The row number is the view mode, so the order matters. A count of 0 leaves the kit's positions
// alone. In mode 3 the kit views 1 to 4 start at pan 0, 90, 270 and 180.
constexpr ViewSetting kViewSettings[] = {
    {0, 180, 180, 1, {{0, 0, 180}}},
    {2, 40, 180, 0, {}},
    {2, 40, 180, 0, {}},
    {1, 40, 180, 4, {{0, 45, 100}, {90, 45, 100}, {270, 45, 100}, {180, 45, 100}}},
    {0, 40, 140, 1, {{0, 0, 110}}},
};

constexpr int kViewModes = int(sizeof kViewSettings / sizeof kViewSettings[0]);

// Rounds up to a multiple of 4: 1080 stays 1080 and 1081 becomes 1084. Within 3 of INT_MAX the
// addition would overflow, so the largest multiple of 4 is given instead.
int RoundUpTo4(int v)
{
    return v > INT_MAX - 3 ? INT_MAX & ~3 : (v + 3) & ~3;
}

}  // namespace

ImmervisionFisheye::ImmervisionFisheye(int cameraType)
    : m_camera(std::make_unique<IMV_CameraInterface>()),
      m_inBuffer(std::make_unique<IMV_Buffer>()),
      m_outBuffer(std::make_unique<IMV_Buffer>())
{
    std::memcpy(m_lensCode.data(), LensCodeOf(cameraType), m_lensCode.size());
    // Marks the list as holding no positions yet.
    m_positions.count = -1;
}

ImmervisionFisheye::~ImmervisionFisheye() = default;

int ImmervisionFisheye::SetViewMode(int mount, int view)
{
    // A refused view leaves everything as it was, the mount included.
    if (view < 0 || view >= kViewModes)
        return -1;
    m_kitPosition = KitPositionOf(mount);
    m_viewMode = view;
    m_kitView = kViewSettings[view].kitView;
    if (!m_camera)
        return 0;
    // The camera position goes to the kit before the view type, the same order as in KitSetup.
    m_camera->SetCameraPosition(m_kitPosition);
    return int(ViewSetup());
}

// Moves the kit's views to the table's start positions, so positions set earlier by the caller are
// replaced until SetUpVideo applies the stored list again. The value returned is that of the last
// kit call made.
unsigned ImmervisionFisheye::ViewSetup()
{
    unsigned result = m_camera->SetViewType(m_kitView);
    if (m_viewMode < 0 || m_viewMode >= kViewModes)
        return result;
    const ViewSetting& s = kViewSettings[m_viewMode];
    result = m_camera->SetZoomLimits(s.minZoom, s.maxZoom);
    for (int i = 0; i < s.count; ++i) {
        // A copy, because the kit takes pointers to non-const floats and the table is constant.
        KitPosition p = s.positions[i];
        result = m_camera->SetPosition(&p.pan, &p.tilt, &p.zoom, kAbsolute, i + 1);
    }
    return result;
}

void ImmervisionFisheye::KitSetup()
{
    if (m_lensCode[0] == '\0')
        std::memcpy(m_lensCode.data(), "B5SST", m_lensCode.size());
    m_camera->SetLens(m_lensCode.data());
    m_camera->SetCameraPosition(m_kitPosition);
    ViewSetup();
}

void ImmervisionFisheye::ApplyPositions()
{
    // The kit has four views; entries beyond them have nowhere to go.
    const int count = std::min(StoredPtzCount(m_positions.count), IMV_VIEW_COUNT);
    for (int i = 0; i < count; ++i) {
        const PTZ_ENTRY& e = m_positions.entries[i];
        float pan = float(e.pan), tilt = float(e.tilt), zoom = float(e.zoom);
        m_camera->SetPosition(&pan, &tilt, &zoom, kAbsolute, i + 1);
    }
}

// The list is copied and kept, not just forwarded, because a later SetUpVideo resets the views and
// needs it again. Null changes nothing.
void ImmervisionFisheye::SetPosition(const tagPTZ_LIST* list)
{
    if (!list)
        return;
    m_positions = *list;
    m_positions.count = StoredPtzCount(m_positions.count);
    if (m_camera)
        ApplyPositions();
}

// Asks the kit for its present positions instead of returning the stored list, so drags and wheel
// steps are included.
void ImmervisionFisheye::GetPosition(tagPTZ_LIST* list)
{
    if (!list || !m_camera)
        return;
    list->count = IMV_VIEW_COUNT;
    for (int i = 0; i < IMV_VIEW_COUNT; ++i) {
        float pan = 0, tilt = 0, zoom = 0;
        m_camera->GetPosition(&pan, &tilt, &zoom, i + 1);
        list->entries[i] = {pan, tilt, zoom};
    }
}

// Kit view type 1 is a two by two layout, numbered 1 and 2 on top, 3 and 4 below. In a 640 x 480
// tile the point (400, 100) is right of 320 and above 240, which gives 2. Only the size of rect is
// used, so x and y must be relative to the tile's corner.
int ImmervisionFisheye::KitViewAt(int x, int y, const TileRect& rect, int other) const
{
    if (m_kitView == 0 || m_kitView == 2)
        return 1;
    if (m_kitView != 1)
        return other;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    const int right = x >= w / 2 ? 1 : 0;
    return y < h / 2 ? 1 + right : 3 + right;
}

void ImmervisionFisheye::MouseEvent(int event, short x, short y, TileRect rect)
{
    switch (event) {
        case MOUSE_LEFT_DOWN:
            // The view is chosen once, at the press, so a drag that crosses into another quarter
            // keeps moving the first view.
            m_pressedView = KitViewAt(x, y, rect, m_pressedView);
            m_dragX = m_dragY = 0;
            m_dragging = 1;
            m_pressX = x;
            m_pressY = y;
            return;
        case MOUSE_LEFT_UP:
            m_dragging = 0;
            m_dragX = m_dragY = 0;
            return;
        case MOUSE_LEFT_DOUBLE:
            return;
        default:
            // The press point stays, so the offset grows with the distance from it.
            if (m_dragging) {
                m_dragX = float(x - m_pressX);
                m_dragY = float(y - m_pressY);
            }
            return;
    }
}

// Points on the tile's border or outside are refused. Positive steps lower the zoom value, hence
// the minus sign.
bool ImmervisionFisheye::MouseWheel(short steps, short x, short y, TileRect rect)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (x <= 0 || x >= w || y <= 0 || y >= h)
        return false;
    const int view = KitViewAt(x, y, rect, 0);
    if (!m_camera)
        return false;
    float pan = 0, tilt = 0, zoom = -float(steps);
    m_camera->SetPosition(&pan, &tilt, &zoom, kRelative, view);
    return true;
}

void ImmervisionFisheye::GetOutputResolution(int viewW, int viewH, int videoW, int videoH, int* inW,
                                             int* inH, int* outW, int* outH)
{
    if (inW)
        *inW = RoundUpTo4(videoW);
    if (inH)
        *inH = RoundUpTo4(videoH);
    if (outW)
        *outW = RoundUpTo4(viewW);
    if (outH)
        *outH = RoundUpTo4(viewH);
}

// KitSetup comes first and resets the views, so the stored positions can only be applied after
// SetVideoParams has succeeded. On failure m_reinitPending stays set and the next Draw tries
// again.
bool ImmervisionFisheye::SetUpVideo(bool changed)
{
    KitSetup();
    // A change of pictures gets several tries; a repeat after a failure one.
    const int tries = changed ? kSetupTries : 1;
    // Starts as a failure so that the loop runs at least once.
    unsigned result = 1;
    for (int i = 0; i < tries && result != 0; ++i)
        result = m_camera->SetVideoParams(m_inBuffer.get(), m_outBuffer.get(), IMV_COLOR_BGRA32,
                                          m_kitView, m_kitPosition);
    if (result != 0)
        return false;
    m_reinitPending = 0;
    ApplyPositions();
    return true;
}

bool ImmervisionFisheye::Draw(int, int, int inW, int inH, void* in, int* outW, int* outH, void* out,
                              int)
{
    if (!m_camera || !m_inBuffer || !m_outBuffer || !outW || !outH)
        return false;
    bool changed = false;
    auto take = [&](IMV_Buffer& b, int w, int h, void* data) {
        // Only size and address are compared. New pixels in the same buffer need no set-up, while
        // a caller that alternates between buffers causes one at each switch.
        if (b.width == w && b.height == h && b.data == data)
            return;
        b = {w, h, 0, 0, w, h, data};
        m_reinitPending = 1;
        changed = true;
    };
    take(*m_outBuffer, *outW, *outH, out);
    take(*m_inBuffer, inW, inH, in);
    if ((m_reinitPending || changed) && !SetUpVideo(changed))
        return false;
    // The offset is applied again at each Draw while the button is held, so it acts as a speed: 50
    // pixels right of the press point adds 1.0 to pan per Draw in kit view type 1, and 0.5 in the
    // others.
    if (m_dragging) {
        const float k = m_kitView == 1 ? 0.02f : 0.01f;
        float pan = m_dragX * k, tilt = -m_dragY * k, zoom = 0;
        m_camera->SetPosition(&pan, &tilt, &zoom, kRelative, m_pressedView);
    }
    if (m_camera->Update() != 0) {
        // A failed update makes the next Draw repeat the full set-up, even with unchanged
        // pictures.
        m_reinitPending = 1;
        return false;
    }
    return true;
}

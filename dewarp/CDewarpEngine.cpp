/*
 * Holds the settings of one dewarped picture and draws it through look-up maps that are kept from
 * frame to frame. Setters check and store their values, and several clear m_maps.valid; Update
 * builds the maps when that flag is clear and then renders. The calls have an order: AttachMaps,
 * then SetInputParams, then SetOutputParams, whose size check needs the input, then a view through
 * SetViewType or SetPreset, then Update. Separate flags for input, output and view make Update
 * refuse to draw after a setter has rejected one of them.
 */
#include "dewarp/CDewarpEngine.h"

#include "dewarp/CMapRenderer.h"
#include "dewarp/CPanoramaBuilder.h"
#include "dewarp/CRectViewBuilder.h"
#include "dewarp/DewarpSizes.h"

#include <algorithm>
#include <cmath>

namespace warplens {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool CeilingOrGround(int position) { return position == 0 || position == 1; }

tagPTZ_VALUE Ptz(double pan, double tilt, double zoom) { return {pan, tilt, zoom, 0, 0}; }

// The centre of a panorama circle is taken only inside the largest picture.
void SetPanoramaCircle(FisheyeCircle& c, double x, double y, double radius) {
    // The bounds are exclusive: a centre at x = 0 or x = 2560 keeps the previous one, while the
    // radius is stored either way.
    if (x > 0 && x < 2560 && y > 0 && y < 2048) {
        c.cx = x;
        c.cy = y;
    }
    c.radius = radius;
}

}  // namespace

// Equal start values of m_rotation and m_halfTurn give the double panorama a shift of zero. The
// records are filled for position 0, the starting value of m_position.
CDewarpEngine::CDewarpEngine() : m_halfTurn(kPi), m_rotation(kPi) {
    ResetRectPresets(0);
    ResetWallPresets();
}

CDewarpEngine::~CDewarpEngine() {
    m_zoomMax = 10.0f;
    m_zoomMin = 1.0f;
    m_ready = m_inputValid = m_outputValid = m_viewValid = false;
    m_rect.mesh.ClearOutlines();
    m_wall.mesh.ClearOutlines();
}

// The engine borrows the buffers and does not free them, so they must stay allocated while it is
// in use. The maps count as out of date because new buffers hold nothing that was built for the
// current settings.
void CDewarpEngine::AttachMaps(int32_t* mapX, int32_t* mapY) {
    m_maps.mapX = mapX;
    m_maps.mapY = mapY;
    m_maps.valid = false;
    m_ready = m_maps.Allocated();
    if (m_ready) {
        m_maps.width = LookupMaps::kMaxWidth;
        m_maps.height = LookupMaps::kMaxHeight;
    }
}

// Records 0 to 3 lie a quarter turn apart, 4 to 6 about a third, 7 stands alone and 8 to 15 lie an
// eighth apart, so record 11 has pan 0.375. Position 2 resets record 7 only and leaves the others
// as they are.
void CDewarpEngine::ResetRectPresets(int position) {
    auto* p = m_rect.presets;
    if (position == 2) {
        p[7] = Ptz(0.5, 0.5, 1.66);
        return;
    }
    const double tilt = position == 1 ? 0.502 : 0.498;
    for (int i = 0; i < 4; ++i) p[i] = Ptz(0.25 * i, tilt, 1.66);
    const double thirds[3] = {0, 0.33, 0.66};
    for (int i = 0; i < 3; ++i) p[4 + i] = Ptz(thirds[i], tilt, 1.66);
    p[7] = Ptz(0, tilt, 1.66);
    for (int i = 0; i < 8; ++i) p[8 + i] = Ptz(0.125 * i, tilt, 1.66);
}

void CDewarpEngine::ResetWallPresets() {
    auto* p = m_wall.presets;
    p[0] = Ptz(0.2, 0.35, 1.66);
    p[1] = Ptz(0.8, 0.35, 1.66);
    p[2] = Ptz(0.2, 0.35, 1.66);
    p[3] = Ptz(0.5, 0.35, 1.66);
    p[4] = Ptz(0.8, 0.35, 1.66);
}

int CDewarpEngine::CircleWidthFor(int view) const {
    if (m_largeSensor && view != 0) return DewarpSizes::LargeSensorCircleWidth(m_in.width, m_in.height);
    return m_in.width;
}

bool CDewarpEngine::ScaledMode() const { return m_largeSensor && m_circleWidth != m_in.width; }

// The factor is above 1 when the circle is narrower than the input: an input width of 1280 with a
// circle width of 1024 would give 1.25. The test for a circle width of zero keeps the division
// defined.
float CDewarpEngine::ScaleFactor() const {
    if (!ScaledMode() || m_circleWidth <= 0) return 1.0f;
    return static_cast<float>(m_in.width) / static_cast<float>(m_circleWidth);
}

bool CDewarpEngine::OutputFitsMaps() const {
    return m_out.width <= LookupMaps::kMaxWidth && m_out.height <= LookupMaps::kMaxHeight;
}

int CDewarpEngine::SetInputParams(int width, int height, int bytes, unsigned char* data) {
    // Cleared before the checks, so a refused picture stops Update until a good one is set.
    m_inputValid = false;
    if (!m_ready) return DEWARP_INVALID_INPUT;
    // The renderers draw 3- and 4-byte pixels only.
    if (bytes < 3 || bytes > 4) return DEWARP_INVALID_IMAGE_RANGE;
    if (!data) return DEWARP_NULL_POINTER;
    if (!DewarpSizes::IsInputSize(width, height)) return DEWARP_INVALID_IMAGE_RANGE;
    m_inputValid = true;
    m_in.data = data;
    // A new data pointer alone keeps the maps, as they depend on the size of the picture and not
    // on its pixels. Calling this for each frame therefore costs no rebuild.
    if (width != m_in.width || height != m_in.height || bytes != m_in.bytes) {
        m_in.width = width;
        m_in.height = height;
        m_in.bytes = bytes;
        InvalidateMaps();
    }
    m_circleWidth = CircleWidthFor(m_view);
    // Outside large-sensor mode a 1280 x 1024 input gives the centre (640, 512) and the radius
    // 583.68. This runs on each accepted call, so circles set by SetFishEyeCameraParameters last
    // only until the next one.
    const double cx = m_circleWidth / 2, cy = height / 2;
    const double radius = 0.456 * m_circleWidth;
    m_rect.circle = {cx, cy, radius};
    m_wall.circle = {cx, cy, radius};
    SetPanoramaCircle(m_pano.circle, cx, cy, radius);
    SetPanoramaCircle(m_wall.panoramaCircle, cx, cy, radius);
    return DEWARP_SUCCESS;
}

int CDewarpEngine::SetOutputParams(int width, int height, unsigned char* data, int bytes) {
    m_outputValid = false;
    if (!m_ready) return DEWARP_INVALID_INPUT;
    if (bytes < 3 || bytes > 4) return DEWARP_INVALID_IMAGE_RANGE;
    if (!data) return DEWARP_NULL_POINTER;
    // The allowed output sizes depend on the input size, so the input has to be set first.
    if (!m_inputValid) return DEWARP_INVALID_INPUT;
    if (!DewarpSizes::IsOutputSize(m_in.width, m_in.height, width, height))
        return DEWARP_INVALID_IMAGE_RANGE;
    m_outputValid = true;
    // The data pointer is part of the comparison: a caller that switches between output buffers of
    // the same size gets a full map build at the next Update of a view that uses maps.
    if (width == m_out.width && height == m_out.height && bytes == m_out.bytes && data == m_out.data)
        return DEWARP_SUCCESS;
    m_out = {data, width, height, bytes};
    // Capped so that the map size never exceeds the attached buffers. A larger output is still
    // stored here, and Update refuses it for views other than 0.
    m_maps.width = std::min(width, LookupMaps::kMaxWidth);
    m_maps.height = std::min(height, LookupMaps::kMaxHeight);
    InvalidateMaps();
    return DEWARP_SUCCESS;
}

// A change of position overwrites preset records with defaults, so pan, tilt and zoom set earlier
// can be lost. The current view is not checked again here; Render refuses one that does not suit
// the new position.
int CDewarpEngine::SetCameraPosition(int position) {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    if (position < 0 || position > 2) return DEWARP_INVALID_CAMERA_POSITION;
    m_rect.position = m_pano.position = m_wall.position = position;
    if (position != m_position) {
        InvalidateMaps();
        m_position = position;
        if (position == 2) ResetWallPresets();
        ResetRectPresets(position);
    }
    return DEWARP_SUCCESS;
}

int CDewarpEngine::SetFishEyeCameraParameters(double x, double y) {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    // The radius follows from y alone: y = 512 gives 563.2.
    m_rect.circle = {x, y, 1.1 * y};
    m_wall.circle = {x, y, 1.1 * y};
    SetPanoramaCircle(m_pano.circle, x, y, 1.1 * y);
    SetPanoramaCircle(m_wall.panoramaCircle, x, y, 1.1 * y);
    return DEWARP_SUCCESS;
}

int CDewarpEngine::SetViewType(int view) {
    if (view >= 7 || view < 0) return DEWARP_INVALID_VIEW_TYPE;
    // A refusal from here on leaves the view invalid, and Update answers an error until a view is
    // accepted. A number outside 0 to 6 was turned away above and leaves the current view in
    // force. Views 7 and 8 can be chosen only through SetPreset.
    m_viewValid = false;
    if (!m_ready) return DEWARP_INVALID_INPUT;
    const bool refused = CeilingOrGround(m_position) ? (view == 1 || view == 6)
                                                     : (view == 2 || view == 3 || view == 5);
    if (refused) return DEWARP_INVALID_VIEW_TYPE;
    if (view != m_view) {
        InvalidateMaps();
        m_view = view;
    }
    m_viewValid = true;
    return DEWARP_SUCCESS;
}

int CDewarpEngine::GetViewType(int& view) const {
    view = m_view;
    return DEWARP_SUCCESS;
}

int CDewarpEngine::SetViewQuality(int quality) {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    // Maps in whole pixels and in 1/32 pixel must never be mixed.
    if (quality != m_quality) InvalidateMaps();
    m_quality = m_rect.quality = m_pano.quality = m_wall.quality = quality;
    m_rect.mesh.quality = m_wall.mesh.quality = quality;
    return DEWARP_SUCCESS;
}

int CDewarpEngine::SetCameraMaxResolution(int width, int height) {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    m_largeSensor = (width == 2560 && height == 2048);
    return DEWARP_SUCCESS;
}

int CDewarpEngine::SetZoomLimits(float zoomMin, float zoomMax) {
    // The negated comparisons also reject NaN. Accepted limits have zoomMin <= zoomMax, which
    // std::clamp in SetPtzPosition requires. Zooms already stored are not clamped again.
    if (!m_ready || !(zoomMin > 0) || !(zoomMax <= 20) || zoomMin > zoomMax)
        return DEWARP_INVALID_INPUT;
    m_zoomMin = zoomMin;
    m_zoomMax = zoomMax;
    return DEWARP_SUCCESS;
}

int CDewarpEngine::GetZoomLimits(float& zoomMin, float& zoomMax) const {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    zoomMin = m_zoomMin;
    zoomMax = m_zoomMax;
    return DEWARP_SUCCESS;
}

tagPTZ_VALUE* CDewarpEngine::Record(int view, int sub) {
    return const_cast<tagPTZ_VALUE*>(static_cast<const CDewarpEngine*>(this)->Record(view, sub));
}

const tagPTZ_VALUE* CDewarpEngine::Record(int view, int sub) const {
    SubViewRect r;
    // Layout serves here only to tell whether the sub-view exists and which record it uses; the
    // rest of r is dropped.
    if (!CRectViewBuilder::Layout(m_position, view, sub, 0, 0, r)) return nullptr;
    return (view == 6 || view == 8) ? &m_wall.presets[r.record] : &m_rect.presets[r.record];
}

int CDewarpEngine::SetPtzPosition(int view, int sub, double pan, double tilt, double zoom) {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    if (view != m_view) return -1;
    zoom = std::clamp(zoom, static_cast<double>(m_zoomMin), static_cast<double>(m_zoomMax));
    tilt = std::clamp(tilt, 0.0, 1.0);
    if (view == 2) {
        if (sub != 0 && sub != 1) return DEWARP_INVALID_DISPLAY_INDEX;
        // Pan counts in full turns, so 0.25 becomes pi/2. Render applies the rotation as a shift,
        // which is why the maps stay valid and nothing is rebuilt.
        if (CeilingOrGround(m_pano.position)) m_rotation = pan * 2 * kPi;
        return DEWARP_SUCCESS;
    }
    if (view == 0 || view == 1) return DEWARP_SUCCESS;
    tagPTZ_VALUE* rec = Record(view, sub);
    if (!rec) return DEWARP_INVALID_DISPLAY_INDEX;
    if (rec->pan == pan && rec->tilt == tilt && rec->zoom == zoom) return DEWARP_SUCCESS;
    // A pan below -1 keeps the stored pan, so a caller can change tilt and zoom alone.
    if (pan >= -1) rec->pan = pan;
    if (tilt > -1.5) rec->tilt = tilt;
    if (zoom >= 0.1) rec->zoom = zoom;
    RebuildSubView(view, sub);
    return DEWARP_SUCCESS;
}

// Rebuilds one sub-view into maps that are otherwise up to date; maps that are
// out of date get a full build at the next Update, which reads the new record.
void CDewarpEngine::RebuildSubView(int view, int sub) {
    // Valid maps do not prove that the pictures are valid too: a setter may have refused a new
    // input or output since the last build.
    if (!m_maps.valid || !m_inputValid || !m_outputValid || !OutputFitsMaps()) return;
    const BuildFrame frame = Frame();
    if (view == 6 || view == 8)
        CRectViewBuilder::BuildWallSubView(m_wall, view, sub, frame, m_maps, m_bands);
    else
        CRectViewBuilder::BuildRectSubView(m_rect, view, sub, frame, m_maps, m_bands);
}

int CDewarpEngine::GetPtzPosition(int view, int sub, tagPTZ_VALUE* value) const {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    if (view != m_view) return -1;
    if (!value) return DEWARP_NULL_POINTER;
    if (view == 2) {
        // View 2 writes pan only; the other fields keep what the caller had in them. The division
        // undoes the conversion made in SetPtzPosition.
        if (CeilingOrGround(m_position) && (sub == 0 || sub == 1)) value->pan = m_rotation / (2 * kPi);
        return DEWARP_SUCCESS;
    }
    if (const tagPTZ_VALUE* rec = Record(view, sub)) *value = *rec;
    return DEWARP_SUCCESS;
}

// Records SetPreset takes and GetPreset gives for a view at the current position.
int CDewarpEngine::PresetCount(int view) const {
    if (view == 6) return 2;
    if (m_position == 2) return view == 4 ? 1 : 0;
    if (!CeilingOrGround(m_position)) return 0;
    return (view == 3 || view == 4 || view == 5 || view == 7) ? CRectViewBuilder::SubViewCount(m_position, view) : 0;
}

int CDewarpEngine::SetPreset(int view, const tagPTZ_VALUE* records) {
    if (!m_ready) return DEWARP_INVALID_INPUT;
    if (view < 0 || view > 8) return DEWARP_INVALID_VIEW_TYPE;
    // The switch comes before the checks on the records, so it stands even when the call answers
    // an error: view 1 becomes current and the answer is still DEWARP_INVALID_INPUT. The position
    // is not compared with the view here; that is left to Render.
    m_view = view;
    m_viewValid = true;
    InvalidateMaps();
    if (view <= 2) return DEWARP_INVALID_INPUT;
    const int count = PresetCount(view);
    if (count > 0 && !records) return DEWARP_NULL_POINTER;
    for (int i = 0; i < count; ++i) *Record(view, i) = records[i];
    return DEWARP_SUCCESS;
}

int CDewarpEngine::GetPreset(int& view, tagPTZ_VALUE* records) const {
    view = m_view;
    if (!records) return DEWARP_SUCCESS;
    if (!m_ready || m_view == 0 || m_view == 1) return DEWARP_INVALID_INPUT;
    if (m_view == 2) {
        // The caller's array needs room for four entries in this view, although only the first
        // carries the rotation.
        for (int i = 0; i < 4; ++i) records[i] = tagPTZ_VALUE{};
        records[0].pan = m_rotation / (2 * kPi);
        return DEWARP_SUCCESS;
    }
    const int count = PresetCount(m_view);
    for (int i = 0; i < count; ++i) records[i] = *Record(m_view, i);
    return DEWARP_SUCCESS;
}

int CDewarpEngine::GetSubViewIndex(int x, int y) const {
    if (!m_ready || x < 0 || y < 0 || x >= m_out.width || y >= m_out.height)
        return DEWARP_INVALID_INPUT;
    // Quadrants count 0 and 1 along the top, 2 and 3 along the bottom. In a 1280 x 960 output the
    // point (700, 500) is in quadrant 3, which is sub-view 3 in view 3, 2 in view 5 and 1 in view
    // 6. A negative result means that no sub-view lies there, as in the top half of view 6.
    const int quadrant = (x < m_out.width / 2 ? 0 : 1) + (y < m_out.height / 2 ? 0 : 2);
    switch (m_view) {
    case 0: case 1: case 2: return -1;
    case 3: return quadrant;
    case 4: return 0;
    case 5: return quadrant - 1;
    case 6: return quadrant - 2;
    default: return DEWARP_INVALID_INPUT;
    }
}

// The mesh read here has to be the one BuildMaps hands to the builder: m_wall for view 6, m_rect
// for views 3, 4 and 5.
int CDewarpEngine::GetBorderPoints(int sub, int maxPoints, float* xs, float* ys, int& count) const {
    if (!m_ready || !m_inputValid || !m_outputValid) return DEWARP_INVALID_INPUT;
    if (!m_viewValid) return DEWARP_INVALID_VIEW_TYPE;
    if (sub < 0 || maxPoints <= 0) return DEWARP_INVALID_DISPLAY_INDEX;
    if (!xs || !ys) return DEWARP_NULL_POINTER;
    const MeshBuilder* mesh = nullptr;
    int subs = 0;
    if (CeilingOrGround(m_position)) {
        if (m_view == 3 || m_view == 4 || m_view == 5) {
            mesh = &m_rect.mesh;
            subs = CRectViewBuilder::SubViewCount(m_position, m_view);
        }
    } else if (m_position == 2) {
        if (m_view == 4) {
            mesh = &m_rect.mesh;
            subs = 1;
        } else if (m_view == 6) {
            mesh = &m_wall.mesh;
            subs = 2;
        }
    } else {
        return DEWARP_INVALID_CAMERA_POSITION;
    }
    if (!mesh) return DEWARP_INVALID_VIEW_TYPE;
    if (sub >= subs) return DEWARP_INVALID_DISPLAY_INDEX;
    const auto& ox = mesh->OutlineX(sub);
    const auto& oy = mesh->OutlineY(sub);
    // A longer outline is cut, not refused: 100 points with maxPoints 64 give the first 64. On the
    // error paths above, count is not written.
    count = std::min(static_cast<int>(ox.size()), maxPoints);
    if (count == 0) return DEWARP_INVALID_DISPLAY_INDEX;
    std::copy_n(ox.begin(), count, xs);
    std::copy_n(oy.begin(), count, ys);
    return DEWARP_SUCCESS;
}

// m_circleWidth is taken as last stored, so Update refreshes it before BuildMaps asks for a frame.
BuildFrame CDewarpEngine::Frame() const {
    BuildFrame frame;
    frame.scaled = ScaledMode();
    frame.scale = ScaleFactor();
    frame.circleWidth = m_circleWidth;
    frame.inWidth = m_in.width;
    frame.inHeight = m_in.height;
    frame.outWidth = m_out.width;
    frame.outHeight = m_out.height;
    return frame;
}

void CDewarpEngine::BuildMaps() {
    const BuildFrame frame = Frame();
    m_maps.Clear();
    bool built = false;
    if (m_position == 2 && m_view == 1) {
        PanoramaJob job{m_pano.circle, m_pano.quality != 0, frame.scaled, frame.scale,
                        m_in.width, m_in.height};
        CPanoramaBuilder::BuildSingle(job, m_out.width, m_out.height, m_maps);
        built = true;
    } else if (m_position == 2 && (m_view == 6 || m_view == 8)) {
        built = CRectViewBuilder::BuildWallView(m_wall, m_view, frame, m_maps, m_bands);
    } else if (CeilingOrGround(m_position) && m_view == 2) {
        PanoramaJob job{m_pano.circle, m_pano.quality != 0, frame.scaled, frame.scale,
                        m_in.width, m_in.height};
        CPanoramaBuilder::BuildDouble(job, m_out.width, m_out.height, m_position, m_maps);
        built = true;
    } else {
        // Pairs of view and position not matched above end here as well; Render decides afterwards
        // whether the view may be drawn.
        built = CRectViewBuilder::BuildRectView(m_rect, m_view, frame, m_maps, m_bands);
    }
    // When a builder answers false the maps stay out of date: Render refuses the view and the next
    // Update tries the build again.
    m_maps.valid = built;
}

int CDewarpEngine::Update() {
    if (!m_ready || !m_inputValid || !m_outputValid) return DEWARP_INVALID_INPUT;
    if (!m_viewValid) return DEWARP_INVALID_VIEW_TYPE;
    if (m_position < 0 || m_position > 2) return DEWARP_INVALID_CAMERA_POSITION;
    // The width depends on the view, and SetViewType does not recompute it: view 0 takes the full
    // input width even in large-sensor mode.
    m_circleWidth = CircleWidthFor(m_view);
    // Every view but the overview draws through maps of at most 2048 x 1536.
    if (m_view != 0 && !OutputFitsMaps()) return DEWARP_INVALID_IMAGE_RANGE;
    // View 0 copies or scales the input directly and needs no maps. For the others a frame that
    // changes no setting goes straight to Render.
    if (!m_maps.valid && m_view != 0) BuildMaps();
    return Render();
}

int CDewarpEngine::Render() {
    const bool wall = m_position == 2;
    const bool fine = m_quality != 0;
    switch (m_view) {
    case 0:
        CMapRenderer::CopyOrScale(m_in, m_out);
        return DEWARP_SUCCESS;
    case 1:
        if (!wall || !m_maps.valid) return DEWARP_INVALID_VIEW_TYPE;
        CMapRenderer::Render(m_in, m_out, m_maps, fine, false, m_bands);
        return DEWARP_SUCCESS;
    case 2: {
        if (wall || !m_maps.valid) return DEWARP_INVALID_VIEW_TYPE;
        // Turns the distance from the half turn into a share of a full turn, which spans two
        // output widths. Pan 0.25 gives e = 0.25 and, at width 1280, a shift of 640; pan 0.75
        // gives -0.25, which floor wraps to 0.75 and a shift of 1920.
        double e = (m_rotation - m_halfTurn) / (-2 * kPi);
        e -= std::floor(e);
        const int shift = static_cast<int>(e * 2 * m_out.width);
        CMapRenderer::BlackenFirstPixel(m_in);
        CMapRenderer::RenderDoublePanorama(m_in, m_out, m_maps, fine, shift, m_bands);
        return DEWARP_SUCCESS;
    }
    case 3: case 5: case 7:
    case 4:
    case 6: case 8: {
        // SetPreset and a later SetCameraPosition can both leave a view that does not suit the
        // position, so the pair is tested again before drawing. View 4 suits every position.
        const bool allowed = m_view == 4 || (wall ? (m_view == 6 || m_view == 8)
                                                  : (m_view == 3 || m_view == 5 || m_view == 7));
        if (!allowed || !m_maps.valid) return DEWARP_INVALID_VIEW_TYPE;
        CMapRenderer::BlackenFirstPixel(m_in);
        CMapRenderer::Render(m_in, m_out, m_maps, m_view == 4 || fine, true, m_bands);
        return DEWARP_SUCCESS;
    }
    default:
        return DEWARP_INVALID_VIEW_TYPE;
    }
}

// The texts are string literals, so the caller must not free them. An unknown code also gets a
// text, never null.
const char* CDewarpEngine::ErrorText(unsigned long code) {
    switch (code) {
    case 1: return "SUCCESS";
    case 100: return "NULL POINTER";
    case 1001: return "INVALID Input";
    case 1002: return "INVALID Color Format";
    case 1003: return "INVALID Parameter Type";
    case 1004: return "INVALID Image Range";
    case 1005: return "INVALID Camera Position";
    case 1006: return "INVALID View Type";
    case 1007: return "INVALID Display Index";
    case 10001: return "File Read Fail";
    case 10002: return "File Write Fail";
    default: return "NOT Support Error Code";
    }
}

}  // namespace warplens

/*
 * Places the sub-views of a view in the output picture and fills their cells of the look-up maps.
 * A full build goes through the same single sub-view functions that a pan, tilt or zoom change
 * uses, so both write the same cells. Layout turns a sub-view number into a rectangle and a preset
 * record, and BuildMesh hands both to the state's mesh builder. The two states never mix: views 6
 * and 8 read the wall state's records, the others the rectangle state's.
 */
#include "dewarp/CRectViewBuilder.h"

#include "dewarp/CPanoramaBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace warplens {

namespace {

bool CeilingOrGround(int position) { return position == 0 || position == 1; }

// The overview cell of views 5 and 7.
bool OverviewRect(int view, int W, int H, SubViewRect& r) {
    // Must name the cell that Layout leaves free, cell 0 in view 5 and cell 4 in view 7, with the
    // same truncating division, or the overview would overlap a sub-view.
    if (view == 5) {
        r = {0, 0, W / 2, H / 2, 0};
        return true;
    }
    if (view == 7) {
        r = {W / 3, H / 3, W / 3, H / 3, 0};
        return true;
    }
    return false;
}

}  // namespace

int CRectViewBuilder::SubViewCount(int position, int view) {
    // Views 6 and 8 are answered before the position is looked at, so the rectangle builds have to
    // turn them away themselves.
    if (view == 6) return 2;
    if (view == 8) return 3;
    if (position == 2) return view == 4 ? 1 : 0;
    if (!CeilingOrGround(position)) return 0;
    switch (view) {
    case 3: return 4;
    case 4: return 1;
    case 5: return 3;
    case 7: return 8;
    default: return 0;
    }
}

bool CRectViewBuilder::Layout(int position, int view, int sub, int W, int H, SubViewRect& r) {
    // A count of 0 fails here for every sub, so combinations without sub-views need no test of
    // their own and leave r untouched.
    if (sub < 0 || sub >= SubViewCount(position, view)) return false;
    const int hw = W / 2, hh = H / 2;
    switch (view) {
    case 3:
        // Bit 0 picks the column and bit 1 the row: sub 2 of 640 x 480 gives x 0, y 240, size 320
        // x 240.
        r = {(sub & 1) ? hw : 0, (sub & 2) ? hh : 0, hw, hh, sub};
        return true;
    case 4:
        // Records are split by view so that each keeps its own presets: 0 to 3 for view 3, 4 to 6
        // for view 5, 7 here, 8 to 15 for view 7.
        r = {0, 0, W, H, 7};
        return true;
    case 5: {
        const int cell = sub + 1;  // cell 0 is the overview
        r = {(cell & 1) ? hw : 0, (cell & 2) ? hh : 0, hw, hh, 4 + sub};
        return true;
    }
    case 7: {
        // Sub 4 becomes cell 5, which is column 2 of row 1, with record 12.
        const int cell = sub < 4 ? sub : sub + 1;  // cell 4 (the centre) is the overview
        r = {(cell % 3) * (W / 3), (cell / 3) * (H / 3), W / 3, H / 3, 8 + sub};
        return true;
    }
    case 6:
        r = {sub * hw, hh, hw, hh, sub};
        return true;
    case 8:
        r = {sub * (W / 3), hh, W / 3, hh, 2 + sub};
        return true;
    default:
        return false;
    }
}

void CRectViewBuilder::BuildMesh(MeshBuilder& mesh, int quality, const tagPTZ_VALUE& ptz,
                                 const SubViewRect& r, int position, int view, int sub,
                                 const BuildFrame& frame, LookupMaps& maps,
                                 const CBandSplitter& bands) {
    SubViewJob job;
    job.scaled = frame.scaled;
    job.scale = frame.scale;
    job.circleWidth = frame.circleWidth;
    job.inHeight = frame.inHeight;
    job.pan = ptz.pan;
    job.tilt = ptz.tilt;
    job.zoom = ptz.zoom;
    job.rx = r.x;
    job.ry = r.y;
    job.rw = r.w;
    job.rh = r.h;
    job.position = position;
    job.subIndex = sub;
    // The single rectangle view always renders bilinear, so it always gets 1/32 entries.
    job.fine = view == 4 || quality != 0;
    mesh.Build(job, maps, bands);
}

void CRectViewBuilder::BuildLaidOut(MeshBuilder& mesh, int quality, const tagPTZ_VALUE* presets,
                                    int position, int view, int sub, const BuildFrame& frame,
                                    LookupMaps& maps, const CBandSplitter& bands) {
    SubViewRect r;
    if (!Layout(position, view, sub, frame.outWidth, frame.outHeight, r)) return;
    BuildMesh(mesh, quality, presets[r.record], r, position, view, sub, frame, maps, bands);
}

void CRectViewBuilder::FillOverviewCell(const SubViewRect& cell, bool fine, const BuildFrame& frame,
                                        LookupMaps& maps) {
    // A very small output truncates to an empty cell, which would divide by zero below.
    if (cell.w <= 0 || cell.h <= 0) return;
    // Steps are in 1/32768 input pixel and rounded down, which keeps the last sample inside the
    // input: 2048 columns onto 320 give 209715, and j = 319 reads column 2041.
    const int64_t stepX = (static_cast<int64_t>(frame.inWidth) << 15) / cell.w;
    const int64_t stepY = (static_cast<int64_t>(frame.inHeight) << 15) / cell.h;
    const int32_t unit = fine ? 32 : 1;
    for (int i = 0; i < cell.h && cell.y + i < maps.height; ++i) {
        const auto sy = static_cast<int32_t>((i * stepY) >> 15);
        for (int j = 0; j < cell.w && cell.x + j < maps.width; ++j) {
            const auto sx = static_cast<int32_t>((j * stepX) >> 15);
            maps.Set(cell.x + j, cell.y + i, sx * unit, sy * unit);
        }
    }
}

bool CRectViewBuilder::BuildRectView(RectViewState& state, int view, const BuildFrame& frame,
                                     LookupMaps& maps, const CBandSplitter& bands) {
    if (view == 6 || view == 8) return false;
    const int count = SubViewCount(state.position, view);
    if (count == 0) return false;
    // Set only once there is something to build, so the early returns leave the flag alone.
    state.building = true;
    for (int sub = 0; sub < count; ++sub) BuildRectSubView(state, view, sub, frame, maps, bands);
    SubViewRect cell;
    if (OverviewRect(view, frame.outWidth, frame.outHeight, cell))
        FillOverviewCell(cell, state.quality != 0, frame, maps);
    state.building = false;
    return true;
}

void CRectViewBuilder::BuildRectSubView(RectViewState& state, int view, int sub,
                                        const BuildFrame& frame, LookupMaps& maps,
                                        const CBandSplitter& bands) {
    if (view == 6 || view == 8) return;
    BuildLaidOut(state.mesh, state.quality, state.presets, state.position, view, sub, frame, maps,
                 bands);
}

bool CRectViewBuilder::BuildWallView(WallViewState& state, int view, const BuildFrame& frame,
                                     LookupMaps& maps, const CBandSplitter& bands) {
    if (view != 6 && view != 8) return false;
    // The limit is written back to the stored records, so a tilt of 1.4 stays 1.0 after the build.
    for (auto& p : state.presets) p.tilt = std::clamp(p.tilt, -1.0, 1.0);
    PanoramaJob pano;
    pano.circle = state.panoramaCircle;
    pano.fine = state.quality != 0;
    pano.scaled = frame.scaled;
    pano.scale = frame.scale;
    pano.inWidth = frame.inWidth;
    pano.inHeight = frame.inHeight;
    // The panorama ends where Layout starts the lower rectangles: 481 rows give 240 in both
    // places.
    CPanoramaBuilder::BuildSingle(pano, frame.outWidth,
                                  static_cast<int>(std::trunc(frame.outHeight * 0.5)), maps);
    const int count = SubViewCount(2, view);
    for (int sub = 0; sub < count; ++sub) BuildWallSubView(state, view, sub, frame, maps, bands);
    return true;
}

void CRectViewBuilder::BuildWallSubView(WallViewState& state, int view, int sub,
                                        const BuildFrame& frame, LookupMaps& maps,
                                        const CBandSplitter& bands) {
    if (view != 6 && view != 8) return;
    BuildLaidOut(state.mesh, state.quality, state.presets, state.position, view, sub, frame, maps,
                 bands);
}

}  // namespace warplens

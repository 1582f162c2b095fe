// Lays out the rectangle views and builds their maps: the sub-view rectangles
// of the quad, single-rectangle, overview-with-three and overview-with-eight
// views, the wall's panorama-over-rectangles composites, and the nearest-pixel
// overview cell. Stateless; works on the engine's states and maps on the
// engine caller's thread (mesh cells on its bands).
#pragma once

#include "dewarp/CBandSplitter.h"
#include "dewarp/LookupMaps.h"
#include "dewarp/RectViewState.h"
#include "dewarp/WallViewState.h"

namespace warplens {

// What every build of one Update shares.
struct BuildFrame {
    bool scaled = false;
    float scale = 1.0f;
    int circleWidth = 0;
    int inWidth = 0, inHeight = 0;
    int outWidth = 0, outHeight = 0;
};

struct SubViewRect {
    int x = 0, y = 0, w = 0, h = 0;
    int record = 0;  // in the rectangle set, or in the wall set for views 6 and 8
};

class CRectViewBuilder {
public:
    // Sub-views of a view at a position (0 when the view has none).
    static int SubViewCount(int position, int view);
    static bool Layout(int position, int view, int sub, int W, int H, SubViewRect& rect);

    // Full builds; false when the view has nothing to build here.
    static bool BuildRectView(RectViewState& state, int view, const BuildFrame& frame,
                              LookupMaps& maps, const CBandSplitter& bands);
    static bool BuildWallView(WallViewState& state, int view, const BuildFrame& frame,
                              LookupMaps& maps, const CBandSplitter& bands);

    // One sub-view, as a pan/tilt/zoom change needs it.
    static void BuildRectSubView(RectViewState& state, int view, int sub, const BuildFrame& frame,
                                 LookupMaps& maps, const CBandSplitter& bands);
    static void BuildWallSubView(WallViewState& state, int view, int sub, const BuildFrame& frame,
                                 LookupMaps& maps, const CBandSplitter& bands);

private:
    static void BuildMesh(MeshBuilder& mesh, int quality, const tagPTZ_VALUE& ptz,
                          const SubViewRect& r, int position, int view, int sub,
                          const BuildFrame& frame, LookupMaps& maps, const CBandSplitter& bands);
    // Lays out sub-view sub of the view and builds it from its preset record.
    static void BuildLaidOut(MeshBuilder& mesh, int quality, const tagPTZ_VALUE* presets,
                             int position, int view, int sub, const BuildFrame& frame,
                             LookupMaps& maps, const CBandSplitter& bands);
    static void FillOverviewCell(const SubViewRect& cell, bool fine, const BuildFrame& frame,
                                 LookupMaps& maps);
};

}  // namespace warplens

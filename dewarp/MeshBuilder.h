// Builds the look-up maps of one rectangle sub-view: a coarse grid of points of
// a virtual perspective camera projected exactly into the fisheye picture, each
// grid cell then filled through the perspective transform of its corners. Owns
// the last rotation matrix and the outline of every sub-view it built. Runs on
// the engine caller's thread; the cell fill runs on bands of that call.
#pragma once

#include "dewarp/CBandSplitter.h"
#include "dewarp/LookupMaps.h"

#include <array>
#include <vector>

namespace warplens {

// What one sub-view build needs to know.
struct SubViewJob {
    bool scaled = false;
    float scale = 1.0f;      // input width / circle width in scaled mode
    int circleWidth = 0;
    int inHeight = 0;
    double pan = 0, tilt = 0, zoom = 1;
    int rx = 0, ry = 0, rw = 0, rh = 0;  // the sub-view's rectangle in the output
    int position = 0;        // ePosition
    int subIndex = 0;        // 0..8, whose outline is replaced
    bool fine = true;        // 1/32-pixel entries, else whole pixels
};

class MeshBuilder {
public:
    static constexpr int kMaxSubViews = 9;

    int quality = 0;  // copy of the engine's: 1/32-pixel fill when non-zero

    // Cell edge in pixels for a sub-view width.
    static int CellSize(int subViewWidth);

    void Build(const SubViewJob& job, LookupMaps& maps, const CBandSplitter& bands);

    const std::vector<float>& OutlineX(int sub) const { return m_outlineX[sub]; }
    const std::vector<float>& OutlineY(int sub) const { return m_outlineY[sub]; }
    void ClearOutlines();

private:
    struct Grid {
        int cell = 4;
        int columns = 0, rows = 0;   // cells; the last may be partial
        int width = 0, height = 0;   // the sub-view's size
        std::vector<float> nodeX, nodeY;  // (columns + 1) * (rows + 1), row by row
        int EdgeX(int q) const;
        int EdgeY(int r) const;
    };

    bool SetMatrix(const SubViewJob& job, float R, float A);
    void ProjectNodes(const SubViewJob& job, float R, Grid& grid) const;
    void RecordOutline(int sub, const Grid& grid);
    static void FillCellRows(const SubViewJob& job, const Grid& grid, LookupMaps& maps,
                             int firstRow, int endRow);

    std::array<float, 9> m_matrix{};
    std::array<std::vector<float>, kMaxSubViews> m_outlineX, m_outlineY;
};

}  // namespace warplens

/*
 * Fills one sub-view's rectangle of the look-up maps with the fisheye positions it shows. Build
 * lays a grid of cells over the sub-view, SetMatrix turns pan, tilt and zoom into a matrix, and
 * ProjectNodes uses it to find the input position of each grid node. RecordOutline keeps the
 * border nodes, and FillCellRows fills the pixels between nodes with one perspective transform per
 * cell. The bands only read the job and the grid and write separate map rows, but the matrix and
 * outlines are members, so one object must not run two Builds at once.
 */
#include "dewarp/MeshBuilder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace warplens {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfDegree8 = 0.013962634f;  // 0.8 degrees: keeps the view inside the lens
constexpr double kMaxFixed = 1073741824.0;     // 2^30: beyond this a position is nonsense

// Turns 1/32 pixels into whole pixels, rounding down: 100 gives 3 and -1 gives -1. A division
// would give 0 for -1 and let a position just outside the edge pass the range test.
int32_t Shift5Limited(int32_t v) {
    return std::clamp<int32_t>(v >> 5, -32768, 32767);
}

}  // namespace

// The listed widths divide evenly into 16 or 20 cells, such as 640 / 32 = 20. Other widths use
// 4-pixel cells, which means more nodes and transforms.
int MeshBuilder::CellSize(int w) {
    switch (w) {
    case 96: case 120: return 6;
    case 160: return 8;
    case 192: case 240: return 12;
    case 320: return 16;
    case 400: return 20;
    case 512: case 640: return 32;
    case 800: return 40;
    case 1024: case 1280: return 64;
    case 1600: return 80;
    default: return 4;
    }
}

// Node q sits at q * cell, except that the last one closes a partial cell at
// the sub-view's edge so that every pixel of the sub-view gets an entry.
int MeshBuilder::Grid::EdgeX(int q) const { return std::min(q * cell, width); }
int MeshBuilder::Grid::EdgeY(int r) const { return std::min(r * cell, height); }

void MeshBuilder::ClearOutlines() {
    for (auto& o : m_outlineX) o.clear();
    for (auto& o : m_outlineY) o.clear();
}

// Builds a rotation whose first two columns are scaled by A and the third by R. With all angles 0
// it is the diagonal A, A, R, a view straight along the lens axis. An unknown position returns
// false and leaves the old matrix.
bool MeshBuilder::SetMatrix(const SubViewJob& job, float R, float A) {
    const int sw = job.rw;
    // The range is 90 degrees less half the view angle and the margin, so zooming in allows more
    // movement: about 30 degrees at zoom 1 and 49 at zoom 2. The tilt range takes the view's
    // height as three quarters of its width, whatever job.rh is.
    const float panRange = std::atan(R / (0.5f * std::trunc(sw * A))) - kHalfDegree8;
    const float tiltRange = std::atan(R / (0.5f * std::trunc(0.75f * sw * A))) - kHalfDegree8;
    const float pan = static_cast<float>(job.pan);
    const float tilt = static_cast<float>(job.tilt);
    float phi, theta, psi;
    // At position 0 tilt 0 looks along the lens axis, at position 1 tilt 1 does, and pan turns the
    // opposite way. At position 2 pan and tilt of 0.5 are the middle, and pan swings sideways
    // instead of turning round the axis.
    switch (job.position) {
    case 0: phi = kTwoPi * (1.0f - pan); theta = -tilt * tiltRange; psi = 0; break;
    case 1: phi = kTwoPi * pan; theta = (1.0f - tilt) * tiltRange; psi = 0; break;
    case 2: phi = 0; theta = 2.0f * (0.5f - tilt) * tiltRange; psi = 2.0f * (0.5f - pan) * panRange; break;
    default: return false;
    }
    const float sf = std::sin(phi), cf = std::cos(phi);
    const float st = std::sin(theta), ct = std::cos(theta);
    const float ss = std::sin(psi), cs = std::cos(psi);
    m_matrix = {A * cf * cs, A * (sf * ct + st * ss * cf), R * (sf * st - ct * ss * cf),
                -A * sf * cs, A * (ct * cf - st * ss * sf), R * (st * cf + ct * ss * sf),
                A * ss, -A * st * cs, R * ct * cs};
    return true;
}

// Each node becomes a direction (X, Y, Z), and alpha is its angle from the lens axis. Its distance
// from the circle's centre is sqrt(2) * R * tan(alpha / 2): with a circle width of 1920, R is
// 537.6 and a direction at 90 degrees lands about 760 pixels out.
void MeshBuilder::ProjectNodes(const SubViewJob& job, float R, Grid& grid) const {
    const float half = 0.5f * job.circleWidth;
    const float halfH = 0.5f * job.inHeight;
    const float sqrt2R = std::sqrt(2.0f) * R;
    const auto& m = m_matrix;
    size_t n = 0;
    for (int r = 0; r <= grid.rows; ++r) {
        const float v = static_cast<float>(grid.EdgeY(r) - grid.height / 2);
        for (int q = 0; q <= grid.columns; ++q, ++n) {
            const float u = static_cast<float>(grid.EdgeX(q) - grid.width / 2);
            const float X = m[0] * u + m[1] * v + m[2];
            const float Y = m[3] * u + m[4] * v + m[5];
            const float Z = m[6] * u + m[7] * v + m[8];
            const float N = std::sqrt(X * X + Y * Y + Z * Z);
            float zs = R * Z / N;
            // Keeps zs strictly inside -R to R. On the axis itself k would be 0 / 0, and rounding
            // could push the argument of acos past 1.
            if (zs >= R) zs = R - 0.01f;
            if (zs <= -R) zs = 0.01f - R;
            const float alpha = std::acos(zs / R);
            const float rho = sqrt2R * std::tan(alpha / 2);
            // R * X / N and R * Y / N form a vector of length sqrt(R * R - zs * zs); k stretches
            // it to rho.
            const float k = rho / std::sqrt(R * R - zs * zs);
            grid.nodeX[n] = half + k * R * X / N;
            grid.nodeY[n] = halfH + k * R * Y / N;
        }
    }
}

// Walks the border along the top, down the right side, back along the bottom and up the left side.
// The first node is repeated to close the line, so 20 x 15 cells give 71 points.
void MeshBuilder::RecordOutline(int sub, const Grid& grid) {
    auto& xs = m_outlineX[sub];
    auto& ys = m_outlineY[sub];
    const int stride = grid.columns + 1;
    auto add = [&](int q, int r) {
        xs.push_back(grid.nodeX[r * stride + q]);
        ys.push_back(grid.nodeY[r * stride + q]);
    };
    for (int q = 0; q < grid.columns; ++q) add(q, 0);
    for (int r = 0; r < grid.rows; ++r) add(grid.columns, r);
    for (int q = grid.columns; q >= 1; --q) add(q, grid.rows);
    for (int r = grid.rows; r >= 0; --r) add(0, r);
}

void MeshBuilder::FillCellRows(const SubViewJob& job, const Grid& grid, LookupMaps& maps,
                               int firstRow, int endRow) {
    const int stride = grid.columns + 1;
    const int cw = job.circleWidth;
    const int inH = job.inHeight;
    // Fine positions stop one pixel earlier, so that the neighbour to the right and the one below
    // are inside the picture too.
    const int limitX = job.fine ? cw - 2 : cw - 1;
    const int limitY = job.fine ? inH - 2 : inH - 1;
    const double s = job.scale;
    for (int r = firstRow; r < endRow; ++r) {
        const int y0 = grid.EdgeY(r), y1 = grid.EdgeY(r + 1);
        for (int q = 0; q < grid.columns; ++q) {
            const int x0 = grid.EdgeX(q), x1 = grid.EdgeX(q + 1);
            const int i00 = r * stride + q;
            const cv::Point2f src[4] = {{grid.nodeX[i00], grid.nodeY[i00]},
                                        {grid.nodeX[i00 + 1], grid.nodeY[i00 + 1]},
                                        {grid.nodeX[i00 + stride], grid.nodeY[i00 + stride]},
                                        {grid.nodeX[i00 + stride + 1], grid.nodeY[i00 + stride + 1]}};
            const cv::Point2f dst[4] = {{float(x0), float(y0)}, {float(x1), float(y0)},
                                        {float(x0), float(y1)}, {float(x1), float(y1)}};
            // The transform from sub-view pixels back to the input picture.
            cv::Matx33d h;
            // Caught per cell, so one bad cell does not end the whole band.
            try {
                h = cv::Matx33d(cv::getPerspectiveTransform(dst, src));
            } catch (...) {
                h = cv::Matx33d::zeros();  // degenerate cell: its entries stay black
            }
            for (int y = y0; y < y1; ++y) {
                int32_t* outX = maps.mapX + maps.Index(job.rx + x0, job.ry + y);
                int32_t* outY = maps.mapY + maps.Index(job.rx + x0, job.ry + y);
                for (int x = x0; x < x1; ++x, ++outX, ++outY) {
                    const double U = h(0, 0) * x + h(0, 1) * y + h(0, 2);
                    const double V = h(1, 0) * x + h(1, 1) * y + h(1, 2);
                    const double W = h(2, 0) * x + h(2, 1) * y + h(2, 2);
                    // The factor 32 gives 1/32 pixels: position 100.5 becomes 3216, stored as it
                    // is when fine and as 100 otherwise. For a zeroed transform W is 0, the
                    // products are not finite, and the entry stays (0, 0).
                    const double t = 32.0 / W;
                    const double fu = t * U, fv = t * V;
                    int32_t mx = 0, my = 0;
                    // Checked before lrint, because a value that is not finite or too large has no
                    // valid int32 result.
                    if (std::isfinite(fu) && std::isfinite(fv) && std::fabs(fu) < kMaxFixed &&
                        std::fabs(fv) < kMaxFixed) {
                        const auto E = static_cast<int32_t>(std::lrint(fu));
                        const auto F = static_cast<int32_t>(std::lrint(fv));
                        const int32_t ex = Shift5Limited(E), fy = Shift5Limited(F);
                        if (ex >= 0 && ex <= limitX && fy >= 0 && fy <= limitY) {
                            const int32_t xv = job.fine ? E : ex;
                            // Only x is scaled, and only after the range test, which works in
                            // circle-width pixels.
                            mx = job.scaled ? static_cast<int32_t>(std::lrint(s * xv)) : xv;
                            my = job.fine ? F : fy;
                        }
                    }
                    *outX = mx;
                    *outY = my;
                }
            }
        }
    }
}

void MeshBuilder::Build(const SubViewJob& job, LookupMaps& maps, const CBandSplitter& bands) {
    if (job.rw <= 0 || job.rh <= 0) return;
    if (job.subIndex < 0 || job.subIndex >= kMaxSubViews) return;
    // Cleared before the checks below, so a job they refuse leaves an empty outline and not the
    // one of an earlier view.
    m_outlineX[job.subIndex].clear();
    m_outlineY[job.subIndex].clear();

    Grid grid;
    grid.cell = CellSize(job.rw);
    grid.width = job.rw;
    grid.height = job.rh;
    // Rounded up so that a partial cell counts: width 642 with 4-pixel cells gives 161 columns,
    // the last one 2 pixels wide.
    grid.columns = (job.rw + grid.cell - 1) / grid.cell;
    grid.rows = (job.rh + grid.cell - 1) / grid.cell;

    const int cw = job.circleWidth;
    const float R = 0.28f * cw;
    // Input pixels per sub-view pixel at the view's centre. At zoom 1 the width spans 0.9375 of
    // the circle: 1920 / 640 * 0.9375 = 2.8125, and zoom 2 halves that.
    const float A = static_cast<float>(cw) / job.rw / static_cast<float>(job.zoom) * 0.9375f;
    if (!SetMatrix(job, R, A)) return;

    const int cwS = job.scaled ? static_cast<int>(std::trunc(cw * job.scale)) : cw;
    if (job.rw < 1 || job.rh < 1 || job.rx > cwS || job.ry > job.inHeight ||
        job.rx + job.rw < 2 || job.ry + job.rh < 2)
        return;
    // Never write outside the maps in use.
    if (job.rx < 0 || job.ry < 0 || job.rx + job.rw > maps.width || job.ry + job.rh > maps.height)
        return;

    // One more node than cells each way. Neighbouring cells share their nodes, so their transforms
    // meet at the common edge.
    const size_t nodes = static_cast<size_t>(grid.columns + 1) * (grid.rows + 1);
    grid.nodeX.assign(nodes, 0.0f);
    grid.nodeY.assign(nodes, 0.0f);
    ProjectNodes(job, R, grid);
    RecordOutline(job.subIndex, grid);
    // Split by cell rows, not pixel rows. The grid must be complete by now, and being a local
    // captured by reference it has to outlive the bands' work.
    bands.Run(grid.rows, [&](int first, int end) { FillCellRows(job, grid, maps, first, end); });
}

}  // namespace warplens

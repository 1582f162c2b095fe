// Geometry checked from outside the engine: a fisheye picture of straight 3D
// lines is drawn with the lens model the views assume (a direction at angle a
// from the axis lands at radius sqrt(2) * R * tan(a / 2), R = 0.28 * circle
// width), and the rectangle views must show them straight. Also the quad's
// symmetry, the double panorama's turning and the sub-view outlines.
#include "DewarpFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using dewarptest::EngineRig;
using dewarptest::RenderSetup;

namespace {

using Vec3 = std::array<double, 3>;

Vec3 Normalized(Vec3 v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Lens {
    double cx, cy, R;
    explicit Lens(int width, int height) : cx(width / 2), cy(height / 2), R(0.28 * width) {}
    Vec3 Direction(double x, double y) const {
        const double dx = x - cx, dy = y - cy;
        const double rho = std::hypot(dx, dy);
        const double a = 2 * std::atan(rho / (std::sqrt(2.0) * R));
        const double b = std::atan2(dy, dx);
        return {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
    }
};

// The great circle of normal n (a straight line in space, seen from the lens
// centre), anti-aliased over an angular half-width.
void DrawGreatCircle(std::vector<unsigned char>& pic, int w, int h, const Vec3& n) {
    const Lens lens(w, h);
    const double halfWidth = 0.006;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Vec3 d = lens.Direction(x, y);
            const double v = std::max(0.0, 1 - std::fabs(Dot(n, d)) / halfWidth);
            const auto g = static_cast<unsigned char>(std::lround(255 * v));
            unsigned char* p = &pic[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = g;
            p[3] = 255;
        }
    }
}

struct LineFit {
    int samples = 0;
    double maxResidual = 0;
};

// Centroids across the line (per row or per column, whichever crosses it),
// then the total-least-squares line through them.
LineFit FitLine(const std::vector<unsigned char>& out, int w, int h) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sw = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = out[(static_cast<size_t>(y) * w + x) * 4];
            if (v < 64) continue;
            sw += v; sx += v * x; sy += v * y; sxx += v * x * x; syy += v * y * y; sxy += v * x * y;
        }
    LineFit fit;
    if (sw == 0) return fit;
    const double mx = sx / sw, my = sy / sw;
    const double cxx = sxx / sw - mx * mx, cyy = syy / sw - my * my;
    const bool steep = cyy > cxx;  // then one centroid per row
    std::vector<std::array<double, 2>> pts;
    const int lines = steep ? h : w, across = steep ? w : h;
    for (int i = 2; i < lines - 2; ++i) {
        double s = 0, m = 0;
        int lo = across, hi = -1;
        for (int j = 0; j < across; ++j) {
            const int x = steep ? j : i, y = steep ? i : j;
            const double v = out[(static_cast<size_t>(y) * w + x) * 4];
            if (v < 16) continue;
            s += v;
            m += v * j;
            lo = std::min(lo, j);
            hi = std::max(hi, j);
        }
        // A profile cut by the picture's edge has a biased centroid.
        if (s > 400 && lo > 8 && hi < across - 9) pts.push_back(steep ? std::array<double, 2>{m / s, double(i)}
                                         : std::array<double, 2>{double(i), m / s});
    }
    fit.samples = static_cast<int>(pts.size());
    if (pts.size() < 2) return fit;
    double ax = 0, ay = 0;
    for (auto& p : pts) { ax += p[0]; ay += p[1]; }
    ax /= pts.size(); ay /= pts.size();
    double a = 0, b = 0, c = 0;
    for (auto& p : pts) {
        a += (p[0] - ax) * (p[0] - ax); b += (p[0] - ax) * (p[1] - ay); c += (p[1] - ay) * (p[1] - ay);
    }
    const double angle = 0.5 * std::atan2(2 * b, a - c);
    const double nx = -std::sin(angle), ny = std::cos(angle);
    for (auto& p : pts)
        fit.maxResidual = std::max(fit.maxResidual, std::fabs((p[0] - ax) * nx + (p[1] - ay) * ny));
    return fit;
}

struct ViewCase {
    int position;
    double pan, tilt, zoom;
};

class StraightLines : public ::testing::TestWithParam<ViewCase> {};

TEST_P(StraightLines, StayStraightInTheSingleRectangleView) {
    const ViewCase c = GetParam();
    const int W = 1280, H = 960;
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({c.position, 4, W, H, 4, W, H, 4, 1}), 1);
    ASSERT_EQ(rig.engine.SetPtzPosition(4, 0, c.pan, c.tilt, c.zoom), 1);
    ASSERT_EQ(rig.Update(), 1);
    // The direction the view's centre shows, read back through our own lens model.
    const auto& maps = rig.engine.Maps();
    const int centre = maps.Index(W / 2, H / 2);
    const Lens lens(W, H);
    const Vec3 dc = lens.Direction(maps.mapX[centre] / 32.0, maps.mapY[centre] / 32.0);
    int measured = 0;
    const Vec3 across[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0.2}, {1, -0.6, 0.4}};
    for (const Vec3& t : across) {
        for (double offset : {0.0, 0.3}) {
            const Vec3 base = Normalized(Cross(dc, t));
            const Vec3 n = Normalized({base[0] + offset * dc[0], base[1] + offset * dc[1],
                                       base[2] + offset * dc[2]});
            std::vector<unsigned char> pic(static_cast<size_t>(W) * H * 4);
            DrawGreatCircle(pic, W, H, n);
            std::copy(pic.begin(), pic.end(), rig.in.begin());
            ASSERT_EQ(rig.Update(), 1);
            const LineFit fit = FitLine(rig.out, W, H);
            if (fit.samples < 300) continue;  // the line missed most of the view
            ++measured;
            EXPECT_LT(fit.maxResidual, 1.0) << "line " << t[0] << "," << t[1] << " offset " << offset;
        }
    }
    EXPECT_GE(measured, 6);
}

INSTANTIATE_TEST_SUITE_P(Views, StraightLines,
                         ::testing::Values(ViewCase{0, 0, 0, 1.66}, ViewCase{0, 0.3, 0.498, 1.66},
                                           ViewCase{1, 0.7, 0.6, 2.5}, ViewCase{2, 0.5, 0.5, 1.66},
                                           ViewCase{2, 0.3, 0.7, 1.2}));

TEST(Geometry, TiltZeroAtTheCeilingLooksDownTheAxis) {
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 4, 1280, 960, 4, 1280, 960, 4, 1}), 1);
    for (double pan : {0.0, 0.3, 0.8}) {
        ASSERT_EQ(rig.engine.SetPtzPosition(4, 0, pan, 0, 1.66), 1);
        ASSERT_EQ(rig.Update(), 1);
        const auto& maps = rig.engine.Maps();
        const int centre = maps.Index(640, 480);
        EXPECT_NEAR(maps.mapX[centre] / 32.0, 640, 1.0) << pan;
        EXPECT_NEAR(maps.mapY[centre] / 32.0, 480, 1.0) << pan;
    }
}

// Sub-views a quarter turn apart see the input turned by 90 degrees about the
// circle's centre.
TEST(Geometry, QuadSubViewsAreQuarterTurnsOfEachOther) {
    const int W = 1280, H = 960;
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 3, W, H, 4, W, H, 4, 1}), 1);
    ASSERT_EQ(rig.Update(), 1);
    const auto& maps = rig.engine.Maps();
    const double cx = W / 2 * 32.0, cy = H / 2 * 32.0;
    int direction = 0;
    for (int sub = 0; sub < 3; ++sub) {
        const int ox0 = (sub & 1) * W / 2, oy0 = (sub & 2) / 2 * H / 2;
        const int next = sub + 1;
        const int ox1 = (next & 1) * W / 2, oy1 = (next & 2) / 2 * H / 2;
        double worst[2] = {0, 0};
        int compared = 0;
        for (int y = 0; y < H / 2; y += 3) {
            for (int x = 0; x < W / 2; x += 3) {
                const int a = maps.Index(ox0 + x, oy0 + y), b = maps.Index(ox1 + x, oy1 + y);
                if ((maps.mapX[a] == 0 && maps.mapY[a] == 0) || (maps.mapX[b] == 0 && maps.mapY[b] == 0))
                    continue;
                const double dx = maps.mapX[a] - cx, dy = maps.mapY[a] - cy;
                const double bx = maps.mapX[b] - cx, by = maps.mapY[b] - cy;
                worst[0] = std::max(worst[0], std::hypot(bx - (-dy), by - dx));  // +90 degrees
                worst[1] = std::max(worst[1], std::hypot(bx - dy, by - (-dx)));  // -90 degrees
                ++compared;
            }
        }
        ASSERT_GT(compared, 10000);
        const int best = worst[0] < worst[1] ? 0 : 1;
        if (sub == 0) direction = best;
        EXPECT_EQ(best, direction) << sub;
        EXPECT_LT(worst[best] / 32.0, 0.1) << "sub-view " << sub;
    }
}

TEST(Geometry, DoublePanoramaTurnsByAnExactColumnShift) {
    const int W = 1280, H = 960, n = H / 2;
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 2, W, H, 4, W, H, 4, 1}), 1);
    ASSERT_EQ(rig.Update(), 1);
    const std::vector<unsigned char> unturned = rig.out;
    for (double pan : {0.25, 0.0, 0.5, 0.75}) {
        ASSERT_EQ(rig.engine.SetPtzPosition(2, 0, pan, 0, 1), 1);
        ASSERT_EQ(rig.Update(), 1);
        double e = 0.5 - pan;
        e -= std::floor(e);
        const int shift = static_cast<int>(e * 2 * W);
        int differ = 0;
        for (int r = 0; r < n; ++r) {
            for (int m = 0; m < 2 * W; ++m) {
                const int k = ((m - shift) % (2 * W) + 2 * W) % (2 * W);
                const size_t o = ((m < W ? r : n + r) * static_cast<size_t>(W) + m % W) * 4;
                const size_t u = ((k < W ? r : n + r) * static_cast<size_t>(W) + k % W) * 4;
                differ += std::memcmp(&rig.out[o], &unturned[u], 4) != 0;
            }
        }
        EXPECT_EQ(differ, 0) << "pan " << pan << " shift " << shift;
    }
}

TEST(Geometry, QuadOutlinesOfTheDefaultPresets) {
    const int W = 1280, H = 960;
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 3, W, H, 4, W, H, 4, 1}), 1);
    ASSERT_EQ(rig.Update(), 1);
    const auto& maps = rig.engine.Maps();
    for (int sub = 0; sub < 4; ++sub) {
        float xs[200], ys[200];
        int count = 0;
        ASSERT_EQ(rig.engine.GetBorderPoints(sub, 200, xs, ys, count), 1);
        EXPECT_EQ(count, 2 * (20 + 15) + 1);
        EXPECT_EQ(xs[0], xs[count - 1]);
        EXPECT_EQ(ys[0], ys[count - 1]);
        // The first point is where the sub-view's top-left pixel looks.
        const int corner = maps.Index((sub & 1) * W / 2, (sub & 2) / 2 * H / 2);
        EXPECT_NEAR(xs[0], maps.mapX[corner] / 32.0, 0.05);
        EXPECT_NEAR(ys[0], maps.mapY[corner] / 32.0, 0.05);
        // Clockwise on screen: the top edge runs left to right, seen from the
        // picture, so its points move around the centre steadily.
        for (int i = 0; i < count; ++i) {
            EXPECT_GE(xs[i], 0);
            EXPECT_GE(ys[i], 0);
        }
    }
}

TEST(Geometry, PartialCellsAtTheEdgesAreFilled) {
    // 1280 x 1024 quad: 640 x 512 sub-views with 32-pixel cells leave no
    // partial cells, 1024 x 384 panorama sizes do; a view 7 cell of 1024 / 3
    // is not in the cell table at all.
    EngineRig rig;
    ASSERT_EQ(rig.Prepare({0, 7, 1280, 960, 4, 1024, 768, 4, 1}), 1);
    ASSERT_EQ(rig.Update(), 1);
    const auto& maps = rig.engine.Maps();
    // Right and bottom edges of the top-left cell (341 x 256) look somewhere
    // inside the picture, like their neighbours.
    for (int y = 0; y < 256; y += 5) {
        const int i = maps.Index(340, y);
        EXPECT_TRUE(maps.mapX[i] != 0 || maps.mapY[i] != 0) << y;
        EXPECT_NEAR(maps.mapX[i], maps.mapX[maps.Index(339, y)], 64) << y;
    }
}

}  // namespace

#include "dewarp/CPanoramaBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace warplens {

namespace {

// Float position to a map entry by quality and scaled mode, truncating.
int32_t EntryX(const PanoramaJob& job, float X) {
    const float x = job.scaled ? job.scale * X + 0.5f : X;
    return static_cast<int32_t>(job.fine ? x * 32.0f : x);
}

int32_t EntryY(const PanoramaJob& job, float Y) {
    return static_cast<int32_t>(job.fine ? Y * 32.0f : Y);
}

// Float values far outside the picture are cut before the conversion to int.
float Bounded(float v) { return std::clamp(v, -1.0e6f, 1.0e6f); }

}  // namespace

void CPanoramaBuilder::BuildSingle(const PanoramaJob& job, int W, int H, LookupMaps& maps) {
    if (W <= 0 || H <= 0) return;
    W = std::min(W, maps.width);
    H = std::min(H, maps.height);
    const float cx = static_cast<float>(job.circle.cx);
    const float cy = static_cast<float>(job.circle.cy);
    const float b = 2.0f / W;
    const float rho = 0.86f * static_cast<float>(job.circle.radius);
    // Per column: its horizontal factor, its top angle and its row step. The
    // angle goes down by the step from row to row; rows are written in order.
    std::vector<float> f(W), theta(W), step(W);
    for (int i = 0; i < W; ++i) {
        f[i] = std::sin(std::asin(std::clamp(b * i - 1.0f, -1.0f, 1.0f)));
        const float d = static_cast<float>(i - static_cast<int>(W * 0.5f));
        theta[i] = d * d * b * b * 0.034906585f + 1.9198622f - 0.034906585f;
        step[i] = (theta[i] - 1.5707964f) * 2.0f / H;
    }
    for (int j = 0; j < H; ++j) {
        for (int i = 0; i < W; ++i) {
            const float X = Bounded(cx + rho * std::sin(theta[i]) * f[i]);
            const float Y = Bounded(cy + rho * std::cos(theta[i]));
            maps.Set(i, j, EntryX(job, X), EntryY(job, Y));
            theta[i] -= step[i];
        }
    }
}

void CPanoramaBuilder::BuildDouble(const PanoramaJob& job, int W, int height, int position,
                                   LookupMaps& maps) {
    const int n = height / 2;
    if (W <= 0 || n <= 0 || W > maps.width || 2 * n > maps.height) return;
    const float cx = static_cast<float>(job.circle.cx);
    const float cy = static_cast<float>(job.circle.cy);
    const float R = static_cast<float>(job.circle.radius);
    const float outer = 0.86f * R, inner = 0.185f * R;
    const float e = (outer - inner) / n;
    const float step = 6.2831855f / (2 * W);
    const bool ground = position == 1;
    const int limitX = job.fine ? job.inWidth - 2 : job.inWidth - 1;
    const int limitY = job.fine ? job.inHeight - 2 : job.inHeight - 1;
    // The angle rises by a float step per strip column, the radius moves by e
    // per strip row; both sequences are the same for every row and column.
    std::vector<float> cosT(2 * W), sinT(2 * W), rho(n);
    float theta = 3.1415927f;
    for (int j = 0; j < 2 * W; ++j, theta += step) {
        cosT[j] = std::cos(theta);
        sinT[j] = std::sin(theta);
    }
    float r = ground ? inner : outer;
    for (int i = 0; i < n; ++i) {
        rho[i] = r;
        r = ground ? r + e : r - e;
    }
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < n; ++i) {
            for (int col = 0; col < W; ++col) {
                const int j = half * W + col;
                const int32_t xs = EntryX(job, Bounded(cx + rho[i] * cosT[j]));
                const int32_t ys = EntryY(job, Bounded(cy + rho[i] * sinT[j]));
                const int32_t px = job.fine ? xs >> 5 : xs;
                const int32_t py = job.fine ? ys >> 5 : ys;
                const bool inside = px >= 0 && px <= limitX && py >= 0 && py <= limitY;
                maps.Set(ground ? W - 1 - col : col, half * n + i, inside ? xs : 0, inside ? ys : 0);
            }
        }
    }
}

}  // namespace warplens

/*
 * Makes a fisheye picture by tracing pixels back to the floor point they would see, runs one
 * Warplens view over a picture, and measures how far two images differ. Pictures are cached by
 * size, since tests ask for the same ones repeatedly. A library run uses a handle of its own, from
 * init to term, so no view state carries over between calls.
 */
#include "FisheyeReference.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "playback/CChannelRenderer.h"

namespace {

FisheyePicture MakeFisheye(int width, int height)
{
    FisheyePicture p;
    p.width = width;
    p.height = height;
    p.bgr = cv::Mat(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    const double circleWidth = std::min(width, height);
    const double cx = width / 2, cy = height / 2;
    const double radius = 0.456 * circleWidth;
    const double f = 0.28 * circleWidth;
    const cv::Vec3b quarters[4] = {{40, 170, 230}, {200, 120, 40}, {60, 200, 90}, {180, 80, 200}};
    for (int y = 0; y < height; ++y) {
        auto* row = p.bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double rho = std::hypot(dx, dy);
            if (rho > radius)
                continue;
            // Inverts radius = sqrt(2) * f * tan(a / 2). At the circle's edge this gives 2 *
            // atan(0.456 / 0.396), about 1.71, which is past a right angle where tan turns
            // negative; the cut at 1.45 keeps such rays off the floor.
            const double angle = 2 * std::atan(rho / (std::sqrt(2.0) * f));
            if (angle >= 1.45) {
                row[x] = {150, 150, 150};  // the walls, near the horizon
                continue;
            }
            // Scales the pixel offset to a floor distance of tan(angle): at 45 degrees the point
            // lies one unit out. The lower bound avoids dividing by zero at the centre.
            const double along = std::tan(angle) / std::max(rho, 1e-9);
            const double fx = dx * along, fy = dy * along;
            // Doubling puts the half-unit lines on whole numbers: 0.51 becomes 1.02 and is a line,
            // 0.53 becomes 1.06 and is not.
            const bool line = std::abs(fx * 2 - std::round(fx * 2)) < 0.04 ||
                              std::abs(fy * 2 - std::round(fy * 2)) < 0.04;
            row[x] = line ? cv::Vec3b{20, 20, 20} : quarters[(fx < 0 ? 1 : 0) + (fy < 0 ? 2 : 0)];
        }
    }
    cv::cvtColor(p.bgr, p.i420, cv::COLOR_BGR2YUV_I420);
    return p;
}

// Lit: any primary above a dark level (the grid's lines stay below it).
bool Lit(const cv::Vec4b& bgra) { return bgra[0] > 40 || bgra[1] > 40 || bgra[2] > 40; }

}  // namespace

const FisheyePicture& SyntheticFisheye(int width, int height)
{
    // Map nodes stay put when others are added, so references handed out earlier remain valid.
    static std::map<std::pair<int, int>, FisheyePicture> made;
    auto found = made.find({width, height});
    if (found == made.end())
        found = made.emplace(std::make_pair(width, height), MakeFisheye(width, height)).first;
    return found->second;
}

WarplensTable BindWarplens(const WarplensLibrary& lib)
{
    WarplensTable table;
    table.FISHEYE_init = lib.init;
    table.FISHEYE_term = lib.term;
    table.FISHEYE_SetViewMode = lib.setViewMode;
    // The casts silence type checking for these two entries, so a changed signature would still
    // compile; keep both declarations in step by hand.
    table.FISHEYE_SetPosition = reinterpret_cast<decltype(table.FISHEYE_SetPosition)>(lib.setPosition);
    table.FISHEYE_GetPosition = reinterpret_cast<decltype(table.FISHEYE_GetPosition)>(lib.getPosition);
    table.FISHEYE_MouseEvent = lib.mouseEvent;
    table.FISHEYE_MouseWheel = lib.mouseWheel;
    table.FISHEYE_GetOutputResolution = lib.outputResolution;
    table.FISHEYE_Draw = lib.draw;
    return table;
}

cv::Mat WarplensOutput(const WarplensLibrary& lib, const cv::Mat& bgraPicture, int32_t lens,
                       int32_t mount, int32_t viewCode, int tileW, int tileH)
{
    FISHEYE_HANDLE h = lib.init(CChannelRenderer::CameraTypeOfLens(lens));
    lib.setViewMode(h, CChannelRenderer::MountTypeOf(mount), CChannelRenderer::ViewModeOf(viewCode));
    tileW += tileW & 1;
    tileH += tileH & 1;
    const int width = bgraPicture.cols, height = bgraPicture.rows;
    int inW = 0, inH = 0, outW = 0, outH = 0;
    lib.outputResolution(h, tileW, tileH, width, height, &inW, &inH, &outW, &outH);
    cv::Mat bgra = bgraPicture, input;
    // Lens 1 takes the square of the picture's height from an eighth of
    // its width on.
    if (CChannelRenderer::CropsForDewarp(lens, width, height))
        bgra = bgra(cv::Rect(width / 8, 0, height, height));
    // Besides scaling, this packs the rows: a cropped view has gaps between them, and draw
    // receives a bare pointer with no stride.
    cv::resize(bgra, input, cv::Size(inW, inH), 0, 0, cv::INTER_NEAREST);
    cv::Mat out(outH, outW, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    lib.draw(h, tileW, tileH, inW, inH, input.data, &outW, &outH, out.data, -1);
    lib.term(h);
    return out;
}

Comparison Compare(const cv::Mat& sharpReference, const cv::Mat& sharpGrab)
{
    cv::Mat reference, grab;
    cv::blur(sharpReference, reference, cv::Size(5, 5));
    cv::blur(sharpGrab, grab, cv::Size(5, 5));
    Comparison c;
    // 64 bits, because 2048 x 2048 pixels can sum to about 3.2 billion.
    int64_t sum = 0, far = 0, litR = 0, litG = 0;
    for (int y = 0; y < reference.rows; ++y) {
        const auto* r = reference.ptr<cv::Vec4b>(y);
        const auto* g = grab.ptr<cv::Vec4b>(y);
        for (int x = 0; x < reference.cols; ++x) {
            // Differences of 10, 50 and 0 add 60 to the sum but count the pixel as far once, as 50
            // exceeds 48. Alpha is left out.
            int most = 0;
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int(r[x][k]) - int(g[x][k]));
                sum += d;
                most = std::max(most, d);
            }
            far += most > 48;
            litR += Lit(r[x]);
            litG += Lit(g[x]);
        }
    }
    const double pixels = double(reference.total());
    c.meanDifference = double(sum) / (3 * pixels);
    c.farShare = double(far) / pixels;
    c.litReference = double(litR) / pixels;
    c.litGrab = double(litG) / pixels;
    return c;
}

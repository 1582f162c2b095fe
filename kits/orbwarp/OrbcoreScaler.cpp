/*
 * Wraps the callers' pixel memory in OpenCV headers without copying and resizes between them,
 * turning bad arguments and exceptions into false.
 */
#include "kits/orbwarp/OrbcoreScaler.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kMaxSide = 16384;

bool ValidSize(int w, int h)
{
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

}  // namespace

namespace Orbcore {

bool ScalePicture(const void* in, int inW, int inH, void* out, int outW, int outH)
{
    if (!in || !out || !ValidSize(inW, inH) || !ValidSize(outW, outH))
        return false;
    try {
        const cv::Mat source(inH, inW, CV_8UC4, const_cast<void*>(in));
        // The target already has the size and type resize needs, so OpenCV writes into the
        // caller's memory.
        cv::Mat target(outH, outW, CV_8UC4, out);
        cv::resize(source, target, target.size(), 0, 0, cv::INTER_LINEAR);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace Orbcore

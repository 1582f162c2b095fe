// What the fisheye tests compare a tile with: a synthetic fisheye picture of
// a floor with a grid of straight lines, what the built Warplens library
// draws from a picture for a tile when called as the player calls it, and
// how near two tile grabs are.
#pragma once

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>

#include "dewarp/WarplensLibrary.h"
#include "playback/WarplensTable.h"

// A fisheye picture as the decoder hands it over (4:2:0), with its colours
// as a BGR image.
struct FisheyePicture {
    int width = 0, height = 0;
    cv::Mat bgr;
    cv::Mat i420;  // Y rows, then U, then V (OpenCV's I420 layout)
};

// A camera at the circle's centre looking straight down at a floor one unit
// away: coloured quarters crossed by dark lines every half unit, under the
// lens model the own engine dewarps with (radius = sqrt(2) * f * tan(a / 2),
// f = 0.28 of the circle width, the circle 0.456 of it across). Outside the
// circle the picture is black. Made once per size.
const FisheyePicture& SyntheticFisheye(int width, int height);

// The render workers' table of the library's functions.
WarplensTable BindWarplens(const WarplensLibrary& lib);

// What Warplens draws from a BGRA picture for a tile of the given size with
// the lens, mount and view code, called as the player calls it (sizes
// rounded up to even numbers, lens 1 cropped to its square).
cv::Mat WarplensOutput(const WarplensLibrary& lib, const cv::Mat& bgra, int32_t lens,
                       int32_t mount, int32_t viewCode, int tileW, int tileH);

struct Comparison {
    double meanDifference = 0;  // per channel, over the tile
    double farShare = 0;        // pixels off by more than 48 in a primary
    double litReference = 0, litGrab = 0;
};

// Both BGRA pictures are softened a little first: the two conversions and
// scalings pick their pixels a half pixel apart here and there, which moves
// the thin grid lines by a pixel.
Comparison Compare(const cv::Mat& sharpReference, const cv::Mat& sharpGrab);

// The grab shows the reference: lit as much, and near it nearly everywhere.
inline bool ShowsReference(const Comparison& c)
{
    return c.litReference > 0.2 && std::abs(c.litGrab - c.litReference) <= 0.05 &&
           c.meanDifference < 6.0 && c.farShare < 0.02;
}

// Pictures for the snapshot tests (packed BGRA and planar 4:2:0 tile
// pictures that own their planes), the scaler bound for a test, and the
// independent readers of what the snapshot wrote: the ffmpeg command-line
// tool for JPEG files and pdftoppm for printed pages.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "playback/VideoPicture.h"
#include "ui/snapshot/SnapshotHooks.h"

// A tile picture whose planes live in the object.
class CSnapShotDlg;

struct TestTilePicture {
    VideoPicture picture;
    std::vector<uint8_t> planes[3];

    // Packed BGRA: pixel (x, y) from colourAt.
    template <typename ColourAt>
    static TestTilePicture Packed(int width, int height, ColourAt colourAt);
    // Planar 4:2:0 (FFmpeg format 0) of one colour given as Y, U, V;
    // (height + 1) / 2 chroma rows as the tile's copies hold.
    static TestTilePicture Planar(int width, int height, uint8_t y, uint8_t u, uint8_t v);
    // Packed, the left half `left` and the right half `right`.
    static TestTilePicture Halves(int width, int height, QColor left, QColor right);
};

template <typename ColourAt>
TestTilePicture TestTilePicture::Packed(int width, int height, ColourAt colourAt)
{
    static const int32_t kPacked = kPictureFormatBgra;
    TestTilePicture t;
    t.planes[0].resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor c = colourAt(x, y);
            uint8_t* p = t.planes[0].data() + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(c.blue());
            p[1] = uint8_t(c.green());
            p[2] = uint8_t(c.red());
            p[3] = 0xAA;
        }
    t.picture.planes[0] = t.planes[0].data();
    t.picture.strides[0] = int32_t(t.planes[0].size());
    t.picture.width = width;
    t.picture.height = height;
    t.picture.format = &kPacked;
    return t;
}

// Hooks that never open a real window: write permission granted, no folder
// chosen, the print dialog cancelled.
SnapshotHooks QuietSnapshotHooks();

// A picture copy as the viewer hands one out (owning its planes).
VideoPictureCopy CopyOf(const TestTilePicture& t);

// Shows the dialog, clicks control id and answers its result; a dialog that
// stays open is a test failure and is cancelled. *capture: the folder field
// was shown (capture mode).
int ClickThroughDialog(CSnapShotDlg& dialog, int id, bool* capture);

// Binds the system FFmpeg for the tests that convert or scale.
void BindScalerForTests();

// The JPEG decoded by ffmpeg as RGB; null when ffmpeg fails.
QImage DecodeWithFfmpeg(const QString& path);
// The first page rendered by pdftoppm at dpi; null when it fails.
QImage RenderPdfPage(const QString& path, int dpi);

// Counts of pixels in rect that are near white (all channels > 200) and near
// black (all < 60).
struct TextProbe {
    int light = 0;
    int dark = 0;
};
TextProbe ProbeText(const QImage& image, const QRect& rect);

// The runs of rows inside area that hold at least one pixel of ink, top to
// bottom, each as its first and last row.
template <typename IsInk>
std::vector<std::pair<int, int>> InkRows(const QImage& image, const QRect& area, IsInk isInk)
{
    std::vector<std::pair<int, int>> runs;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool ink = false;
        for (int x = inside.left(); x <= inside.right() && !ink; ++x)
            ink = isInk(image.pixelColor(x, y));
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

// Colours within tolerance per channel.
bool Near(const QColor& a, const QColor& b, int tolerance);

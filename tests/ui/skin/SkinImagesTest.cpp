// The generated skin as the program carries it: every numbered image at its
// size, the frames of each strip visibly different, and no bitmap pixel on
// one of the three greys that loading maps to the palette.
#include <gtest/gtest.h>

#include <QImage>
#include <initializer_list>

#include "platform/resource/WinResource.h"
#include "ui/skin/SkinImages.h"

namespace {

// A group of images that share resource type, frame count and frame size.
struct Sized {
    const char* type;
    // Frames lie side by side, so the stored image is frames * width wide: 4 frames of 13 pixels
    // make 52.
    int frames;
    int width;  // of one frame
    int height;
    std::initializer_list<int> ids;
};

// The type is part of the lookup: an id asked for under the other type is not found. The three
// table tests walk these rows, so an image added here gets all the checks that apply to its type
// and frame count.
const Sized kTable[] = {
    {"BITMAP", 4, 13, 13, {172, 173, 174, 219, 252}},
    {"BITMAP",
     4,
     38,
     31,
     {198, 199, 200, 201, 202, 203, 243, 244, 245, 246, 247, 248, 249, 288, 289}},
    {"BITMAP", 4, 41, 15, {177, 178}},
    {"BITMAP", 4, 11, 15, {258, 259, 290, 291}},
    {"BITMAP", 4, 47, 31, {162, 164}},
    {"BITMAP", 4, 48, 31, {163}},
    {"BITMAP", 4, 32, 31, {231, 234, 280, 281}},
    {"BITMAP", 4, 43, 31, {169, 170}},
    {"BITMAP", 4, 39, 31, {165, 213}},
    {"BITMAP", 4, 41, 31, {166, 187}},
    {"BITMAP", 4, 27, 26, {179, 181}},
    {"BITMAP", 4, 27, 51, {180}},
    {"BITMAP", 4, 4, 8, {140, 141}},
    {"BITMAP", 4, 15, 16, {220, 221}},
    {"BITMAP", 4, 33, 22, {222}},
    {"BITMAP", 4, 20, 20, {236, 237, 238}},
    {"PNG", 4, 29, 29, {146, 186, 188, 189, 191, 192, 193, 194, 204, 205, 206}},
    {"PNG", 4, 19, 17, {197}},
    {"BITMAP", 1, 109, 13, {171}},
    {"BITMAP", 1, 2, 31, {175}},
    {"BITMAP", 1, 2, 54, {195}},
    {"BITMAP", 1, 1, 15, {250}},
    {"BITMAP", 1, 1, 92, {161}},
    {"BITMAP", 1, 1, 74, {182}},
    {"BITMAP", 1, 1, 31, {183}},
    {"BITMAP", 1, 11, 1, {218}},
    {"BITMAP", 1, 3, 29, {142, 143}},
    {"BITMAP", 1, 106, 16, {208, 209}},
    {"BITMAP", 1, 12, 16, {210, 211}},
    {"BITMAP", 4, 3, 26, {225, 226}},
    {"BITMAP", 4, 1, 26, {224}},
    {"BITMAP", 1, 85, 58, {228}},
    {"BITMAP", 1, 108, 14, {303}},
    {"BITMAP", 1, 38, 31, {265, 266, 267, 268, 269, 270, 271, 292, 293}},
    {"BITMAP", 1, 16, 16, {153, 154, 155, 156, 159, 160}},
    {"PNG", 1, 32, 32, {128}},
};

// The stored image, before any palette mapping.
QImage Stored(const char* type, int id)
{
    // Goes to the resource directly and not through LoadSkinBitmap, because the grey test has to
    // see the colours that loading would replace.
    const HINSTANCE module = AfxGetResourceHandle();
    const HRSRC resource = FindResourceA(module, static_cast<uint32_t>(id), type);
    // A null image stands for a missing resource, which the size test reports by type and id.
    if (!resource)
        return QImage();
    return QImage::fromData(static_cast<const uchar*>(LockResource(LoadResource(module, resource))),
                            static_cast<int>(SizeofResource(module, resource)));
}

TEST(SkinImages, EveryIdAtItsSize)
{
    for (const Sized& row : kTable) {
        for (int id : row.ids) {
            const QImage image = Stored(row.type, id);
            // A missing image ends the test here, while a wrong size below is recorded and the
            // walk goes on.
            ASSERT_FALSE(image.isNull()) << row.type << " " << id;
            EXPECT_EQ(image.size(), QSize(row.frames * row.width, row.height))
                << row.type << " " << id;
        }
    }
}

TEST(SkinImages, FramesOfAStripDiffer)
{
    for (const Sized& row : kTable) {
        // A single frame has nothing to be compared with.
        if (row.frames == 1)
            continue;
        for (int id : row.ids) {
            const QImage image = Stored(row.type, id).convertToFormat(QImage::Format_ARGB32);
            for (int a = 0; a < row.frames; ++a) {
                // b starts after a, so each pair is compared once: 6 pairs for 4 frames. The
                // images are compared by their pixels.
                for (int b = a + 1; b < row.frames; ++b) {
                    EXPECT_NE(image.copy(a * row.width, 0, row.width, row.height),
                              image.copy(b * row.width, 0, row.width, row.height))
                        << id << " frames " << a << " and " << b;
                }
            }
        }
    }
}

TEST(SkinImages, BitmapsAvoidTheMappedGreys)
{
    for (const Sized& row : kTable) {
        // The mapping concerns bitmaps only, so a PNG may hold these greys.
        if (std::string(row.type) != "BITMAP")
            continue;
        for (int id : row.ids) {
            const QImage image = Stored(row.type, id).convertToFormat(QImage::Format_RGB32);
            int hits = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // pixel() returns an opaque alpha in the top byte. Without the mask 0xFF808080
                    // would never equal 0x808080, and the test would pass on any image.
                    const QRgb rgb = image.pixel(x, y) & 0xFFFFFF;
                    // The whole || expression is added as 0 or 1, so a pixel counts at most once.
                    hits += rgb == 0x808080 || rgb == 0xC0C0C0 || rgb == 0xDFDFDF;
                }
            EXPECT_EQ(hits, 0) << id;
        }
    }
}

TEST(SkinImages, SliderThumbKeyColourBecomesTransparent)
{
    const QImage thumb = KeyColourToAlpha(LoadSkinBitmap(211), QColor(255, 0, 255));
    EXPECT_EQ(qAlpha(thumb.pixel(0, 0)), 0);
    // The image is 12 x 16, so this is its centre, which must stay opaque while the corner in the
    // key colour disappears.
    EXPECT_EQ(qAlpha(thumb.pixel(6, 8)), 255);
    // The pixel form takes the key from the image itself.
    EXPECT_EQ(qAlpha(KeyColourToAlpha(LoadSkinBitmap(211), QColor(), 0, 0).pixel(0, 0)), 0);
}

TEST(SkinImages, MissingImagesAreNull)
{
    EXPECT_TRUE(LoadSkinBitmap(9999).isNull());
    EXPECT_TRUE(LoadSkinPng(219).isNull()) << "219 is a bitmap, not a PNG";
    // Image 219 holds 4 frames of 13 pixels. Treated as one frame, its width is the full 52, where
    // a count of 4 would give 13.
    EXPECT_EQ(StripFrameWidth(LoadSkinBitmap(219), 0), 52) << "a frame count below 1 counts as 1";
    EXPECT_EQ(StripFrameWidth(LoadSkinBitmap(219), -3), 52);
}

}  // namespace

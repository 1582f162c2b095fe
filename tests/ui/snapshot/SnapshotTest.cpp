// The snapshot's building blocks: box placement, texts and names, the page
// placement, the bitmap image made from tile pictures, and the folder helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>

#include "SnapshotTestSupport.h"
#include "media/engine/AnchorTextRect.h"
#include "ui/snapshot/CSnapshotBitmap.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/snapshot/SnapshotTexts.h"

namespace {

constexpr int64_t kFrameTime = 1704164645;  // 2024-01-02 03:04:05 UTC

uint32_t Read32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(AnchorTextRect, NineAnchorsAndDefaults)
{
    // Container (10, 20)-(110, 220), offsets (3, 4), box 40 x 10.
    struct Case {
        int anchor;
        RECT expected;
    };
    const Case cases[] = {
        {0, {3, 4, 43, 14}},     {1, {43, 4, 83, 14}},     {2, {73, 4, 113, 14}},
        {3, {3, 119, 43, 129}},  {4, {43, 119, 83, 129}},  {5, {73, 119, 113, 129}},
        {6, {3, 214, 43, 224}},  {7, {43, 214, 83, 224}},  {8, {73, 214, 113, 224}},
        {9, {0, 0, 0, 0}},       {-1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT r = AnchorTextRect(10, 20, 110, 220, c.anchor, 3, 4, 40, 10);
        EXPECT_EQ(r.left, c.expected.left) << c.anchor;
        EXPECT_EQ(r.top, c.expected.top) << c.anchor;
        EXPECT_EQ(r.right, c.expected.right) << c.anchor;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.anchor;
    }
    // Width -1 is the container's width, height -1 is 15.
    const RECT r = AnchorTextRect(0, 0, 640, 480, 0, 2, 2, -1, -1);
    EXPECT_EQ(r.right, 642);
    EXPECT_EQ(r.bottom, 17);
}

TEST(SnapshotTexts, CameraDateAndNames)
{
    EXPECT_EQ(SnapshotCameraText("", "CAM1"), "-/CAM1");
    EXPECT_EQ(SnapshotCameraText("DVR", ""), "DVR/-");
    EXPECT_EQ(SnapshotCameraText("DVR", "CAM1"), "DVR/CAM1");
    EXPECT_EQ(SnapshotDateText(kFrameTime), "2024-01-02 03:04:05");
    EXPECT_EQ(SnapshotBaseName(kFrameTime, 3), "20240102_030405_03");
    EXPECT_EQ(SnapshotBaseName(kFrameTime, 12), "20240102_030405_12");
    EXPECT_EQ(SafeFileName("a\\b:c/d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
    // Names from the file never reach outside the folder or carry a path.
    EXPECT_EQ(PrintFileName(kFrameTime, "../dvr", "Gate: 1/2", ".pdf"),
              "20240102_030405_.._dvr_Gate_ 1_2.pdf");
    EXPECT_EQ(PrintFileName(kFrameTime, "", "CAM1", ".pdf"), "20240102_030405_CAM1.pdf");
    EXPECT_EQ(PrintFileName(kFrameTime, "", "", ".pdf"), "20240102_030405.pdf");
}

TEST(SnapshotPage, Placement)
{
    struct Case {
        const char* what;
        int pw, ph, w, h;
        QRect expected;
    };
    const Case cases[] = {
        // Portrait with room: the page's width, centred top to bottom.
        {"portrait", 4800, 6600, 720, 480, QRect(0, 1700, 4800, 3200)},
        // The top margin would be under 200: height ph - 500 from y 200.
        {"short top margin", 4800, 5000, 720, 720, QRect(150, 200, 4500, 4500)},
        // Landscape, a usual picture: height ph - 500, centred.
        {"landscape", 6600, 4800, 720, 480, QRect(75, 200, 6450, 4300)},
        // Landscape with a wide picture: the width would pass the page's
        // edge, so the width decides.
        {"landscape, wide picture", 6600, 4800, 1920, 240, QRect(0, 200, 6600, 825)},
        // A picture taller than the portrait page allows.
        {"portrait, tall picture", 4800, 6600, 480, 1920, QRect(1637, 200, 1525, 6100)},
        {"no page", 0, 4800, 720, 480, QRect()},
        {"no picture", 4800, 6600, 0, 480, QRect()},
        {"page too short", 1000, 500, 720, 480, QRect()},
    };
    for (const Case& c : cases) {
        const QRect r = PlaceSnapshotOnPage(c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(r, c.expected) << c.what;
        if (!r.isEmpty()) {
            EXPECT_GE(r.left(), 0) << c.what;
            EXPECT_LE(r.left() + r.width(), c.pw) << c.what;
            EXPECT_LE(r.top() + r.height(), c.ph) << c.what;
        }
    }
}

TEST(SnapshotBitmap, PackedRowsBottomUpWithPadding)
{
    // 3 x 2: rows of 9 bytes padded to 12.
    TestTilePicture t = TestTilePicture::Packed(
        3, 2, [](int x, int y) { return QColor(10 * x + 1, 100 + y, 200 + x); });
    CSnapshotBitmap bitmap;
    ASSERT_TRUE(bitmap.Build(t.picture));
    const std::vector<uint8_t>& b = bitmap.Bytes();
    ASSERT_EQ(b.size(), 54u + 24u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Read32(b, 2), 78u);   // file size
    EXPECT_EQ(Read32(b, 10), 54u);  // pixel offset
    EXPECT_EQ(Read32(b, 14), 40u);
    EXPECT_EQ(Read32(b, 18), 3u);
    EXPECT_EQ(Read32(b, 22), 2u);  // positive: bottom-up
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(Read32(b, 30), 0u);
    EXPECT_EQ(Read32(b, 34), 24u);
    const uint8_t expected[24] = {
        // bitmap row 0 = the picture's bottom row (y 1): blue, green, red
        200, 101, 1, 201, 101, 11, 202, 101, 21, 0, 0, 0,
        // bitmap row 1 = the top row (y 0)
        200, 100, 1, 201, 100, 11, 202, 100, 21, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data() + 54, expected, 24), 0);
    const QImage image = bitmap.ToImage();
    EXPECT_EQ(image.pixelColor(2, 0), QColor(21, 100, 202));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(1, 101, 200));
}

TEST(SnapshotBitmap, PlanarPicturesConvertWithTheirColours)
{
    BindScalerForTests();
    struct Case {
        int width, height;
        uint8_t y, u, v;
        QColor expected;
    };
    // BT.601 limited range: red, blue, grey; odd sizes read the last chroma
    // row and column (the copies hold (height + 1) / 2 rows).
    const Case cases[] = {
        {4, 2, 81, 90, 240, QColor(255, 0, 0)},
        {5, 3, 41, 240, 110, QColor(0, 0, 255)},
        {7, 5, 128, 128, 128, QColor(130, 130, 130)},
    };
    for (const Case& c : cases) {
        TestTilePicture t = TestTilePicture::Planar(c.width, c.height, c.y, c.u, c.v);
        CSnapshotBitmap bitmap;
        ASSERT_TRUE(bitmap.Build(t.picture)) << c.width;
        const int64_t rowBytes = CSnapshotBitmap::RowBytes(c.width);
        EXPECT_EQ(rowBytes % 4, 0);
        ASSERT_EQ(int64_t(bitmap.Bytes().size()), 54 + rowBytes * c.height);
        for (int row = 0; row < c.height; ++row) {
            const uint8_t* p = bitmap.Bytes().data() + 54 + row * rowBytes;
            for (int x = 0; x < c.width; ++x) {
                EXPECT_TRUE(Near(QColor(p[3 * x + 2], p[3 * x + 1], p[3 * x]), c.expected, 3))
                    << c.width << "x" << c.height << " row " << row << " x " << x;
            }
            for (int64_t pad = c.width * 3; pad < rowBytes; ++pad) EXPECT_EQ(p[pad], 0);
        }
    }
}

TEST(SnapshotBitmap, RefusesPicturesItCannotRead)
{
    TestTilePicture packed = TestTilePicture::Halves(8, 4, Qt::red, Qt::blue);
    CSnapshotBitmap bitmap;
    VideoPicture shortBytes = packed.picture;
    shortBytes.strides[0] = 8 * 4 * 4 - 1;  // one byte less than the picture
    EXPECT_FALSE(bitmap.Build(shortBytes));
    EXPECT_TRUE(bitmap.IsEmpty());
    VideoPicture noSize = packed.picture;
    noSize.height = 0;
    EXPECT_FALSE(bitmap.Build(noSize));
    // Rows that a 32-bit header cannot describe (60000 x 30000 x 3 bytes).
    VideoPicture huge = packed.picture;
    huge.width = 60000;
    huge.height = 30000;
    huge.strides[0] = INT32_MAX;
    EXPECT_FALSE(bitmap.Build(huge));
    TestTilePicture planar = TestTilePicture::Planar(4, 4, 1, 2, 3);
    planar.picture.planes[2] = nullptr;
    EXPECT_FALSE(bitmap.Build(planar.picture));
}

TEST(SnapshotBitmap, ScaledCopyHasNewHeaders)
{
    BindScalerForTests();
    TestTilePicture t = TestTilePicture::Halves(1280, 576, Qt::red, Qt::blue);
    CSnapshotBitmap bitmap;
    ASSERT_TRUE(bitmap.Build(t.picture));
    const CSnapshotBitmap scaled = bitmap.Scaled(1280, 960);
    ASSERT_FALSE(scaled.IsEmpty());
    EXPECT_EQ(Read32(scaled.Bytes(), 18), 1280u);
    EXPECT_EQ(Read32(scaled.Bytes(), 22), 960u);
    EXPECT_EQ(Read32(scaled.Bytes(), 34), 1280u * 3 * 960);
    EXPECT_EQ(Read32(scaled.Bytes(), 2), 1280u * 3 * 960 + 54);
    const QImage image = scaled.ToImage();
    EXPECT_TRUE(Near(image.pixelColor(100, 480), Qt::red, 4));
    EXPECT_TRUE(Near(image.pixelColor(1180, 480), Qt::blue, 4));
}

TEST(SnapshotFolderTest, DefaultIsThePicturesFolder)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The process's own home (support/TestHome.h) starts without it.
    ASSERT_FALSE(QDir(pictures + "/Vantory").exists());
    const QString before = QDir::currentPath();
    const QString folder = DefaultSnapshotFolder();
    EXPECT_EQ(folder, pictures + "/Vantory");
    EXPECT_FALSE(QDir(folder).exists()) << "naming it makes nothing";
    // Made only for the default folder, and with its parents.
    SnapshotFolder() = folder + "/elsewhere";
    MakeDefaultSnapshotFolder();
    EXPECT_FALSE(QDir(folder).exists());
    SnapshotFolder() = folder;
    MakeDefaultSnapshotFolder();
    EXPECT_TRUE(QDir(folder).exists());
    SnapshotFolder().clear();
    EXPECT_EQ(QDir::currentPath(), before);
    QDir(folder).removeRecursively();  // made above
    QStandardPaths::setTestModeEnabled(false);
}

TEST(SnapshotFolderTest, PermissionAndFreeSpace)
{
    QTemporaryDir dir;
    SnapshotFolder() = dir.path();
    EXPECT_EQ(HasFolderWritePermission(), 1);
    SnapshotFolder() = dir.path() + "/missing";
    EXPECT_EQ(HasFolderWritePermission(), 0);
    SnapshotFolder().clear();
    EXPECT_EQ(HasFolderWritePermission(), 0);
    // 64 bits: the free space of a file system is not cut to 32.
    EXPECT_GT(FreeDiskSpace(dir.path()), 0u);
    EXPECT_EQ(FreeDiskSpace(dir.path() + "/missing"), 0u);
    EXPECT_EQ(FreeDiskSpace(QString()), 0u);
}

}  // namespace

/*
 * Turns a video picture into a 24-bit BMP file image in memory, and that into a scaled copy or a
 * QImage. Build and Scaled first call Allocate, which writes the headers and zeroed rows, and then
 * fill the rows. Bitmap rows run bottom to top, so Build and ToImage flip the picture while Scaled
 * keeps the order.
 */
#include "ui/snapshot/CSnapshotBitmap.h"

#include <cstring>
#include <limits>
#include <new>

#include "media/engine/Vidrune.h"
#include "playback/VideoPicture.h"

namespace {

constexpr int kFfmpegBgr24 = 3;  // AV_PIX_FMT_BGR24

// Low byte first, as BMP headers require, whatever the machine's own byte order.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool IsPacked(const VideoPicture& picture)
{
    // A null format pointer counts as planar.
    return picture.format && *picture.format == kPictureFormatBgra;
}

}  // namespace

bool CSnapshotBitmap::Allocate(int width, int height)
{
    m_bytes.clear();
    m_width = m_height = 0;
    if (width <= 0 || height <= 0)
        return false;
    // For 5 x 2 pixels a row of 15 bytes is padded to 16, so imageSize is 32 and the whole file 86
    // bytes.
    const int64_t imageSize = RowBytes(width) * height;
    // The headers hold 32-bit sizes.
    if (imageSize + kHeaderBytes > int64_t(std::numeric_limits<uint32_t>::max()))
        return false;
    try {
        // The zero fill also supplies the header fields not written below and the row padding.
        m_bytes.assign(size_t(imageSize) + kHeaderBytes, 0);
    } catch (const std::bad_alloc&) {
        m_bytes.clear();
        return false;
    }
    uint8_t* h = m_bytes.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, uint32_t(imageSize + kHeaderBytes));
    Put32(h + 10, kHeaderBytes);
    Put32(h + 14, 40);
    Put32(h + 18, uint32_t(width));
    Put32(h + 22, uint32_t(height));  // positive: bottom-up rows
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, uint32_t(imageSize));
    m_width = width;
    m_height = height;
    return true;
}

void CSnapshotBitmap::FillFromTopDown(const uint8_t* source, int64_t sourceRowBytes, int pixelBytes)
{
    for (int i = 0; i < m_height; ++i) {
        // Row 0 of the bitmap takes the last source row: with 480 rows, i = 0 reads row 479.
        const uint8_t* in = source + int64_t(m_height - 1 - i) * sourceRowBytes;
        uint8_t* out = Row(i);
        if (pixelBytes == 3) {
            std::memcpy(out, in, size_t(m_width) * 3);
            continue;
        }
        // Four-byte pixels lose their last byte here.
        for (int x = 0; x < m_width; ++x, in += pixelBytes, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

bool CSnapshotBitmap::Build(const VideoPicture& picture)
{
    const int width = picture.width;
    const int height = picture.height;
    if (!picture.planes[0] || !Allocate(width, height))
        return false;
    if (IsPacked(picture)) {
        // The packed form's first stride is its byte count.
        if (int64_t(picture.strides[0]) < int64_t(width) * height * 4) {
            // Allocate has already made a valid black bitmap, so it must be emptied or IsEmpty
            // would report a picture.
            Allocate(0, 0);
            return false;
        }
        // strides[0] is a total here, so rows are taken as unpadded; 1280 x 480 needs 2457600
        // bytes.
        FillFromTopDown(picture.planes[0], int64_t(width) * 4, 4);
        return true;
    }
    if (!picture.planes[1] || !picture.planes[2]) {
        Allocate(0, 0);
        return false;
    }
    std::vector<uint8_t> packed;
    try {
        packed.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        Allocate(0, 0);
        return false;
    }
    YuvPlanes planes{picture.planes[0], picture.planes[1], picture.planes[2],
                     picture.strides[0], picture.strides[1], picture.strides[2]};
    uint8_t* dest = packed.data();
    if (Vidrune_convert_yuv_image(width, height, &planes, picture.pixelFormat, width, height, &dest,
                                  kFfmpegBgr24) != 0) {
        Allocate(0, 0);
        return false;
    }
    FillFromTopDown(packed.data(), int64_t(width) * 3, 3);
    return true;
}

CSnapshotBitmap CSnapshotBitmap::Scaled(int width, int height) const
{
    CSnapshotBitmap out;
    if (IsEmpty() || !out.Allocate(width, height))
        return out;
    // The scaler takes and gives rows without padding.
    std::vector<uint8_t> source(size_t(m_width) * size_t(m_height) * 3);
    std::vector<uint8_t> dest(size_t(width) * size_t(height) * 3);
    // Rows go in and come back in bitmap order, bottom first, so no flip is needed.
    for (int i = 0; i < m_height; ++i)
        std::memcpy(source.data() + size_t(i) * m_width * 3, Row(i), size_t(m_width) * 3);
    // out already holds headers and black rows, so a failure returns a new, empty bitmap instead.
    if (Vidrune_scale_image_RGB24(source.data(), m_width, m_height, dest.data(), width, height) != 0)
        return CSnapshotBitmap();
    for (int i = 0; i < height; ++i)
        std::memcpy(out.Row(i), dest.data() + size_t(i) * width * 3, size_t(width) * 3);
    return out;
}

QImage CSnapshotBitmap::ToImage() const
{
    if (IsEmpty())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    for (int y = 0; y < m_height; ++y) {
        // Flips the rows back to top first; the loop below swaps blue and red, since Format_RGB888
        // stores red first.
        const uint8_t* in = Row(m_height - 1 - y);
        // scanLine allows for QImage's own row padding.
        uint8_t* out = image.scanLine(y);
        for (int x = 0; x < m_width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return image;
}

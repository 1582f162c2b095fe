// A snapshot's picture as a 24-bit bottom-up bitmap file image in memory
// (14-byte file header, 40-byte info header, rows padded to four bytes), made
// from a tile's picture copy, scaled into a new one, or shown as a QImage.
// Owns its bytes. One thread at a time (the GUI thread).
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

struct VideoPicture;

class CSnapshotBitmap {
public:
    static constexpr int kHeaderBytes = 54;

    CSnapshotBitmap() = default;

    // Builds the image from a packed BGRA or a planar picture; false (and
    // empty) when the picture cannot be read or its size has no bitmap form.
    bool Build(const VideoPicture& picture);
    // A copy scaled to width x height; empty on failure.
    CSnapshotBitmap Scaled(int width, int height) const;

    bool IsEmpty() const { return m_bytes.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Bytes of one padded row.
    static int64_t RowBytes(int width) { return (int64_t(width) * 24 + 31) / 32 * 4; }
    // The whole file image, headers first.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Top row first, as painters take it.
    QImage ToImage() const;

private:
    // Headers for width x height and room for the rows; false when the size
    // has no bitmap form or the memory cannot be had.
    bool Allocate(int width, int height);
    uint8_t* Row(int bitmapRow) { return m_bytes.data() + kHeaderBytes + bitmapRow * RowBytes(m_width); }
    const uint8_t* Row(int bitmapRow) const
    {
        return m_bytes.data() + kHeaderBytes + bitmapRow * RowBytes(m_width);
    }
    // Fills the rows from a top-down source of `pixelBytes` per pixel, the
    // first three being blue, green, red.
    void FillFromTopDown(const uint8_t* source, int64_t sourceRowBytes, int pixelBytes);

    std::vector<uint8_t> m_bytes;
    int m_width = 0;
    int m_height = 0;
};

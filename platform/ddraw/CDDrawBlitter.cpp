/*
 * Scales and fills images through their own row memory. Stretch wraps that memory in OpenCV
 * matrices, directly when both formats match and have whole-byte channels, otherwise by way of
 * 32-bit copies.
 */
#include "platform/ddraw/CDDrawBlitter.h"

#include <cstring>
#include <opencv2/imgproc.hpp>

namespace {

// A result of -1 sends Stretch down the conversion path.
int CvType(QImage::Format format)
{
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            return CV_8UC4;
        case QImage::Format_BGR888:
            return CV_8UC3;
        default:
            return -1;
    }
}

// The matrix borrows the image's memory and stride. Using constBits avoids the detach that bits()
// makes on a shared image, so writes land in the memory the image already refers to.
cv::Mat MatView(const QImage& image, int type)
{
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

}  // namespace

void CDDrawBlitter::Stretch(const QImage& source, QImage& destination)
{
    if (source.isNull() || destination.isNull())
        return;
    const int type = CvType(destination.format());
    if (type >= 0 && source.format() == destination.format()) {
        // The display's own 32- and 24-bit formats scale in place.
        cv::Mat out = MatView(destination, type);
        // The matrix already has the target size and type, so resize writes into it; otherwise it
        // would allocate a new one and leave destination unchanged.
        cv::resize(MatView(source, type), out, out.size(), 0, 0, cv::INTER_LINEAR);
        return;
    }
    // 16-bit and mixed formats go through 32-bit RGB, since interpolating
    // packed 5-6-5 bytes would mix the colour fields.
    const QImage wide = source.convertToFormat(QImage::Format_RGB32);
    QImage scaled(destination.width(), destination.height(), QImage::Format_RGB32);
    cv::Mat out = MatView(scaled, CV_8UC4);
    cv::resize(MatView(wide, CV_8UC4), out, out.size(), 0, 0, cv::INTER_LINEAR);
    const QImage converted = scaled.convertToFormat(destination.format());
    const size_t rowBytes =
        static_cast<size_t>(destination.width()) * static_cast<size_t>(destination.depth() / 8);
    // Rows are copied one by one because the strides may differ. Assigning the converted image
    // instead would only rebind destination and leave the viewed memory as it was.
    for (int y = 0; y < destination.height(); ++y)
        std::memcpy(destination.scanLine(y), converted.constScanLine(y), rowBytes);
}

void CDDrawBlitter::Fill(QImage& destination, uint32_t value)
{
    const int bytes = destination.depth() / 8;
    uint8_t pixel[4];
    // Low byte first: 0x00112233 gives 33 22 11 00, of which a 16-bit format uses 33 22.
    for (int i = 0; i < 4; ++i) pixel[i] = static_cast<uint8_t>(value >> (8 * i));
    for (int y = 0; y < destination.height(); ++y) {
        uint8_t* row = destination.scanLine(y);
        for (int x = 0; x < destination.width(); ++x)
            std::memcpy(row + static_cast<size_t>(x) * bytes, pixel, static_cast<size_t>(bytes));
    }
}

/*
 * Decodes images from the program's resources and prepares them for drawing. Bitmaps and PNGs
 * share one loader, but only bitmaps have their greys replaced. The last two functions work on an
 * image the caller already has. A resource that is missing or does not decode comes back as a null
 * image, which callers have to expect.
 */
#include "ui/skin/SkinImages.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

#include "platform/resource/WinResource.h"

namespace {

// The three standard greys of the skin's bitmaps become the palette's
// shadow, face and light colours, as the platform's 3-D colour mapping does.
void MapSystemGreys(QImage& image)
{
    const QPalette palette = QApplication::palette();
    const QRgb shadow = palette.color(QPalette::Dark).rgb();
    const QRgb face = palette.color(QPalette::Button).rgb();
    const QRgb light = palette.color(QPalette::Midlight).rgb();
    // The conversion comes first because the loop reads each scan line as 32-bit pixels, which
    // other formats do not hold.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is left out of the comparison, and a replaced pixel becomes opaque. Each pixel
            // is matched once, on its old value, so a palette colour that equals another of the
            // greys is not mapped again.
            switch (line[x] & 0xFFFFFF) {
                case 0x808080:
                    line[x] = shadow;
                    break;
                case 0xC0C0C0:
                    line[x] = face;
                    break;
                case 0xDFDFDF:
                    line[x] = light;
                    break;
                default:
                    break;
            }
        }
    }
}

// The whole image file a numbered resource holds, decoded.
QImage LoadResourceImage(int id, const char* type)
{
    const HINSTANCE module = AfxGetResourceHandle();
    const HRSRC resource = FindResourceA(module, static_cast<uint32_t>(id), type);
    if (!resource)
        return QImage();
    const auto* bytes = static_cast<const uchar*>(LockResource(LoadResource(module, resource)));
    return QImage::fromData(bytes, static_cast<int>(SizeofResource(module, resource)));
}

}  // namespace

QImage LoadSkinBitmap(int id)
{
    QImage image = LoadResourceImage(id, RT_BITMAP);
    if (!image.isNull())
        MapSystemGreys(image);
    return image;
}

QImage LoadSkinPng(int id)
{
    return LoadResourceImage(id, "PNG");
}

int StripFrameWidth(const QImage& strip, int frameCount)
{
    // The division rounds down: a 90-pixel strip of 4 frames gives 22, and the last 2 pixels
    // belong to no frame.
    return strip.width() / (frameCount < 1 ? 1 : frameCount);
}

QImage KeyColourToAlpha(const QImage& image, const QColor& keyColour, int x, int y)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // A null image has to leave here: with a width of 0 the clamp below would get an upper bound
    // of -1, under its lower one.
    if (out.isNull())
        return out;
    // Coordinates outside the image take the nearest edge pixel. The key's alpha is dropped below,
    // so pixels match by colour alone.
    QRgb key = keyColour.isValid() ? keyColour.rgb()
                                   : out.pixel(std::clamp(x, 0, out.width() - 1),
                                               std::clamp(y, 0, out.height() - 1));
    key &= 0xFFFFFF;
    for (int row = 0; row < out.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int col = 0; col < out.width(); ++col) {
            if ((line[col] & 0xFFFFFF) == key)
                line[col] = 0;  // transparent black, as the mask leaves it
        }
    }
    return out;
}

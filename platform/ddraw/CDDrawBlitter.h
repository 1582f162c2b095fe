// The pixel work of the DirectDraw layer's blits: a bilinear stretch between
// images of any of the layer's RGB formats, and a raw colour fill. Stateless;
// callers hold the surfaces' locks around each call.
#pragma once

#include <QImage>
#include <cstdint>

class CDDrawBlitter {
public:
    // Scales all of source into all of destination, bilinear. Both are views
    // that may share nothing; formats may differ.
    static void Stretch(const QImage& source, QImage& destination);
    // Writes the raw pixel value into every pixel of the view (bytes taken
    // from the value's low end, as the pixel format lays them out).
    static void Fill(QImage& destination, uint32_t value);
};

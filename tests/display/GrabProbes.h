// Probes of grabbed tile windows: the numbered bitmaps, where a bitmap sits
// pixel for pixel, pixel counts, and white text over its black shadow.
#pragma once

#include "platform/resource/WinResource.h"

#include <QImage>
#include <QRect>

#include <cstdint>

inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kBlack = 0xFF000000u;

inline QImage Bitmap(uint32_t id)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, id, RT_BITMAP);
    if (!found)
        return {};
    const auto* bytes = static_cast<const uchar*>(LockResource(LoadResource(module, found)));
    return QImage::fromData(bytes, static_cast<int>(SizeofResource(module, found))).convertToFormat(QImage::Format_RGB32);
}

// Whether the image holds the bitmap at (x, y), pixel for pixel.
inline bool HoldsAt(const QImage& image, const QImage& bitmap, int x, int y)
{
    for (int j = 0; j < bitmap.height(); ++j)
        for (int i = 0; i < bitmap.width(); ++i)
            if ((image.pixel(x + i, y + j) | kBlack) != (bitmap.pixel(i, j) | kBlack))
                return false;
    return true;
}

inline int CountPixels(const QImage& image, const QRect& area, uint32_t colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) | 0u) == colour;
    return n;
}

// White pixels whose neighbour one down and right is the black shadow.
inline int ShadowedWhite(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            n += image.pixel(x, y) == kWhite && image.pixel(x + 1, y + 1) == kBlack;
    return n;
}

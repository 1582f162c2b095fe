// One numbered image of the program's skin, drawn by the skin generator at
// build time. Each source file of the generator holds one table of its images
// and registers it with a CSkinTable object at namespace scope:
//
//     const SkinImage kMyImages[] = {
//         {"BITMAP", 228, 85, 58, DrawNoDataIcon},
//     };
//     const CSkinTable kMyTable(kMyImages);
//
// "BITMAP" images are written as opaque BMP files, "PNG" images as PNG files
// with alpha (the canvas starts transparent). The draw function gets a painter
// on a canvas of exactly width x height pixels and paints all of it.
//
// Threads: the generator's main thread only; tables register during static
// initialisation, before main.
#pragma once

#include <span>
#include <vector>

class QPainter;

struct SkinImage {
    const char* type;
    int id;
    int width;
    int height;
    void (*draw)(QPainter& painter, int width, int height);
};

class CSkinTable {
public:
    template <std::size_t N>
    explicit CSkinTable(const SkinImage (&images)[N]) : CSkinTable(std::span<const SkinImage>(images, N))
    {
    }
    explicit CSkinTable(std::span<const SkinImage> images);

    // Every registered image, in registration order.
    static const std::vector<SkinImage>& All();
};

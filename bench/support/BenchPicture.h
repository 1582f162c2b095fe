// A flat YV12 picture for a tile, with the record a render worker hands the
// tile window: luma and one chroma plane shaded by the tile so tiles differ.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/VideoPicture.h"

struct BenchPicture {
    std::vector<uint8_t> y, v, u;
    int32_t format;
    VideoPicture picture;
    BenchPicture(int tile, int width, int height, int32_t pictureFormat)
        : y(static_cast<size_t>(width) * height, static_cast<uint8_t>(40 + 8 * tile)),
          v(static_cast<size_t>(width / 2) * (height / 2), 128),
          u(static_cast<size_t>(width / 2) * (height / 2), static_cast<uint8_t>(90 + tile)),
          format(pictureFormat)
    {
        picture.tile = tile;
        picture.planes[0] = y.data();
        picture.planes[1] = v.data();
        picture.planes[2] = u.data();
        picture.strides[0] = width;
        picture.strides[1] = picture.strides[2] = width / 2;
        picture.width = width;
        picture.height = height;
        picture.format = &format;
        picture.zoomWidth = picture.zoomHeight = 1.0;
        picture.aspectWidth = width;
        picture.aspectHeight = height;
    }
};

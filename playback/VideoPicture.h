// VideoPicture: one picture as the render worker hands it to the tile window,
// and as copies of it travel to snapshots and the zoom panel. Plain data; the
// planes belong to whoever made the record (a copy from GetPicture owns them
// and is released with VideoPictureDeleter). No lock.
#pragma once

#include "backup/FrameTime.h"

#include <cstdint>
#include <memory>

constexpr int32_t kPictureFormatPlanar = 4;          // YUV 4:2:0, planes Y, V, U
constexpr int32_t kPictureFormatBgra = 0x200000;     // packed 32-bit, alpha last

struct VideoPicture {
    int32_t tile = 0;
    int32_t kind = 0;
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    // Planar: bytes per row of Y, V, U. Packed: the first is the picture's byte count.
    int32_t strides[3] = {0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    const int32_t* format = nullptr;
    LocalSeconds frameTime1 = 0;  // recorder-local second
    FrameTime frameTime2 = 0;     // UTC second
    double zoomX = 0, zoomY = 0, zoomWidth = 0, zoomHeight = 0;
    int32_t aspectWidth = 0;
    int32_t aspectHeight = 0;
    int32_t pixelFormat = 0;
};

// Frees the planes of a picture copy and the record itself.
struct VideoPictureDeleter {
    void operator()(VideoPicture* picture) const;
};
using VideoPictureCopy = std::unique_ptr<VideoPicture, VideoPictureDeleter>;

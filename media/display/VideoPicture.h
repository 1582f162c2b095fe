// One decoded picture on its way to a tile: what a render worker hands to the
// tile display. The record does not own its planes; a copy made for another
// holder owns copies of them (that is the holder's business).
#pragma once

#include <cstdint>

// Format codes of VideoPicture::format.
constexpr int32_t kPictureYv12 = 4;
constexpr int32_t kPictureRgb24 = 0x4000;
constexpr int32_t kPictureRgb555 = 0x10000;
constexpr int32_t kPictureRgb565 = 0x20000;
constexpr int32_t kPictureBgra = 0x200000;

struct VideoPicture {
    int32_t tile = 0;
    int32_t kind = 0;  // the display draws kinds 0, 1 and 3
    // Planar: Y, V, U. Packed: the first holds the whole picture.
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    // Planar: bytes per row of Y, V, U. Packed: the first holds the byte count.
    int32_t strides[3] = {0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    const int32_t* format = nullptr;
    int32_t frameTime1 = 0;  // recorder-local second
    int32_t frameTime2 = 0;  // UTC second
    double zoomX = 0;
    double zoomY = 0;
    double zoomWidth = 0;
    double zoomHeight = 0;
    int32_t aspectWidth = 0;
    int32_t aspectHeight = 0;
    int32_t pixelFormat = 0;
};

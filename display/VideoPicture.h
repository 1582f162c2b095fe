// The picture record the display takes: the same record the channel
// pipeline's render workers hand over (one definition for both sides), and
// the display's names for the format codes it draws.
#pragma once

#include <cstdint>

#include "playback/VideoPicture.h"

// Format codes of VideoPicture::format.
constexpr int32_t kPictureYv12 = kPictureFormatPlanar;
constexpr int32_t kPictureRgb24 = 0x4000;
constexpr int32_t kPictureRgb555 = 0x10000;
constexpr int32_t kPictureRgb565 = 0x20000;
constexpr int32_t kPictureBgra = kPictureFormatBgra;

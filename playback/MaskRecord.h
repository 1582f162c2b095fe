// MaskRecord: the privacy masks of one frame, read from its header and its
// auxiliary mask data when its picture is painted. Plain data.
#pragma once

#include <cstdint>
#include <vector>

#include "backup/FrameInfo.h"

// One 24-byte entry of a frame's auxiliary mask data, little-endian int32s.
struct MaskAuxRect {
    int32_t type;
    int32_t reserved;
    int32_t x, y, width, height;
};

constexpr int32_t kMaskAuxRectBytes = 24;

struct MaskRecord {
    std::vector<MaskAuxRect> auxRects;
    std::vector<MaskBox> boxes;
};

// MaskRecord: the privacy masks of one frame, copied from it before it is
// decoded, so that the picture the decoder returns later (possibly for an
// earlier frame) can be matched to its masks by time stamp. Owned by the
// channel's play data; touched only by its decode thread.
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
    uint32_t second = 0;
    uint32_t stamp = 0;
};

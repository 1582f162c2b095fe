// One recording span or daylight-saving mark of a time-line row, in the
// recorder-local seconds the time line shows. Plain value; the time line
// keeps its own copies (GUI thread).
#pragma once

#include <cstdint>
#include <string>

struct TimelineSegment {
    int32_t type = 0;  // the viewer controller adds kind 1; marks carry 0
    int64_t begin = 0;
    int64_t end = 0;  // last second, not before begin
    int32_t extra = 0;  // kept, not drawn (the controller's DST flag)
    std::string label;
};

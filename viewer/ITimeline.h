// What the viewer controller needs from the time line: its rows, the
// recording spans and daylight-saving marks (recorder-local seconds), the
// cursor, the selected and top rows and the speed text. User-interface thread
// only; each change repaints what it concerns.
#pragma once

#include "backup/FrameTime.h"

#include <cstdint>
#include <string>

class ITimeline {
public:
    virtual ~ITimeline() = default;

    virtual void SetRowCount(int32_t rows) = 0;
    // extra 1 marks a span in the hour that repeats when clocks go back.
    virtual void AddSegment(int32_t row, int32_t type, int64_t begin, int64_t end,
                            int32_t extra) = 0;
    virtual void SetDstRange(int32_t row, int64_t begin, int64_t end) = 0;
    virtual void SetCurrentTime(LocalSeconds local, int32_t page) = 0;
    // Sorts each row's spans by their begin.
    virtual void UpdateRowRanges() = 0;
    virtual void SelectRow(int32_t row) = 0;
    virtual void SetTopRow(int32_t row) = 0;
    // "2", "1/4", "-1", or empty.
    virtual void SetSpeedText(const std::string& text) = 0;
};

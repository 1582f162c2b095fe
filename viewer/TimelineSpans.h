// How a recording segment is drawn on its time-line row around the
// daylight-saving changes of its year: split into spans at the start (q) and
// end (r) of daylight saving, the span that repeats before r (as long as the
// clocks move, `shift` seconds) carrying extra 1.
// Pure function (UTC seconds), user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

struct TimelineSpan {
    int64_t begin;
    int64_t end;
    int32_t extra;

    bool operator==(const TimelineSpan&) const = default;
};

// Appends the spans of segment [s, e] to *spans; answers true when the
// segment crosses or touches a daylight-saving change. q and r are 0 (or
// shift is not positive) when the zone has no daylight-saving rule: then the
// segment is one span.
bool SplitAtDaylightChanges(int64_t s, int64_t e, int64_t q, int64_t r, int64_t shift,
                            std::vector<TimelineSpan>* spans);

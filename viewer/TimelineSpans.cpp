/*
 * Tests the segment against the clock changes case by case, the first match winning, and appends
 * adjoining spans whose begin and end seconds are both included.
 */
#include "viewer/TimelineSpans.h"

bool SplitAtDaylightChanges(int64_t s, int64_t e, int64_t q, int64_t r, int64_t shift,
                            std::vector<TimelineSpan>* spans)
{
    auto add = [spans](int64_t b, int64_t f, int32_t x) { spans->push_back({b, f, x}); };
    // Without a rule both changes are 0, which would mark the first hours of 1970.
    if (q == 0 || r == 0 || shift <= 0) {
        add(s, e, 0);
        return false;
    }
    if (q < r && s < q && e >= r) {
        add(s, q - 1, 0);
        add(q, r - shift - 1, 0);
        add(r - shift, r - 1, 1);
        add(r, e, 0);
        return true;
    }
    if (q >= r && s < r && e >= q) {
        add(s, r - 1, 0);
        add(r, r + shift - 1, 1);
        add(r + shift, e, 0);
        return true;
    }
    // When q < r, e is below r here, since a segment reaching r has already returned.
    if (s < q && q <= e) {
        add(s, q - 1, 0);
        add(q, e, 0);
        return true;
    }
    if (s < r + shift && r + shift <= e) {
        if (s < r) {
            add(s, r - 1, 0);
            add(r, r + shift - 1, 1);
        } else {
            // With q = 500, r = 1000 and shift = 100, segment 1040-1200 becomes 1040-1099 with
            // extra 1, then 1100-1200.
            add(s, r + shift - 1, 1);
        }
        add(r + shift, e, 0);
        return true;
    }
    if (r <= e && e < r + shift) {
        if (s < r) {
            add(s, r - 1, 0);
            add(r, e, 1);
        } else {
            add(s, e, 1);
        }
        return true;
    }
    add(s, e, 0);
    // A segment that gets here from within the shift seconds before r is one unmarked span, yet
    // answers true.
    return (s >= r - shift && e <= r) || (s >= r && e <= r + shift);
}

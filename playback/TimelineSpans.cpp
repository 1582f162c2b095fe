/*
 * Cuts the range s to e, in seconds, at the daylight changes q and r, and flags an hour next to r
 * with 1.
 */
#include "playback/TimelineSpans.h"

namespace {

constexpr int64_t kHour = 3600;

}  // namespace

bool SplitAtDaylightChanges(int64_t s, int64_t e, int64_t q, int64_t r,
                            std::vector<TimelineSpan>* spans)
{
    // Both ends are inclusive, so a span stops one second before the next begins.
    auto add = [spans](int64_t b, int64_t f, int32_t x) { spans->push_back({b, f, x}); };
    // Without a rule both changes are 0, which would mark the first hours of 1970.
    if (q == 0 || r == 0) {
        add(s, e, 0);
        return false;
    }
    // Ranges holding both changes are tested first, since the single-change tests below could
    // match them too.
    if (q < r && s < q && e >= r) {
        add(s, q - 1, 0);
        add(q, r - kHour - 1, 0);
        add(r - kHour, r - 1, 1);
        add(r, e, 0);
        return true;
    }
    if (q >= r && s < r && e >= q) {
        add(s, r - 1, 0);
        add(r, r + kHour - 1, 1);
        add(r + kHour, e, 0);
        return true;
    }
    if (s < q && q <= e) {
        add(s, q - 1, 0);
        add(q, e, 0);
        return true;
    }
    // With r = 7200 and q outside the range, 5000 to 20000 becomes 5000-7199, 7200-10799 flagged
    // 1, and 10800-20000.
    if (s < r + kHour && r + kHour <= e) {
        if (s < r) {
            add(s, r - 1, 0);
            add(r, r + kHour - 1, 1);
        } else {
            add(s, r + kHour - 1, 1);
        }
        add(r + kHour, e, 0);
        return true;
    }
    if (r <= e && e < r + kHour) {
        if (s < r) {
            add(s, r - 1, 0);
            add(r, e, 1);
        } else {
            add(s, e, 1);
        }
        return true;
    }
    add(s, e, 0);
    return (s >= r - kHour && e <= r) || (s >= r && e <= r + kHour);
}

// The scans over key frames' seconds that the play order's layout runs
// sixteen and four at a time: every length from none to past a few steps, the
// run broken at every place (in a long step, a short one and the tail), falls
// that wrap in unsigned
// arithmetic, and seconds at the top of the 32-bit range. Arrays are sized
// exactly, so that a read past them shows under ASan.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backup/KeySeconds.h"

namespace {

// Lengths that end the sixteen-wide and four-wide steps anywhere. In the
// longer arrays scans start (and end) only near either end.
constexpr size_t kLongest = 41;
bool Near(size_t size, size_t at) { return size <= 17 || at <= 5 || at + 2 >= size; }

// Key frames rising by `rise` from `first`, with the one at `broken` (if
// inside) given `odd` as its rise instead.
std::vector<uint32_t> Seconds(size_t size, uint32_t first, uint32_t rise, size_t broken, int64_t odd)
{
    std::vector<uint32_t> s(size);
    for (size_t i = 0; i < size; ++i)
        s[i] = i == 0 ? first : uint32_t(int64_t(s[i - 1]) + (i == broken ? odd : int64_t(rise)));
    return s;
}

TEST(KeySeconds, CopiesEverySecondOfTheEntries)
{
    for (size_t count = 0; count <= 13; ++count) {
        std::vector<KeyFrameEntry> entries(count);
        for (size_t i = 0; i < count; ++i)
            entries[i] = {int64_t(1000 + 37 * i), uint32_t(0xFFFFFFF0u + i)};
        std::vector<uint32_t> out(count + 1, 7);
        CopyKeySeconds(entries.data(), count, out.data());
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], entries[i].time) << "count " << count << " at " << i;
        EXPECT_EQ(out[count], 7u) << "count " << count << ": written past the end";
    }
}

// The first key frame from `from` to `end` whose second does not rise from
// the one before by a rise that `fits`, the rise taken in whole numbers (a
// second past the top of the range that comes out near 0 fell); end when none.
template <class Fits>
size_t FirstNot(const std::vector<uint32_t>& s, size_t from, size_t end, Fits fits)
{
    for (size_t n = from; n < end; ++n)
        if (!fits(int64_t(s[n]) - int64_t(s[n - 1])))
            return n;
    return end;
}

TEST(KeySeconds, AnEvenRiseEndsWhereTheFirstOtherRiseIs)
{
    struct Case {
        uint32_t first, rise;
        int64_t odd;
    };
    const Case cases[] = {
        {100, 1, 2},                   // a longer rise
        {100, 2, 1},                   // a shorter one
        {100, 1, -1},                  // a fall (wraps to a huge rise)
        {100, 0, 1},                   // key frames within a second
        {0xFFFFFFF0u - 2 * kLongest, 2, 0},  // up to the top of the range
        // Past the top: the second after 4294967295 comes out as 1 (a fall of
        // the whole range less 2), the same step in 32-bit arithmetic.
        {0xFFFFFFFFu - 6, 2, 2},
        {0xFFFFFFFFu - 40, 3, 1},
    };
    for (const Case& c : cases)
        for (size_t size = 2; size <= kLongest; ++size)
            for (size_t broken = 1; broken <= size; ++broken)
                for (size_t from = 1; from < size; ++from) {
                    if (!Near(size, from))
                        continue;
                    const std::vector<uint32_t> s = Seconds(size, c.first, c.rise, broken, c.odd);
                    const size_t want =
                        FirstNot(s, from, size, [&](int64_t r) { return r == int64_t(c.rise); });
                    EXPECT_EQ(EndOfEvenRise(s.data(), from, size, c.rise), want)
                        << "first " << c.first << " rise " << c.rise << " odd " << c.odd << " size "
                        << size << " broken at " << broken << " from " << from;
                }
}

TEST(KeySeconds, ARiseWithinAGapEndsAtTheFirstFallOrLongerRise)
{
    const int64_t odds[] = {3, 1000, -1, -5};  // over the most, and falls
    // In the middle of the range, and a few seconds short of its top, where
    // rises of 0, 1 and 2 carry the seconds past it (coming out near 0).
    for (const uint32_t first : {0x7FFFFFF0u, 0xFFFFFFFFu - 5})
        for (const int64_t odd : odds)
            for (size_t size = 2; size <= kLongest; ++size)
                for (size_t broken = 1; broken <= size; ++broken)
                    for (size_t from = 1; from < size; ++from)
                        for (size_t end = from; end <= size; ++end) {
                            if (!Near(size, from) || !Near(size, size - end + 1))
                                continue;
                            std::vector<uint32_t> s(size, first);
                            for (size_t i = 1; i < size; ++i)
                                s[i] = uint32_t(int64_t(s[i - 1]) +
                                                (i == broken ? odd : int64_t(i % 3)));
                            const size_t want =
                                FirstNot(s, from, end, [](int64_t r) { return r >= 0 && r <= 2; });
                            EXPECT_EQ(EndOfRiseWithin(s.data(), from, end, 2), want)
                                << "first " << first << " odd " << odd << " size " << size
                                << " broken at " << broken << " from " << from << " to " << end;
                        }
}

}  // namespace

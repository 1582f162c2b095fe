#include "backup/KeySeconds.h"

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTORY_KEY_SECONDS_SSE2 1
#endif

namespace {

#ifdef VANTORY_KEY_SECONDS_SSE2
__m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }

// Each key frame's rise from the one before, four from n on.
__m128i Rises(const uint32_t* seconds, size_t n)
{
    return _mm_sub_epi32(Load(seconds + n), Load(seconds + n - 1));
}

// The first of four lanes whose mask (four bytes a lane) is clear.
size_t FirstClear(int mask) { return size_t(std::countr_zero(unsigned(~mask & 0xFFFF))) / 4; }
#endif

}  // namespace

void CopyKeySeconds(const KeyFrameEntry* entries, size_t count, uint32_t* out)
{
    size_t i = 0;
#ifdef VANTORY_KEY_SECONDS_SSE2
    static_assert(sizeof(KeyFrameEntry) == 16 && offsetof(KeyFrameEntry, time) == 8,
                  "an entry's second is the third of its four 32-bit words");
    for (; i + 4 <= count; i += 4) {
        const __m128i ab = _mm_unpackhi_epi32(Load(entries + i), Load(entries + i + 1));
        const __m128i cd = _mm_unpackhi_epi32(Load(entries + i + 2), Load(entries + i + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi64(ab, cd));
    }
#endif
    for (; i < count; ++i)
        out[i] = entries[i].time;
}

int64_t EvenRise(const uint32_t* seconds, size_t count)
{
    if (count < 2 || seconds[1] < seconds[0])
        return -1;
    const uint32_t rise = seconds[1] - seconds[0];
    return EndOfEvenRise(seconds, 2, count, rise) == count ? int64_t(rise) : -1;
}

size_t EndOfEvenRise(const uint32_t* seconds, size_t n, size_t size, uint32_t rise)
{
#ifdef VANTORY_KEY_SECONDS_SSE2
    // A second past the top of the range comes out below `rise` while its
    // 32-bit step from the one before matches: that is a fall, not the rise.
    const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i want = _mm_set1_epi32(int32_t(rise));
    const __m128i least = _mm_set1_epi32(int32_t(rise ^ 0x80000000u));
    const auto even = [&](size_t at) {
        const __m128i wrapped = _mm_cmpgt_epi32(least, _mm_xor_si128(Load(seconds + at), flip));
        return _mm_andnot_si128(wrapped, _mm_cmpeq_epi32(Rises(seconds, at), want));
    };
    // Sixteen a step while every rise holds; the step that breaks is looked
    // at again four at a time.
    for (; n + 16 <= size; n += 16) {
        const __m128i all = _mm_and_si128(_mm_and_si128(even(n), even(n + 4)),
                                          _mm_and_si128(even(n + 8), even(n + 12)));
        if (_mm_movemask_epi8(all) != 0xFFFF)
            break;
    }
    for (; n + 4 <= size; n += 4) {
        const int mask = _mm_movemask_epi8(even(n));
        if (mask != 0xFFFF)
            return n + FirstClear(mask);
    }
#endif
    while (n < size && seconds[n] >= seconds[n - 1] && seconds[n] - seconds[n - 1] == rise)
        ++n;
    return n;
}

size_t EndOfRiseWithin(const uint32_t* seconds, size_t n, size_t end, uint32_t most)
{
#ifdef VANTORY_KEY_SECONDS_SSE2
    // A fall wraps to a 32-bit step above `most`, or, past the top of the
    // range, to one within it whose second comes out below the step; unsigned
    // order by flipping the top bit.
    const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i limit = _mm_set1_epi32(int32_t(most ^ 0x80000000u));
    const auto over = [&](size_t at) {
        const __m128i step = _mm_xor_si128(Rises(seconds, at), flip);
        return _mm_or_si128(_mm_cmpgt_epi32(step, limit),
                            _mm_cmpgt_epi32(step, _mm_xor_si128(Load(seconds + at), flip)));
    };
    // Sixteen a step, as above.
    for (; n + 16 <= end; n += 16) {
        const __m128i any = _mm_or_si128(_mm_or_si128(over(n), over(n + 4)),
                                         _mm_or_si128(over(n + 8), over(n + 12)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; n + 4 <= end; n += 4) {
        const int within = ~_mm_movemask_epi8(over(n)) & 0xFFFF;
        if (within != 0xFFFF)
            return n + FirstClear(within);
    }
#endif
    while (n < end && seconds[n] >= seconds[n - 1] && seconds[n] - seconds[n - 1] <= most)
        ++n;
    return n;
}

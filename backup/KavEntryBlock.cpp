#include "backup/KavEntryBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VANTORY_KEY_ENTRIES_AVX2 1
#endif

#include "backup/KavCoding.h"

namespace {
// The entries of the block at the stream's position that fit before limit;
// the stream then stands at the first. 0 when none or unreadable.
size_t EntryCount(CFileStream& stream, int64_t limit)
{
    const int64_t position = stream.Tell();
    uint8_t head[5];
    if (position < 0 || !stream.ReadExact(head, sizeof head))
        return 0;
    const int64_t room = std::max<int64_t>(limit - (position + 5), 0);
    const int64_t count = std::min<int64_t>(kav::DecodeMarker(head) / kEntryBlockEntrySize,
                                            room / kEntryBlockEntrySize);
    return count > 0 ? size_t(count) : 0;
}

// The lowest and highest 32-bit step between the times seen, and whether
// any fell: the steps are the rises while none did.
struct RiseRange {
    uint32_t low = UINT32_MAX;
    uint32_t high = 0;
    bool fell = false;

    void Take(uint32_t time, uint32_t before)
    {
        low = std::min(low, time - before);
        high = std::max(high, time - before);
        fell = fell || time < before;
    }
    int64_t Even() const { return !fell && low == high ? int64_t(low) : -1; }
};

// Decodes entries from..count-1, checking each against the one before it
// (out[from - 1] already decoded when from > 0).
bool DecodeFrom(const uint8_t* raw, size_t from, size_t count, KeyFrameEntry* out,
                uint32_t* seconds, RiseRange& rises)
{
    bool rising = true;
    for (size_t i = from; i < count; ++i) {
        const uint8_t* e = raw + i * kEntryBlockEntrySize;
        const KeyFrameEntry k{int64_t(int32_t(kav::DecodeEntryOffset(e))),
                              kav::DecodeEntryMarker(e)};
        if (i > 0) {
            rising &= k.offset > out[i - 1].offset && k.time >= out[i - 1].time;
            rises.Take(k.time, out[i - 1].time);
        }
        out[i] = k;
        seconds[i] = k.time;
    }
    return rising;
}

bool DecodePlain(const uint8_t* raw, size_t count, KeyFrameEntry* out, uint32_t* seconds,
                 int64_t* evenRise)
{
    RiseRange rises;
    const bool rising = DecodeFrom(raw, 0, count, out, seconds, rises);
    *evenRise = rises.Even();
    return rising;
}

#ifdef VANTORY_KEY_ENTRIES_AVX2
static_assert(sizeof(KeyFrameEntry) == 16 && offsetof(KeyFrameEntry, time) == 8,
              "an entry is stored as one 16-byte lane");

// Two entries in the two halves of a register, their bytes gathered.
__attribute__((target("avx2"))) inline __m256i TwoEntries(const uint8_t* low, const uint8_t* high,
                                                          __m256i gather)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), gather);
}

// The lowest (or highest) of eight unsigned lanes.
__attribute__((target("avx2"))) inline uint32_t LowestLane(__m256i v)
{
    __m128i m = _mm_min_epu32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0x4E));
    return uint32_t(_mm_cvtsi128_si32(_mm_min_epu32(m, _mm_shuffle_epi32(m, 0xB1))));
}
__attribute__((target("avx2"))) inline uint32_t HighestLane(__m256i v)
{
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0x4E));
    return uint32_t(_mm_cvtsi128_si32(_mm_max_epu32(m, _mm_shuffle_epi32(m, 0xB1))));
}

// Eight entries a step: one 16-byte load each (entries k and k + 4 in the two
// halves of a register), its offset and marker bytes gathered into 32-bit
// lanes, then the same bit moves as the plain decoding on eight at once. The
// last load of a step reads 5 bytes past its entry, so steps stop while a
// whole entry follows; the rest go one at a time.
__attribute__((target("avx2"))) bool DecodeAvx2(const uint8_t* raw, size_t count,
                                                KeyFrameEntry* out, uint32_t* seconds,
                                                int64_t* evenRise)
{
    if (count < 10)
        return DecodePlain(raw, count, out, seconds, evenRise);
    RiseRange steps;
    DecodeFrom(raw, 0, 1, out, seconds, steps);
    // Lanes: offset bytes 2-5 (big-endian), offset byte 1 at the top, marker
    // bytes 6-9, marker byte 10 at the bottom.
    const __m256i gather = _mm256_setr_epi8(5, 4, 3, 2, -1, -1, -1, 1, 9, 8, 7, 6, 10, -1, -1, -1,
                                            5, 4, 3, 2, -1, -1, -1, 1, 9, 8, 7, 6, 10, -1, -1, -1);
    const __m256i low15 = _mm256_set1_epi32(0x7FFF);
    const __m256i pair15 = _mm256_set1_epi32(0x7FFF7FFF);
    const __m256i mid15 = _mm256_set1_epi32(0x7FFF8000);
    const __m256i top2 = _mm256_set1_epi32(int32_t(0xC0000000u));
    const __m256i high15 = _mm256_set1_epi32(0x7FFF0000);
    const __m256i low2 = _mm256_set1_epi32(3);
    const __m256i flip = _mm256_set1_epi32(int32_t(0x80000000u));
    // Lanes moved up by one: lane 0 gets lane 7.
    const __m256i up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    __m256i lastOffset = _mm256_set1_epi32(int32_t(out[0].offset));
    __m256i lastTime = _mm256_set1_epi32(int32_t(out[0].time ^ 0x80000000u));
    __m256i rises = _mm256_set1_epi32(-1);
    __m256i falls = _mm256_setzero_si256();
    __m256i lowStep = _mm256_set1_epi32(-1);
    __m256i highStep = _mm256_setzero_si256();
    size_t i = 1;
    for (; i + 9 <= count; i += 8) {
        const uint8_t* e = raw + i * kEntryBlockEntrySize;
        const __m256i r0 = TwoEntries(e, e + 44, gather);
        const __m256i r1 = TwoEntries(e + 11, e + 55, gather);
        const __m256i r2 = TwoEntries(e + 22, e + 66, gather);
        const __m256i r3 = TwoEntries(e + 33, e + 77, gather);
        const __m256i t0 = _mm256_unpacklo_epi32(r0, r1);
        const __m256i t1 = _mm256_unpacklo_epi32(r2, r3);
        const __m256i t2 = _mm256_unpackhi_epi32(r0, r1);
        const __m256i t3 = _mm256_unpackhi_epi32(r2, r3);
        const __m256i v = _mm256_and_si256(_mm256_unpacklo_epi64(t0, t1), pair15);
        const __m256i w = _mm256_unpackhi_epi64(t0, t1);
        const __m256i u = _mm256_unpacklo_epi64(t2, t3);
        const __m256i x = _mm256_unpackhi_epi64(t2, t3);
        const __m256i offsets =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 1), mid15),
                                            _mm256_and_si256(v, low15)),
                            _mm256_and_si256(_mm256_slli_epi32(w, 1), top2));
        const __m256i times =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(u, high15), 1),
                                            _mm256_slli_epi32(_mm256_and_si256(u, low15), 2)),
                            _mm256_and_si256(_mm256_srli_epi32(x, 5), low2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(seconds + i), times);
        const __m256i flipped = _mm256_xor_si256(times, flip);
        const __m256i offsetsUp = _mm256_permutevar8x32_epi32(offsets, up);
        const __m256i flippedUp = _mm256_permutevar8x32_epi32(flipped, up);
        rises = _mm256_and_si256(
            rises, _mm256_cmpgt_epi32(offsets, _mm256_blend_epi32(offsetsUp, lastOffset, 0x01)));
        const __m256i before = _mm256_blend_epi32(flippedUp, lastTime, 0x01);
        falls = _mm256_or_si256(falls, _mm256_cmpgt_epi32(before, flipped));
        const __m256i step = _mm256_sub_epi32(flipped, before);
        lowStep = _mm256_min_epu32(lowStep, step);
        highStep = _mm256_max_epu32(highStep, step);
        lastOffset = offsetsUp;
        lastTime = flippedUp;
        const __m256i sign = _mm256_srai_epi32(offsets, 31);
        const __m256i wideLow = _mm256_unpacklo_epi32(offsets, sign);
        const __m256i wideHigh = _mm256_unpackhi_epi32(offsets, sign);
        const __m256i timesLow = _mm256_unpacklo_epi32(times, times);
        const __m256i timesHigh = _mm256_unpackhi_epi32(times, times);
        const __m256i a = _mm256_unpacklo_epi64(wideLow, timesLow);    // entries 0 and 4
        const __m256i b = _mm256_unpackhi_epi64(wideLow, timesLow);    // 1 and 5
        const __m256i c = _mm256_unpacklo_epi64(wideHigh, timesHigh);  // 2 and 6
        const __m256i d = _mm256_unpackhi_epi64(wideHigh, timesHigh);  // 3 and 7
        __m256i* to = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(to, _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(c, d, 0x20));
        _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(a, b, 0x31));
        _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(c, d, 0x31));
    }
    const bool rising = _mm256_movemask_epi8(rises) == -1 && _mm256_movemask_epi8(falls) == 0;
    steps.low = std::min(steps.low, LowestLane(lowStep));
    steps.high = std::max(steps.high, HighestLane(highStep));
    steps.fell = steps.fell || _mm256_movemask_epi8(falls) != 0;
    const bool restRising = DecodeFrom(raw, i, count, out, seconds, steps);
    *evenRise = steps.Even();
    return restRising && rising;
}

// Four entries a step, one 16-byte lane each, laid out as they are stored.
// vpermb puts an entry's offset bytes 5..1 in the lane's low quadword and its
// marker bytes 10..6 in the high one, low byte first (so each reads as the
// big-endian number it is) and zeros above. Each coded value is then three
// runs of bits with their own shifts: one rotate per quadword moves the
// longest run into place, vpmultishiftqb picks for every output byte the
// 8-bit window that holds the others, and a bit select merges the two. The
// offset comes out in the upper half of the low quadword, so that a 32-bit
// arithmetic shift sign-extends it; the time comes out in place, zero above.
// Steps load 64 bytes at their first entry while those lie in the block; the
// last one or two load and store under masks, so nothing past the block's
// end is read or written.
namespace avx512 {
#define VANTORY_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// GCC's headers start the unmasked AVX-512 forms from an undefined register,
// which its uninitialised-use warning flags once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// A lane's source bytes (indexes into its entry), kept where kKept is set.
constexpr uint8_t kGather[16] = {5, 4, 3, 2, 1, 0, 0, 0, 10, 9, 8, 7, 6, 0, 0, 0};
constexpr uint64_t kKept = 0x1F1F1F1F1F1F1F1Full;
// Per output byte, the bit its window starts at (40: a zero byte), and the
// bits taken from that window rather than from the rotated quadword: offset
// bits 0-14 and 30-31, time bits 0-1 and 17-31.
constexpr uint8_t kWindow[16] = {40, 40, 40, 40, 0, 8, 40, 31, 5, 40, 23, 31, 40, 40, 40, 40};
constexpr uint8_t kFromWindow[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0xC0,
                                     0x03, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The rotates: offset bits 15-29 are coded bits 16-30 (the offset sits 32
// bits up), time bits 2-16 coded bits 8-22.
constexpr int64_t kRotate[2] = {32 - 1, 64 - 6};

VANTORY_AVX512 inline __m512i Lanes(const uint8_t (&lane)[16], int entryStride)
{
    alignas(64) uint8_t bytes[64];
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 16; ++j)
            bytes[k * 16 + j] = uint8_t(lane[j] + k * entryStride);
    return _mm512_load_si512(bytes);
}

VANTORY_AVX512 inline __m512i Pairs(int64_t low, int64_t high)
{
    return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

class Decoding {
public:
    VANTORY_AVX512 Decoding()
        : m_gather(Lanes(kGather, kEntryBlockEntrySize)),
          m_window(Lanes(kWindow, 0)),
          m_fromWindow(Lanes(kFromWindow, 0)),
          m_rotate(Pairs(kRotate[0], kRotate[1])),
          m_down(Pairs(32, 0)),
          m_oneTime(Pairs(0, 1)),
          m_seconds(_mm512_setr_epi32(2, 6, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)),
          m_last(_mm512_setzero_si512()),
          m_lowRise(_mm512_set1_epi64(INT64_MAX)),
          m_highRise(_mm512_set1_epi64(INT64_MIN))
    {
    }

    // n entries (1 to 4) from bytes, stored at to and their seconds at
    // seconds; the entries whose order is checked (against the one before)
    // in check, two bits an entry.
    VANTORY_AVX512 inline void Step(__m512i bytes, KeyFrameEntry* to, uint32_t* seconds, unsigned n,
                                    __mmask8 check)
    {
        const __m512i lanes = _mm512_maskz_permutexvar_epi8(kKept, m_gather, bytes);
        const __m512i coded =
            _mm512_ternarylogic_epi64(_mm512_multishift_epi64_epi8(m_window, lanes),
                                      _mm512_rolv_epi64(lanes, m_rotate), m_fromWindow, 0xE4);
        // Offsets (shifted up 32, zeros below) compare as signed 64-bit
        // values, times (zero above) too; the time's +1 lets one strict
        // comparison say that it did not fall.
        const __m512i before = _mm512_alignr_epi64(coded, m_last, 6);
        const __mmask8 quads = __mmask8((1u << (2 * n)) - 1);
        m_falls |= _mm512_mask_cmple_epi64_mask(check & quads, _mm512_add_epi64(coded, m_oneTime),
                                                before);
        // The times' rises, whole (a fall below 0), in the odd quadwords.
        const __mmask8 times = check & quads & 0xAA;
        const __m512i rise = _mm512_sub_epi64(coded, before);
        m_lowRise = _mm512_mask_min_epi64(m_lowRise, times, m_lowRise, rise);
        m_highRise = _mm512_mask_max_epi64(m_highRise, times, m_highRise, rise);
        m_last = coded;
        _mm512_mask_storeu_epi64(to, quads, _mm512_srav_epi64(coded, m_down));
        _mm512_mask_storeu_epi32(seconds, __mmask16((1u << n) - 1),
                                 _mm512_permutexvar_epi32(m_seconds, coded));
    }

    bool Rising() const { return m_falls == 0; }
    // Once a block: the lanes are looked at one by one.
    VANTORY_AVX512 int64_t EvenRise() const
    {
        alignas(64) int64_t low[8], high[8];
        _mm512_store_si512(low, m_lowRise);
        _mm512_store_si512(high, m_highRise);
        const int64_t lowest = *std::min_element(low, low + 8);
        return lowest >= 0 && lowest == *std::max_element(high, high + 8) ? lowest : -1;
    }

private:
    // m_seconds: the 32-bit words that hold the four times.
    const __m512i m_gather, m_window, m_fromWindow, m_rotate, m_down, m_oneTime, m_seconds;
    __m512i m_last;
    __m512i m_lowRise, m_highRise;
    __mmask8 m_falls = 0;
};

VANTORY_AVX512 bool Decode(const uint8_t* raw, size_t count, KeyFrameEntry* out,
                          uint32_t* seconds, int64_t* evenRise)
{
    Decoding d;
    // The first entry has none before it.
    __mmask8 check = 0xFC;
    size_t i = 0;
    // Whole 64-byte loads while 6 entries (66 bytes) remain; then at most 5.
    if (count >= 6) {
        d.Step(_mm512_loadu_si512(raw), out, seconds, 4, check);
        check = 0xFF;
        // Two steps a turn spare the register moves between them.
        for (i = 4; i + 10 <= count; i += 8) {
            d.Step(_mm512_loadu_si512(raw + i * kEntryBlockEntrySize), out + i, seconds + i, 4,
                   check);
            d.Step(_mm512_loadu_si512(raw + (i + 4) * kEntryBlockEntrySize), out + i + 4,
                   seconds + i + 4, 4, check);
        }
        for (; i + 6 <= count; i += 4)
            d.Step(_mm512_loadu_si512(raw + i * kEntryBlockEntrySize), out + i, seconds + i, 4,
                   check);
    }
    for (; i < count; i += 4, check = 0xFF) {
        const size_t left = count - i;
        const __mmask64 bytes = (1ull << (left * kEntryBlockEntrySize)) - 1;
        d.Step(_mm512_maskz_loadu_epi8(bytes, raw + i * kEntryBlockEntrySize), out + i,
               seconds + i, unsigned(std::min<size_t>(left, 4)), check);
    }
    *evenRise = d.EvenRise();
    return d.Rising();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef VANTORY_AVX512
}  // namespace avx512
#endif

bool CopyEntries(CFileStream& stream, size_t count, std::vector<uint8_t>* raw)
{
    try {
        raw->resize(count * kEntryBlockEntrySize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!stream.ReadExact(raw->data(), raw->size())) {
        raw->clear();
        return false;
    }
    return true;
}
}  // namespace

bool ReadEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* raw)
{
    raw->clear();
    const size_t count = EntryCount(stream, limit);
    return count > 0 && CopyEntries(stream, count, raw);
}

const uint8_t* ViewEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* scratch,
                              size_t* count)
{
    *count = EntryCount(stream, limit);
    if (*count == 0)
        return nullptr;
    const uint8_t* at = stream.ReadView(*count * kEntryBlockEntrySize);
    // Larger than the stream's buffer: read into scratch.
    if (!at && CopyEntries(stream, *count, scratch))
        at = scratch->data();
    if (!at)
        *count = 0;
    return at;
}

bool DecodeKeyFrameEntries(const uint8_t* raw, size_t count, KeyFrameEntry* out,
                           uint32_t* seconds, int64_t* evenRise)
{
    static const KeyFrameDecoder fastest = KeyFrameDecoders().back().decode;
    return fastest(raw, count, out, seconds, evenRise);
}

std::vector<NamedKeyFrameDecoder> KeyFrameDecoders()
{
    std::vector<NamedKeyFrameDecoder> decoders = {{"plain", DecodePlain}};
#ifdef VANTORY_KEY_ENTRIES_AVX2
    if (__builtin_cpu_supports("avx2"))
        decoders.push_back({"avx2", DecodeAvx2});
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        decoders.push_back({"avx512", avx512::Decode});
#endif
    return decoders;
}

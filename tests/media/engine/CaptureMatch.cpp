/*
 * Turns raw bytes into 16-bit samples and finds out how much of an expected sound a capture holds.
 * Captured bytes and decoder output both go through Samples, so the two sides can be compared
 * directly. FindInCapture and LongestPartInCapture only choose starting pairs, and FollowFrom then
 * walks both sounds and steps over inserted silence. SourceIndices works apart from them: it
 * records a source index for each capture sample and does not step over gaps. The functions share
 * no state.
 */
#include "CaptureMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>

#include "media/audio/AudioDecoderFactory.h"

namespace soundtest {

namespace {

constexpr size_t kProbe = 32;
// The longest silence stepped over in one go; with segments of 160 samples that is 3200. A longer
// one ends the match.
constexpr size_t kMaxGapSegments = 20;

bool Alike(int16_t a, int16_t b, int tolerance)
{
    return std::abs(int(a) - int(b)) <= tolerance;
}

// A run that would pass the end of either sound counts as no match, so callers may probe near the
// ends without checking bounds.
bool RunAlike(const std::vector<int16_t>& c, size_t i, const std::vector<int16_t>& e, size_t j,
              size_t n, int tolerance)
{
    if (i + n > c.size() || j + n > e.size())
        return false;
    for (size_t k = 0; k < n; ++k)
        if (!Alike(c[i + k], e[j + k], tolerance))
            return false;
    return true;
}

bool Silent(const std::vector<int16_t>& c, size_t i, size_t n)
{
    return i + n <= c.size() &&
           std::all_of(c.begin() + std::ptrdiff_t(i), c.begin() + std::ptrdiff_t(i + n),
                       [](int16_t s) { return s == 0; });
}

}  // namespace

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes)
{
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> out(bytes.size() / 2);
    // The low byte comes first: 0x34, 0x12 becomes 0x1234, and 0xFF, 0xFF becomes -1.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return out;
}

std::vector<int16_t> DecodedSamples(uint32_t codecFlag,
                                    const std::vector<std::vector<uint8_t>>& frames)
{
    AudioDecoderChoice choice = MakeAudioDecoder(codecFlag, 1, 8000, nullptr);
    EXPECT_NE(choice.decoder, nullptr);
    if (!choice.decoder)
        return {};
    choice.decoder->Init();
    std::vector<uint8_t> all;
    // One decoder takes all the frames, so any state it keeps carries over from frame to frame and
    // their order matters.
    for (const auto& f : frames) {
        std::vector<uint8_t> out(f.size() * 12);
        int produced = 0;
        EXPECT_EQ(
            choice.decoder->Decode(f.data(), int(f.size()), out.data(), int(out.size()), &produced),
            0);
        all.insert(all.end(), out.begin(), out.begin() + produced);
    }
    return Samples(all);
}

std::vector<int16_t> ReadCapture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return Samples(bytes);
}

CaptureMatch FollowFrom(const std::vector<int16_t>& c, size_t i, const std::vector<int16_t>& e,
                        size_t j, size_t segment, int tolerance)
{
    CaptureMatch m;
    m.start = i;
    const size_t from = j;
    size_t zeroRun = 0;  // matched pairs just behind that were silent in the capture
    while (j < e.size() && i < c.size()) {
        if (Alike(c[i], e[j], tolerance)) {
            zeroRun = c[i] == 0 ? zeroRun + 1 : 0;
            ++i;
            ++j;
            continue;
        }
        // A silent segment may have begun up to zeroRun samples back, where the
        // expected samples happened to be silent too.
        bool resumed = false;
        // Stepping back matters when tolerance let silence pass for quiet sound. With segment 4
        // and tolerance 1, expected 5 1 7 against capture 5 0 0 0 0 1 7 first fails at index 2 of
        // both. With back = 0 the gap would include the 1; with back = 1 it is exactly the four
        // zeros, and matching resumes at capture 5, expected 1.
        for (size_t back = 0; back <= std::min(zeroRun, segment) && !resumed; ++back) {
            for (size_t k = 1; k <= kMaxGapSegments && !resumed; ++k) {
                const size_t gap = k * segment;
                // The probe shrinks near the end of the expected sound, so a short tail after a
                // gap can still be found. It is at least 1, because j is inside e.
                const size_t probe = std::min(kProbe, e.size() - (j - back));
                if (Silent(c, i - back, gap) &&
                    RunAlike(c, i - back + gap, e, j - back, probe, tolerance)) {
                    i = i - back + gap;
                    j -= back;
                    m.silentSegments += k;
                    resumed = true;
                }
            }
        }
        if (!resumed)
            break;
        // Keeps the next search from stepping back into the gap just counted.
        zeroRun = 0;
    }
    m.matched = j - from;
    return m;
}

// The first place where the probe agrees is final, even if the match soon breaks off. An empty
// expected sound gives the same all-zero result as no match.
CaptureMatch FindInCapture(const std::vector<int16_t>& c, const std::vector<int16_t>& e,
                           size_t segment, int tolerance)
{
    const size_t probe = std::min(kProbe, e.size());
    for (size_t i = 0; i + probe <= c.size(); ++i) {
        if (RunAlike(c, i, e, 0, probe, tolerance))
            return FollowFrom(c, i, e, 0, segment, tolerance);
    }
    return {};
}

CaptureMatch LongestPartInCapture(const std::vector<int16_t>& c, const std::vector<int16_t>& e,
                                  size_t segment)
{
    using Key = std::tuple<int16_t, int16_t, int16_t, int16_t>;
    std::multimap<Key, size_t> where;
    for (size_t j = 0; j + 4 <= e.size(); ++j)
        where.emplace(Key{e[j], e[j + 1], e[j + 2], e[j + 3]}, j);
    CaptureMatch best;
    size_t i = 0;
    while (i + 4 <= c.size()) {
        // Silence is no starting point: its key would pair with every quiet spot in the expected
        // sound.
        if (c[i] == 0 && c[i + 1] == 0) {
            ++i;
            continue;
        }
        CaptureMatch here;
        auto [lo, hi] = where.equal_range(Key{c[i], c[i + 1], c[i + 2], c[i + 3]});
        for (auto it = lo; it != hi; ++it) {
            CaptureMatch m = FollowFrom(c, i, e, it->second, segment, 0);
            if (m.matched > here.matched)
                here = m;
        }
        if (here.matched > best.matched)
            best = here;
        // Gap lengths are not added, so after a match with gaps the search goes on inside the
        // stretch just followed. The minimum of 1 keeps the loop moving.
        i += std::max<size_t>(1, here.matched);
    }
    return best;
}

// Where each stretch of the capture comes from in the expected sound: runs of
// equal samples found through 4-sample keys.
std::vector<int64_t> SourceIndices(const std::vector<int16_t>& capture,
                                   const std::vector<int16_t>& expected)
{
    auto key = [](const std::vector<int16_t>& v, size_t i) {
        // Going through uint16_t stops sign extension; otherwise a sample of -1 would set all the
        // bits above its own.
        return uint64_t(uint16_t(v[i])) | uint64_t(uint16_t(v[i + 1])) << 16 |
               uint64_t(uint16_t(v[i + 2])) << 32 | uint64_t(uint16_t(v[i + 3])) << 48;
    };
    std::unordered_map<uint64_t, std::vector<size_t>> where;
    for (size_t j = 0; j + 4 <= expected.size(); ++j) where[key(expected, j)].push_back(j);
    std::vector<int64_t> source(capture.size(), -1);
    size_t i = 0;
    while (i + 4 <= capture.size()) {
        auto it = capture[i] == 0 && capture[i + 1] == 0 ? where.end() : where.find(key(capture, i));
        size_t bestJ = 0, bestLength = 0;
        if (it != where.end()) {
            for (size_t j : it->second) {
                size_t n = 0;
                while (i + n < capture.size() && j + n < expected.size() &&
                       capture[i + n] == expected[j + n])
                    ++n;
                if (n > bestLength) {
                    bestLength = n;
                    bestJ = j;
                }
            }
        }
        // A run of 31 is left at -1 and the search moves on by one sample; a run of 32 is recorded
        // and skipped whole.
        if (bestLength < 32) {
            ++i;
            continue;
        }
        for (size_t k = 0; k < bestLength; ++k) source[i + k] = int64_t(bestJ + k);
        i += bestLength;
    }
    return source;
}

}  // namespace soundtest

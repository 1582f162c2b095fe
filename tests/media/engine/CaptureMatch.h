// Reading what a sound device played: the disk driver's capture as 16-bit
// samples, what a decoder makes of the frames on its own, and the check that
// the decoder's output appears in the capture in order, sample for sample, with
// nothing between its parts but whole silent segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

std::vector<int16_t> ReadCapture(const std::string& path);
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes);
// The engine's decoder for the flag, on its own, over the frames in order.
std::vector<int16_t> DecodedSamples(uint32_t codecFlag,
                                    const std::vector<std::vector<uint8_t>>& frames);

struct CaptureMatch {
    size_t start = 0;           // capture index of the first matched sample
    size_t matched = 0;         // expected samples found, from `from` on
    size_t silentSegments = 0;  // whole silent segments met between them
};

// Follows expected[from..] through capture from index `at` on; each sample
// may differ by tolerance. A run of zeros that is a whole number of segments
// long may stand between two parts.
CaptureMatch FollowFrom(const std::vector<int16_t>& capture, size_t at,
                        const std::vector<int16_t>& expected, size_t from, size_t segment,
                        int tolerance);

// The first place where expected[0..] begins (at least 32 samples alike),
// followed as far as it goes.
CaptureMatch FindInCapture(const std::vector<int16_t>& capture,
                           const std::vector<int16_t>& expected, size_t segment, int tolerance);

// The longest part of expected, anywhere, that the capture holds in order
// (exact samples).
CaptureMatch LongestPartInCapture(const std::vector<int16_t>& capture,
                                  const std::vector<int16_t>& expected, size_t segment);

// For each capture sample, the index of the expected sample it is (-1: none
// found): runs of 32 equal samples or more, found through 4-sample keys. The
// expected sound must not repeat itself (a dithered tone, say).
std::vector<int64_t> SourceIndices(const std::vector<int16_t>& capture,
                                   const std::vector<int16_t>& expected);

}  // namespace soundtest

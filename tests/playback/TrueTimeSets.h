// Sets whose every picture's true moment is known. A recorder has one clock:
// a correction at true moment t moves the stamps of every channel's pictures
// taken after t. Channels take pictures on one grid of true moments (20 a
// second; a slower camera every so many of them), each camera records its
// own stretches of that grid and starts a group of pictures (a key frame)
// wherever a stretch or a file begins. What a player must show is read from
// these moments, never from its own rules.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PlaySimulation.h"

namespace truetime {

// One picture interval of every channel: 20 pictures a second.
constexpr int64_t kStepMs = 50;
// A key frame every second.
constexpr int kGop = 20;
// A stretch longer than this that no channel's recording covers is passed in
// kGapPassMs at x1 (the player's design).
constexpr int64_t kSetGapMs = 2100;
constexpr int64_t kGapPassMs = 50;

// Kav video codec codes.
constexpr uint8_t kMjpeg = 2;
constexpr uint8_t kH264 = 3;

// Pictures from fromMs every picture period while before toMs, in true time.
struct Stretch {
    int64_t fromMs, toMs;
};

struct FileSpec {
    std::vector<Stretch> stretches;
    // One recording segment over the file's stamp seconds; else one over
    // each run of pictures one after the other on one leg of the clock.
    bool segment = false;
};

struct ChannelSpec {
    std::vector<FileSpec> files;
    int gop = kGop;
    // When not empty, the groups of pictures are these many pictures long in
    // turn (a camera whose key frames come at no steady rhythm); gop unused.
    std::vector<int> gops = {};
    // A multiple of kStepMs: a time-lapse camera takes one picture every few seconds.
    int64_t periodMs = kStepMs;
    uint8_t codec = kH264;
    // MPEG-4 with two B-frames between references, stored in decoding order,
    // each stamped with its own picture's moment.
    bool bFrames = false;
    // The channel's pictures [oddFirst, oddFirst + oddCount), counted in true
    // order, stamped oddMs away from the clock.
    int oddFirst = -1, oddCount = 0;
    int64_t oddMs = 0;
};

// Every picture taken after atMs is stamped byMs more (negative: the clock
// was set back).
struct Correction {
    int64_t atMs, byMs;
};

struct SetSpec {
    // The clock's second at true moment 0.
    uint32_t originSecond = kT0;
    std::vector<Correction> corrections;
    std::vector<ChannelSpec> channels;
};

struct Picture {
    int index = 0;  // in its tile's true order
    uint8_t number = 0;
    int64_t trueMs = 0;
    int64_t stampMs = 0;  // as written, in ms from second 0
    uint32_t second = 0;  // as written
    bool key = false;
    bool odd = false;
    // The seconds it may be shown under: its own, or for an odd stamp those
    // of its nearest orderly neighbours.
    uint32_t lowSecond = 0, highSecond = 0;
};

class TrueSet {
public:
    explicit TrueSet(SetSpec spec);

    size_t Tiles() const { return m_tiles.size(); }
    const std::vector<Picture>& Tile(size_t tile) const { return m_tiles[tile]; }
    const std::vector<ClipSpec>& Clips(size_t tile) const { return m_clips[tile]; }
    bool HasBFrames() const;
    // Stamps are named in seconds from this one: kT0, or 0 for sets far from it.
    int64_t StampBase() const;
    // Why the set cannot tell its pictures apart by number and second, if it cannot.
    const std::string& Ambiguity() const { return m_ambiguity; }

    // The picture a tile showed, by its number and the second it was shown
    // under; -1 when the tile holds none such.
    int Find(size_t tile, uint8_t number, uint32_t second) const;

    // The recorder's clock at a true moment (the reading after every
    // correction made before it).
    int64_t ClockMs(int64_t trueMs) const;
    // Whether the clock shows one second all the way from a to b.
    bool SameOccurrence(int64_t a, int64_t b) const;
    // Whether a correction falls between two true moments.
    bool CorrectedBetween(int64_t a, int64_t b) const;

    // Every picture's moment of the whole set, orderly pictures only.
    const std::vector<int64_t>& Moments() const { return m_moments; }
    // Where a moment falls at x1 on the wall, from the set's first picture:
    // true time, with each gap of the whole set over kSetGapMs passed in
    // kGapPassMs.
    int64_t WallMs(int64_t trueMs) const;
    // Whether the whole set has nothing between two moments for over
    // kSetGapMs, and no channel's recording spans them.
    bool SetGapBetween(int64_t a, int64_t b) const;
    // Whether a tile's pictures `index` - 1 and `index` lie in one recording:
    // one after the other on its picture grid, or in one file whose segment
    // spans the time between.
    bool OneRecording(size_t tile, int index) const;

    // The set's first and last orderly picture in true order.
    const Picture& First() const;
    const Picture& Last() const;

    // A tile's pictures split where it has nothing for over kSetGapMs and
    // over its picture period, or the clock was corrected: [first, last]
    // indices.
    std::vector<std::pair<int, int>> Pieces(size_t tile) const;

    std::string Describe(size_t tile, int index) const;

private:
    void WriteChannel(size_t tile, const ChannelSpec& channel, int period);
    void Validate();
    // Whether some tile's recording spans the moments a to b.
    bool Spanned(int64_t a, int64_t b) const;

    SetSpec m_spec;
    std::vector<std::vector<Picture>> m_tiles;
    std::vector<std::vector<ClipSpec>> m_clips;
    // Per tile, per picture: the file it was written to.
    std::vector<std::vector<int>> m_file;
    std::vector<int64_t> m_moments;
    std::map<int64_t, int64_t> m_wall;
    std::string m_ambiguity;
};

// "6.45 s" from ms.
std::string Seconds(int64_t ms);

}  // namespace truetime

/*
 * Turns the spec of a set into pictures with known true moments, the camera-clock stamps they
 * would carry and the clips that store them, then answers questions about that truth. The
 * constructor lays out each channel with WriteChannel and has Validate look for pictures that
 * number and second cannot tell apart, starting over with a shorter numbering period while some
 * remain. Only then does it collect the distinct moments of all tiles and give each a wall time at
 * x1. The queries read those tables, and SetGapBetween already needs the sorted moments while the
 * wall times are being built.
 */
#include "TrueTimeSets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace truetime {

namespace {

// Stored for B-frame channels whatever codec their spec names, since their payload is written as
// an MPEG-4 picture.
constexpr uint8_t kMpeg4 = 4;

// A group of pictures in the order an encoder with two B-frames between
// references stores it: the key frame, then each reference before the two
// pictures shown before it; pictures after the last reference are P-frames.
// Each entry: the place in the group and its coding type (0 I, 1 P, 2 B).
std::vector<std::pair<int, int>> DecodingOrder(int length)
{
    // A group of 6 gives 0, 3, 1, 2 and then 4, 5 as P-frames, because no reference follows to
    // carry them; a group of 1 is the key frame alone.
    std::vector<std::pair<int, int>> order = {{0, 0}};
    int last = 0;
    for (int ref = 3; ref < length; ref += 3) {
        order.push_back({ref, 1});
        order.push_back({ref - 2, 2});
        order.push_back({ref - 1, 2});
        last = ref;
    }
    for (int i = last + 1; i < length; ++i) order.push_back({i, 1});
    return order;
}

// Byte 0 holds the picture's number in both forms. Without B-frames byte 1 holds the channel's id;
// with them it is the number again, followed by an MPEG-4 picture start code and the coding type
// in the top two bits of the next byte, so a B-frame's 2 becomes 0x80.
std::vector<uint8_t> Payload(const Picture& p, int32_t id, bool bFrames, int type)
{
    std::vector<uint8_t> payload(16, 0x11);
    payload[0] = p.number;
    if (!bFrames) {
        payload[1] = uint8_t(id);
        return payload;
    }
    // The fake decoder gives its held pictures back by the second byte, the
    // least first: their place in showing order.
    const uint8_t vop[] = {p.number, 0, 0, 1, 0xB6, uint8_t(type << 6)};
    std::copy(std::begin(vop), std::end(vop), payload.begin() + 1);
    return payload;
}

}  // namespace

// Hundredths are cut off, not rounded, and the sign is printed apart so that it survives a whole
// part of zero: -250 gives "-0.25 s".
std::string Seconds(int64_t ms)
{
    char text[32];
    const int64_t a = ms < 0 ? -ms : ms;
    std::snprintf(text, sizeof text, "%s%lld.%02lld s", ms < 0 ? "-" : "", (long long)(a / 1000),
                  (long long)(a % 1000 / 10));
    return text;
}

TrueSet::TrueSet(SetSpec spec) : m_spec(std::move(spec))
{
    // Numbers repeat every `period` pictures; the first period under which
    // number and second tell every picture of a tile apart is kept.
    for (int period = 256; period >= 200; --period) {
        // Numbers go into the payloads, so a new period means rebuilding pictures, clips and file
        // indexes together. If even 200 fails, m_ambiguity stays set and the tables hold that last
        // attempt.
        m_ambiguity.clear();
        m_tiles.assign(m_spec.channels.size(), {});
        m_clips.assign(m_spec.channels.size(), {});
        m_file.assign(m_spec.channels.size(), {});
        for (size_t tile = 0; tile < m_spec.channels.size(); ++tile)
            WriteChannel(tile, m_spec.channels[tile], period);
        Validate();
        if (m_ambiguity.empty())
            break;
    }
    for (const auto& tile : m_tiles)
        for (const Picture& p : tile) m_moments.push_back(p.trueMs);
    std::sort(m_moments.begin(), m_moments.end());
    m_moments.erase(std::unique(m_moments.begin(), m_moments.end()), m_moments.end());
    int64_t wall = 0;
    for (size_t i = 0; i < m_moments.size(); ++i) {
        if (i > 0) {
            const int64_t step = m_moments[i] - m_moments[i - 1];
            // A gap of the whole set costs kGapPassMs on the wall however long it is; any other
            // step costs its true length, so wall times keep the order of the moments.
            wall += SetGapBetween(m_moments[i - 1], m_moments[i]) ? kGapPassMs : step;
        }
        m_wall[m_moments[i]] = wall;
    }
}

// A correction counts only after its moment: a picture taken exactly at atMs still reads the old
// clock. With origin second 100 and -2000 ms at 5000, moment 5000 reads 105000 and 5001 reads
// 103001. The ranges in SameOccurrence and CorrectedBetween include a and exclude b to match.
int64_t TrueSet::ClockMs(int64_t trueMs) const
{
    int64_t clock = int64_t(m_spec.originSecond) * 1000 + trueMs;
    for (const Correction& c : m_spec.corrections)
        if (c.atMs < trueMs)
            clock += c.byMs;
    return clock;
}

bool TrueSet::SameOccurrence(int64_t a, int64_t b) const
{
    if (a > b)
        std::swap(a, b);
    const int64_t second = ClockMs(a) / 1000;
    // Comparing the two ends is not enough. From 10.2 s, with the clock set back 1 s at 10.9 s, a
    // later moment reads 10.3 s; the reading of 9.9 s just after the correction shows that the
    // second was left in between.
    std::vector<int64_t> readings = {ClockMs(a), ClockMs(b)};
    // The clock rises between corrections: its extremes lie at their moments.
    for (const Correction& c : m_spec.corrections)
        if (c.atMs >= a && c.atMs < b) {
            readings.push_back(ClockMs(c.atMs));
            readings.push_back(ClockMs(c.atMs) + c.byMs);
        }
    for (const int64_t r : readings)
        if (r / 1000 != second)
            return false;
    return true;
}

bool TrueSet::CorrectedBetween(int64_t a, int64_t b) const
{
    if (a > b)
        std::swap(a, b);
    for (const Correction& c : m_spec.corrections)
        if (c.atMs >= a && c.atMs < b)
            return true;
    return false;
}

// Appends the tile's pictures file by file, so index and number run on across files. Stretches
// must come in rising true time, since Spanned searches the pictures by moment, and periodMs must
// be above zero for the loop to end.
void TrueSet::WriteChannel(size_t tile, const ChannelSpec& channel, int period)
{
    const int32_t id = int32_t(tile + 1);
    std::vector<Picture>& pictures = m_tiles[tile];
    for (const FileSpec& file : channel.files) {
        const size_t first = pictures.size();
        for (const Stretch& s : file.stretches) {
            // Key frames are counted afresh in each stretch, so every stretch opens with one and
            // no group of pictures reaches over a pause or into another file.
            int inStretch = 0, nextKey = 0;
            size_t group = 0;
            for (int64_t t = s.fromMs; t < s.toMs; t += channel.periodMs, ++inStretch) {
                Picture p;
                p.index = int(pictures.size());
                p.number = uint8_t(p.index % period);
                p.trueMs = t;
                // An odd picture keeps its true moment and place in the order; only its stamp is
                // moved.
                p.odd =
                    p.index >= channel.oddFirst && p.index < channel.oddFirst + channel.oddCount;
                p.stampMs = ClockMs(t) + (p.odd ? channel.oddMs : 0);
                if (p.stampMs < 0 || p.stampMs / 1000 > std::numeric_limits<uint32_t>::max()) {
                    m_ambiguity = "a stamp outside the 32-bit second range";
                    p.stampMs = 0;
                }
                p.second = uint32_t(p.stampMs / 1000);
                if (channel.gops.empty()) {
                    p.key = inStretch % channel.gop == 0;
                } else if ((p.key = inStretch == nextKey)) {
                    // Group lengths are used in turn, so {3, 5} puts keys at 0, 3, 8, 11. A length
                    // below 1 counts as 1, otherwise nextKey would fall behind inStretch and no
                    // further key would come.
                    nextKey += std::max(1, channel.gops[group % channel.gops.size()]);
                    ++group;
                }
                pictures.push_back(p);
                // Kept parallel to the tile's pictures: the index of the file in the spec, not of
                // the clip, which differs once a file without pictures has been passed over.
                m_file[tile].push_back(int(&file - channel.files.data()));
            }
        }
        if (pictures.size() == first)
            continue;
        ClipSpec clip{.start = std::numeric_limits<uint32_t>::max()};
        uint32_t last = 0;
        for (size_t i = first; i < pictures.size(); ++i) {
            // The least second, not the first picture's: a clock set back or an odd stamp can put
            // a later picture under an earlier second.
            clip.start = std::min(clip.start, pictures[i].second);
            last = std::max(last, pictures[i].second);
        }
        // Without one segment over the file, each run of pictures one after
        // the other on one leg of the clock is marked as recorded, in that
        // leg's readings: the writer's one segment over the file's frames
        // made a pause inside it a recording going on, where the set has a
        // gap.
        if (file.segment) {
            clip.segmentEnd = last + 1;
        } else {
            for (size_t i = first; i < pictures.size(); ++i) {
                // The test for the first picture comes first: it keeps the look at i - 1 inside
                // this file and makes sure a run exists before back() is used. At a 200 ms period,
                // a step of 400 ms already starts a new run.
                if (i == first || pictures[i].trueMs - pictures[i - 1].trueMs != channel.periodMs ||
                    CorrectedBetween(pictures[i - 1].trueMs, pictures[i].trueMs))
                    clip.segments.push_back({pictures[i].second, pictures[i].second});
                auto& run = clip.segments.back();
                // Both ends are whole seconds with pictures in them, widened both ways because an
                // odd stamp may lie on either side of the run.
                run.first = std::min(run.first, pictures[i].second);
                run.second = std::max(run.second, pictures[i].second);
            }
        }
        // The file's groups of pictures, each from its key frame.
        for (size_t from = first; from < pictures.size();) {
            size_t to = from + 1;
            while (to < pictures.size() && !pictures[to].key) ++to;
            const auto order = channel.bFrames ? DecodingOrder(int(to - from))
                                               : std::vector<std::pair<int, int>>();
            for (size_t k = 0; k < to - from; ++k) {
                // With B-frames the pictures are stored in decoding order but keep their own
                // stamps, so stamps in a group of 4 go 0, 3, 1, 2 and do not rise through the
                // file.
                const size_t i = channel.bFrames ? from + size_t(order[k].first) : from + k;
                const int type = channel.bFrames ? order[k].second : 0;
                const Picture& p = pictures[i];
                clip.stored.push_back(
                    {0xE0, channel.bFrames ? kMpeg4 : channel.codec, uint8_t(p.key ? 1 : 0), 0, p.second,
                     uint32_t(p.stampMs % 1000), 64, 48, Payload(p, id, channel.bFrames, type)});
            }
            from = to;
        }
        m_clips[tile].push_back(std::move(clip));
    }
    // An odd stamp may be shown under a second between its orderly
    // neighbours'.
    for (size_t i = 0; i < pictures.size(); ++i) {
        Picture& p = pictures[i];
        p.lowSecond = p.highSecond = p.second;
        if (!p.odd)
            continue;
        // Walks out over the whole run of odd pictures to the orderly one on each side: between
        // stamps of 10 and 12, each may show under 10 to 12. At the tile's edge the walk stops on
        // an odd picture, whose own stamp then serves as the bound.
        size_t before = i, after = i;
        while (before > 0 && pictures[before].odd) --before;
        while (after + 1 < pictures.size() && pictures[after].odd) ++after;
        p.lowSecond = std::min(pictures[before].second, pictures[after].second);
        p.highSecond = std::max(pictures[before].second, pictures[after].second);
    }
    // The fake decoder orders held pictures by number: it must not wrap.
    if (channel.bFrames && pictures.size() > size_t(period))
        m_ambiguity = "a B-frame channel whose numbers wrap";
}

// Two pictures with one number are told apart by their seconds alone, so an odd one, which may
// show under a neighbour's second, must not share its number. At 40 ms a picture, numbers repeat
// after 10.24 s with period 256; a clock set back 10 s in between can bring both under one second.
void TrueSet::Validate()
{
    for (size_t tile = 0; tile < m_tiles.size(); ++tile) {
        std::map<uint8_t, std::vector<const Picture*>> byNumber;
        for (const Picture& p : m_tiles[tile]) byNumber[p.number].push_back(&p);
        for (const auto& [number, same] : byNumber)
            for (size_t i = 0; i < same.size(); ++i)
                for (size_t j = i + 1; j < same.size(); ++j)
                    if (same[i]->odd || same[j]->odd || same[i]->second == same[j]->second)
                        m_ambiguity = "tile " + std::to_string(tile) + ": " +
                                      Describe(tile, same[i]->index) + " and " +
                                      Describe(tile, same[j]->index) + " look alike";
    }
}

// Subtracted from printed stamps to keep them short when the set's origin lies near kT0; other
// origins print their stamps in full.
int64_t TrueSet::StampBase() const
{
    const int64_t origin = m_spec.originSecond;
    return std::abs(origin - int64_t(kT0)) < 10'000'000 ? int64_t(kT0) : 0;
}

bool TrueSet::HasBFrames() const
{
    for (const ChannelSpec& c : m_spec.channels)
        if (c.bFrames)
            return true;
    return false;
}

// A number held once is found whatever the second, which lets an odd picture show under a
// neighbour's. A number held more than once needs its exact second: stamped 12 and 263, it gives
// -1 for 13. An unknown number gives -1 too.
int TrueSet::Find(size_t tile, uint8_t number, uint32_t second) const
{
    int found = -1, count = 0;
    for (const Picture& p : m_tiles[tile]) {
        if (p.number != number)
            continue;
        ++count;
        if (found < 0 || p.second == second)
            found = p.index;
    }
    if (count > 1 && m_tiles[tile][size_t(found)].second != second)
        return -1;
    return found;
}

// Knows only the exact moments of pictures; any other gives 0, the same as the set's first moment.
int64_t TrueSet::WallMs(int64_t trueMs) const
{
    const auto it = m_wall.find(trueMs);
    return it == m_wall.end() ? 0 : it->second;
}

// The moments may come in either order. It is a gap only if no tile has a picture strictly between
// them and no recording runs across, so a slow camera still recording keeps the time from being
// skipped.
bool TrueSet::SetGapBetween(int64_t a, int64_t b) const
{
    if (a > b)
        std::swap(a, b);
    const auto after = std::upper_bound(m_moments.begin(), m_moments.end(), a);
    return b - a > kSetGapMs && (after == m_moments.end() || *after >= b) && !Spanned(a, b);
}

// Tells whether the picture continues the recording of the one before it: no more than a period
// later, even in another file, or in the same file when one segment covers it, pauses included.
bool TrueSet::OneRecording(size_t tile, int index) const
{
    if (index <= 0)
        return false;
    const auto& pictures = m_tiles[tile];
    const ChannelSpec& channel = m_spec.channels[tile];
    const int file = m_file[tile][size_t(index)];
    return pictures[size_t(index)].trueMs - pictures[size_t(index) - 1].trueMs <=
               channel.periodMs ||
           (file == m_file[tile][size_t(index) - 1] && channel.files[size_t(file)].segment);
}

bool TrueSet::Spanned(int64_t a, int64_t b) const
{
    for (size_t tile = 0; tile < m_tiles.size(); ++tile) {
        const auto& pictures = m_tiles[tile];
        const auto after = std::lower_bound(
            pictures.begin(), pictures.end(), b,
            [](const Picture& p, int64_t moment) { return p.trueMs < moment; });
        // Looks at the tile's neighbouring pictures that enclose a and b; a tile that starts after
        // a or ends before b cannot span them.
        if (after != pictures.begin() && after != pictures.end() &&
            std::prev(after)->trueMs <= a && OneRecording(tile, int(after - pictures.begin())))
            return true;
    }
    return false;
}

// Odd pictures are passed over, so the set must hold at least one orderly picture. Of several at
// the same moment, the lowest tile's is returned; Last works the same way.
const Picture& TrueSet::First() const
{
    const Picture* first = nullptr;
    for (const auto& tile : m_tiles)
        for (const Picture& p : tile)
            if (!p.odd && (!first || p.trueMs < first->trueMs))
                first = &p;
    return *first;
}

const Picture& TrueSet::Last() const
{
    const Picture* last = nullptr;
    for (const auto& tile : m_tiles)
        for (const Picture& p : tile)
            if (!p.odd && (!last || p.trueMs > last->trueMs))
                last = &p;
    return *last;
}

std::vector<std::pair<int, int>> TrueSet::Pieces(size_t tile) const
{
    std::vector<std::pair<int, int>> pieces;
    const auto& pictures = m_tiles[tile];
    // For a camera whose period is longer than kSetGapMs the period is the limit, otherwise each
    // of its pictures would be a piece of its own. Both indexes of a piece are inclusive.
    const int64_t apart = std::max(kSetGapMs, m_spec.channels[tile].periodMs);
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (i == 0 || pictures[i].trueMs - pictures[i - 1].trueMs > apart ||
            CorrectedBetween(pictures[i - 1].trueMs, pictures[i].trueMs))
            pieces.push_back({int(i), int(i)});
        pieces.back().second = int(i);
    }
    return pieces;
}

// Accepts any index, so the -1 of a failed Find can be printed in a message as it is.
std::string TrueSet::Describe(size_t tile, int index) const
{
    if (index < 0 || size_t(index) >= m_tiles[tile].size())
        return "#?";
    const Picture& p = m_tiles[tile][size_t(index)];
    return "#" + std::to_string(p.number) + " (taken " + Seconds(p.trueMs) + ", stamped " +
           Seconds(p.stampMs - StampBase() * 1000) + (p.key ? ", key" : "") +
           (p.odd ? ", odd" : "") + ")";
}

}  // namespace truetime

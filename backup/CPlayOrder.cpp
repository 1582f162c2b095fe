#include "backup/CPlayOrder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "backup/CClockProbe.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KeySeconds.h"

namespace {

std::atomic<uint64_t> g_builds{0};

constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
constexpr int64_t kTop = int64_t(UINT32_MAX);
// Stretches on both sides of a correction of the clock this close in play
// time are one recording: the camera recorded through the correction.
constexpr int64_t kJoinedGapMs = 1000;

uint32_t ToSecond(int64_t s) { return uint32_t(std::clamp<int64_t>(s, 0, kTop)); }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// One file's segments sorted by start, with the latest end among those that
// start at or before each: whether a segment spans two seconds is then one
// search, however many segments the file holds.
class SegmentReach {
public:
    explicit SegmentReach(CKavFile& file)
    {
        if (const CKavSegmentList* list = file.GetSegmentList())
            m_segments.assign(list->GetSegments(), list->GetSegments() + list->GetCount());
        std::sort(m_segments.begin(), m_segments.end(),
                  [](const Segment& a, const Segment& b) { return a.start < b.start; });
        uint32_t reach = 0;
        for (const Segment& s : m_segments) {
            reach = std::max(reach, s.end);
            m_reach.push_back(reach);
        }
    }
    // The latest end of a segment that starts at or before the second and
    // reaches it; `second` itself when none does.
    int64_t ReachFrom(int64_t second) const
    {
        const auto after = std::upper_bound(
            m_segments.begin(), m_segments.end(), second,
            [](int64_t t, const Segment& s) { return t < int64_t(s.start); });
        if (after == m_segments.begin())
            return second;
        return std::max<int64_t>(second, m_reach[size_t(after - m_segments.begin()) - 1]);
    }

private:
    std::vector<Segment> m_segments;
    std::vector<uint32_t> m_reach;
};

// One correction of the clock as one channel saw it.
struct Seen {
    int32_t firstKey;  // the first key frame after it
    int32_t file;
    int64_t position;
    int64_t beforeMs;
    int64_t afterMs;
    bool found;     // read to the frame from the stamps
    bool sameFile;  // and both sides in one file
    int32_t event = -1;
    int64_t lastMs = kNone;  // the latest stamp read before it, where read
    // Another channel recorded through the clock's readings with no jump.
    bool denied = false;
    int64_t reachMs = kNone;  // the latest stamp read after it, where read

    bool Forward() const { return afterMs > beforeMs; }
};

// Whether the channel's pictures either side of it are next to each other.
bool RecordedThrough(const Seen& s) { return s.found && s.sameFile; }

// The stamps (ms) a piece's key frames and first frame span.
struct Extent {
    int64_t low;
    int64_t high;
};

// A channel's key frames and the corrections it saw, in reading order.
// Only the key frames' seconds are copied out of the files' indexes (an hour
// holds 3,600 a channel, and the layout is on the loading path); a key
// frame's file and place are looked up where a stretch or a probe needs them.
struct Channel {
    const CFileGroup* group = nullptr;
    KeyStamps stamps;
    std::vector<int32_t> fileKeyBase;
    // A file's segments are sorted only when a stretch asks for them.
    mutable std::vector<std::optional<SegmentReach>> reach;
    std::vector<Seen> seen;
    std::vector<Extent> extents;  // per piece
    int64_t rise = 1;  // the usual step of its key frames' seconds
    bool falls = false;  // whether they ever fall
    // Whether they never fall nor rise by more than a covered gap: then the
    // stretches need no scan for their ends.
    bool covered = false;
    // The longest rise of its key frames' seconds inside one stretch: the
    // covered gap, or its steady rhythm where that is longer.
    uint32_t coveredGap = CPlayOrder::kCoveredGapSeconds;
    // Per piece (seen.size() + 1): the legs it may lie in and the one chosen.
    std::vector<int32_t> low, high, leg;

    // The file holding key frame n: the last whose first key frame is at or
    // before it (files without key frames share their number).
    int32_t FileOf(size_t n) const
    {
        const auto after = std::upper_bound(fileKeyBase.begin(), fileKeyBase.end(), int32_t(n));
        return int32_t(after - fileKeyBase.begin()) - 1;
    }
    CClockProbe::Key KeyAt(size_t n) const
    {
        const int32_t file = FileOf(n);
        const KeyFrameEntries& entries = group->GetFile(file)->GetFrameIndex()->GetEntries();
        const KeyFrameEntry& e = entries[n - size_t(fileKeyBase[size_t(file)])];
        return {e.time, file, e.offset};
    }
};

// A correction of the set's clock, as all channels that saw it agree.
struct Correction {
    int64_t beforeMs = kNone;  // the latest the clock read before it
    int64_t afterMs = kNone;   // the earliest it read after
    int64_t foundBefore = kNone;
    int64_t foundAfter = kNone;
    bool sameFile = false;
    bool forward = false;
    int32_t channels = 0;  // that saw it

    void Take(const Seen& s)
    {
        forward = s.Forward();
        ++channels;
        beforeMs = beforeMs == kNone ? s.beforeMs : std::max(beforeMs, s.beforeMs);
        afterMs = afterMs == kNone ? s.afterMs : std::min(afterMs, s.afterMs);
        if (s.found) {
            foundBefore = foundBefore == kNone ? s.beforeMs : std::max(foundBefore, s.beforeMs);
            foundAfter = foundAfter == kNone ? s.afterMs : std::min(foundAfter, s.afterMs);
        }
        sameFile = sameFile || s.sameFile;
    }
    // Where a channel read it to the frame, that reading holds: the key
    // frames' seconds only bound it.
    // Negative where the clock was put forward.
    int64_t Size() const
    {
        const int64_t d = foundBefore != kNone ? foundBefore - foundAfter : beforeMs - afterMs;
        return forward ? std::min<int64_t>(d, 0) : std::max<int64_t>(d, 0);
    }
    bool Matches(const Seen& s) const
    {
        const int64_t tolerance = CPlayOrder::kSameCorrectionMs;
        if (s.Forward() != forward)
            return false;
        if (forward)
            return std::llabs(afterMs - s.afterMs) <= tolerance &&
                   std::llabs(beforeMs - s.beforeMs) <= tolerance;
        if (sameFile && s.sameFile)
            return std::llabs(afterMs - s.afterMs) <= tolerance &&
                   std::llabs(beforeMs - s.beforeMs) <= tolerance;
        // Across files (or from seconds alone) a channel may have stopped
        // before the correction or started after it: its stamps need only
        // lie on the right sides of it.
        return s.afterMs >= afterMs - tolerance && s.afterMs <= beforeMs + tolerance &&
               s.beforeMs <= beforeMs + tolerance && s.beforeMs >= afterMs - tolerance;
    }
};

const SegmentReach& ReachOf(const Channel& c, int32_t file)
{
    std::optional<SegmentReach>& r = c.reach[size_t(file)];
    if (!r)
        r.emplace(*c.group->GetFile(file));
    return *r;
}

// The corrections of the clock in a channel's frames from key frame a up to
// key frame b (b past the last: to the end of its frames), read from their
// headers, in reading order.
std::vector<Seen> ReadBetween(const Channel& c, size_t a, size_t b, bool atKeys = false)
{
    const CClockProbe::Key ka = c.KeyAt(a);
    const CClockProbe::Key kb = b < c.stamps.size()
                                    ? c.KeyAt(b)
                                    : CClockProbe::Key{0, c.group->GetFileCount() - 1,
                                                       std::numeric_limits<int64_t>::max()};
    const std::optional<CClockProbe::Key> previous =
        a >= 1 ? std::optional<CClockProbe::Key>(c.KeyAt(a - 1)) : std::nullopt;
    std::vector<Seen> read;
    size_t first = a + 1;
    for (const ClockFall& fall : CClockProbe(*c.group).FindCorrections(previous ? &*previous : nullptr, ka, kb, atKeys)) {
        if (fall.file > kb.file || (fall.file == kb.file && fall.position > kb.offset))
            break;
        // The first key frame at or after the frame where it was corrected.
        while (first < b) {
            const CClockProbe::Key k = c.KeyAt(first);
            if (k.file > fall.file || (k.file == fall.file && k.offset >= fall.position))
                break;
            ++first;
        }
        read.push_back(Seen{int32_t(first), fall.file, fall.position, fall.beforeMs, fall.afterMs, true,
                            fall.sameFile, -1, fall.lastMs});
        read.back().reachMs = fall.reachMs;
    }
    return read;
}

// A channel's corrections in reading order: several may lie before one key
// frame.
bool ReadingOrder(const Seen& x, const Seen& y)
{
    return std::tie(x.firstKey, x.file, x.position) < std::tie(y.firstKey, y.file, y.position);
}

// Whether the channel already holds a correction read at the same frame.
bool Holds(const std::vector<Seen>& seen, const Seen& read)
{
    return std::any_of(seen.begin(), seen.end(),
                       [&](const Seen& s) { return s.file == read.file && s.position == read.position; });
}

// Per piece, the stamps its key frames span, in one pass.
void MeasurePieces(Channel& c)
{
    c.extents.assign(c.seen.size() + 1, {std::numeric_limits<int64_t>::max(), kNone});
    for (size_t k = 0; k < c.extents.size(); ++k) {
        const size_t first = k == 0 ? 0 : size_t(c.seen[k - 1].firstKey);
        const size_t end = k < c.seen.size() ? size_t(c.seen[k].firstKey) : c.stamps.size();
        uint32_t low = UINT32_MAX, high = 0;
        if (!c.falls && end > first) {
            low = c.stamps[first];
            high = c.stamps[end - 1];
        }
        for (size_t n = first; n < end && c.falls; ++n) {
            low = std::min(low, c.stamps[n]);
            high = std::max(high, c.stamps[n]);
        }
        Extent& e = c.extents[k];
        if (end > first)
            e = {int64_t(low) * 1000, int64_t(high) * 1000 + 999};
        if (k > 0)
            e.low = std::min(e.low, c.seen[k - 1].afterMs);
        if (e.high == kNone)
            e.high = e.low;
    }
}

// A camera of several key frames a second (an all-key camera: every
// picture) shows a set-back of less than a second only in how many of its
// key frames one second of the clock holds: the second it repeated holds
// more than the usual count. The key frames of those seconds (first, last),
// where they are few: with no steady count, small set-backs are left to
// reading. Seconds of more than twice the count hold a set-back of a
// second or more, which the seconds' fall shows.
std::vector<std::pair<size_t, size_t>> CrowdedSeconds(const Channel& c)
{
    std::vector<std::pair<size_t, size_t>> runs;  // whole seconds: not the first or last
    size_t start = 0;
    for (size_t n = 1; n < c.stamps.size(); ++n)
        if (c.stamps[n] != c.stamps[n - 1]) {
            if (start > 0)
                runs.push_back({start, n - 1});
            start = n;
        }
    if (runs.size() < 2)
        return {};
    std::vector<size_t> counts;
    counts.reserve(runs.size());
    for (const auto& [first, last] : runs) counts.push_back(last - first + 1);
    std::nth_element(counts.begin(), counts.begin() + ptrdiff_t(counts.size() / 2), counts.end());
    const size_t usual = counts[counts.size() / 2];
    std::vector<std::pair<size_t, size_t>> crowded;
    for (const auto& run : runs)
        if (const size_t count = run.second - run.first + 1; count > usual && count <= 2 * usual)
            crowded.push_back(run);
    if (usual < 2 || crowded.size() * CPlayOrder::kUnevenShare > runs.size())
        return {};
    return crowded;
}

Channel ReadChannel(const CFileGroup& group)
{
    Channel c;
    c.group = &group;
    size_t total = 0;
    const CKavFrameIndex* only = nullptr;  // the one file with key frames, if so
    for (int32_t i = 0; i < group.GetFileCount(); ++i)
        if (const CKavFrameIndex* index = group.GetFile(i)->GetFrameIndex();
            index && !index->GetSeconds().empty()) {
            only = total == 0 ? index : nullptr;
            total += index->GetSeconds().size();
        }
    c.reach.resize(size_t(group.GetFileCount()));
    c.fileKeyBase.reserve(size_t(group.GetFileCount()));
    std::shared_ptr<KeyFrameSeconds> copy;
    if (only)
        c.stamps.seconds = only->ShareSeconds();
    else if (total > 0)
        copy = std::make_shared<KeyFrameSeconds>(total);
    const uint32_t* stamps = copy ? copy->data() : c.stamps.data();
    // The rises of the key frames' seconds, counted: a steady camera's rise
    // by one step for long runs. A file whose seconds all rise by one step
    // is known so from its index's decoding; only the others, and the steps
    // from one file into the next, are looked at here.
    constexpr size_t kCounted = 64;
    std::array<size_t, kCounted + 1> counts{};
    size_t rising = 0, falls = 0;
    const auto countRises = [&](size_t n, size_t end) {
        while (n < end) {
            const int64_t rise = int64_t(stamps[n]) - stamps[n - 1];
            if (rise < 0) {
                ++falls;
                ++n;
                continue;
            }
            const size_t runEnd = EndOfEvenRise(stamps, n + 1, end, uint32_t(rise));
            counts[size_t(std::min<int64_t>(rise, kCounted))] += runEnd - n;
            rising += runEnd - n;
            n = runEnd;
        }
    };
    size_t filled = 0;
    for (int32_t i = 0; i < group.GetFileCount(); ++i) {
        c.fileKeyBase.push_back(int32_t(filled));
        const CKavFrameIndex* index = group.GetFile(i)->GetFrameIndex();
        const size_t size = index ? index->GetSeconds().size() : 0;
        if (size == 0)
            continue;
        if (copy)
            std::copy(index->GetSeconds().begin(), index->GetSeconds().end(), copy->data() + filled);
        if (filled > 0)
            countRises(filled, filled + 1);
        if (const int64_t even = index->GetEvenRise(); even >= 0) {
            counts[size_t(std::min<int64_t>(even, kCounted))] += size - 1;
            rising += size - 1;
        } else {
            countRises(filled + 1, filled + size);
        }
        filled += size;
    }
    if (copy)
        c.stamps.seconds = std::move(copy);
    c.falls = falls > 0;
    // The usual rise of the key frames' second: the median, from the count
    // of each rise (longer ones counted together).
    for (size_t r = 0, seen = 0; r <= kCounted && rising > 0; ++r) {
        seen += counts[r];
        if (seen > rising / 2) {
            c.rise = std::max<int64_t>(int64_t(r), 1);
            break;
        }
    }
    // A camera's own rhythm is no gap: key frames seconds apart (one every
    // four seconds) lie in one stretch where they rise by no more than
    // usual, when that rhythm is steady (two thirds of at least three rises).
    // A time-lapse camera may hold only two or three pictures: where fewer
    // rises tell, the rhythm is its own where a segment of one file spans a
    // rise of it (a step between whole seconds reads as rises one apart),
    // so its pictures across a file edge are one recording, not a gap.
    static_assert(CPlayOrder::kCoveredGapSeconds < kCounted, "longer rises are counted together");
    size_t within = 0;
    for (int64_t r = 0; r <= c.rise && r <= int64_t(kCounted); ++r) within += counts[size_t(r)];
    const auto spannedRise = [&] {
        for (size_t n = 1; n < c.stamps.size(); ++n) {
            const int64_t rise = int64_t(c.stamps[n]) - c.stamps[n - 1];
            const int32_t file = c.FileOf(n);
            if (rise >= c.rise - 1 && rise <= c.rise && c.FileOf(n - 1) == file &&
                ReachOf(c, file).ReachFrom(c.stamps[n - 1]) >= c.stamps[n])
                return true;
        }
        return false;
    };
    if (c.rise > int64_t(CPlayOrder::kCoveredGapSeconds) && c.rise < int64_t(kCounted) &&
        within * 3 >= rising * 2 && (rising >= 3 || spannedRise()))
        c.coveredGap = uint32_t(c.rise);
    c.covered = !c.falls && std::all_of(counts.begin() + c.coveredGap + 1, counts.end(),
                                        [](size_t k) { return k == 0; });
    if (c.stamps.size() < 2)
        return c;
    // Where the key frames' second falls, the clock was put back; where it
    // rises less than usual, it may have been, and where it rises more, put
    // forward (or the camera stopped recording, which reading the group
    // tells apart). Too many uneven rises is a camera with no steady rhythm:
    // its small corrections are left to reading. Falls are read first.
    size_t shortRises = 0, longRises = 0;
    for (size_t r = 0; r <= kCounted; ++r) {
        shortRises += int64_t(r) < c.rise ? counts[r] : 0;
        longRises += int64_t(r) > c.rise ? counts[r] : 0;
    }
    const bool readShort = shortRises > 0 && shortRises * CPlayOrder::kUnevenShare <= rising;
    const bool readLong = longRises > 0 && longRises * CPlayOrder::kUnevenShare <= rising;
    std::vector<size_t> hints, uneven;
    if (falls > 0 || readShort || readLong)
        for (size_t n = 1; n < c.stamps.size(); ++n) {
            const int64_t rise = int64_t(c.stamps[n]) - c.stamps[n - 1];
            if (rise < 0)
                hints.push_back(n);
            else if ((readShort && rise < c.rise) || (readLong && rise > c.rise))
                uneven.push_back(n);
        }
    hints.insert(hints.end(), uneven.begin(), uneven.end());
    for (const size_t n : hints) {
        const CClockProbe::Key a = c.KeyAt(n - 1);
        const CClockProbe::Key b = c.KeyAt(n);
        const std::vector<Seen> read = ReadBetween(c, n - 1, n);
        c.seen.insert(c.seen.end(), read.begin(), read.end());
        if (read.empty() && b.stamp < a.stamp)
            c.seen.push_back({int32_t(n), b.file, b.offset, (int64_t(a.stamp) + c.rise) * 1000,
                              int64_t(b.stamp) * 1000, false, false});
    }
    if (counts[0] * 2 > rising)
        for (const auto& [first, last] : CrowdedSeconds(c))
            for (const Seen& read : ReadBetween(c, first, last))
                if (!Holds(c.seen, read))
                    c.seen.push_back(read);
    std::sort(c.seen.begin(), c.seen.end(), ReadingOrder);
    return c;
}

// Gives each piece of each channel its leg. A piece between two corrections
// the channel saw, with none of the set's between them, lies in the leg
// between them; one whose edges leave a choice goes into the first leg the
// choice allows whose pieces cover its stamps, else the first whose clock
// could have read them.
void ChooseLegs(std::vector<Channel>& channels, const std::vector<Correction>& corrections,
                const std::vector<int32_t>& at)
{
    const int32_t legs = int32_t(corrections.size()) + 1;
    for (Channel& c : channels) {
        const size_t pieces = c.seen.size() + 1;
        c.low.assign(pieces, 0);
        c.high.assign(pieces, legs - 1);
        c.leg.assign(pieces, -1);
        for (size_t k = 0; k < c.seen.size(); ++k) {
            c.high[k] = at[size_t(c.seen[k].event)];
            c.low[k + 1] = at[size_t(c.seen[k].event)] + 1;
        }
        // A piece ending where its camera recorded through a correction lies
        // in the leg before that one, however it started: a camera that
        // started within seconds an earlier correction repeated, and recorded
        // through a later one, recorded in their second pass.
        for (size_t k = 0; k < c.seen.size(); ++k)
            if (RecordedThrough(c.seen[k]) && (k == 0 || !RecordedThrough(c.seen[k - 1])))
                c.low[k] = c.high[k];
    }
    std::vector<int64_t> low(size_t(legs), std::numeric_limits<int64_t>::max()), high(size_t(legs), kNone);
    for (Channel& c : channels)
        for (size_t k = 0; k < c.leg.size() && !c.stamps.empty(); ++k)
            if (c.low[k] == c.high[k]) {
                c.leg[k] = c.low[k];
                const Extent e = c.extents[k];
                low[size_t(c.leg[k])] = std::min(low[size_t(c.leg[k])], e.low);
                high[size_t(c.leg[k])] = std::max(high[size_t(c.leg[k])], e.high);
            }
    // Where the set's clock stood between its corrections.
    std::vector<const Correction*> byLeg(size_t(legs - 1));
    for (size_t i = 0; i < corrections.size(); ++i)
        byLeg[size_t(at[i])] = &corrections[i];
    const int64_t slack = 1000;
    for (Channel& c : channels) {
        int32_t previous = 0;
        for (size_t k = 0; k < c.leg.size(); ++k) {
            if (c.stamps.empty()) {
                c.leg[k] = 0;
                continue;
            }
            const int32_t from = std::max(c.low[k], previous);
            const int32_t to = std::max(c.high[k], from);
            if (c.leg[k] < 0) {
                const Extent e = c.extents[k];
                // Whether the leg's clock could have read every stamp of the
                // piece: a camera that started after a set-back whose stamps
                // run past the clock's reading before it recorded after it,
                // however much of them the pass before also showed.
                const auto readable = [&](int32_t l) {
                    const bool afterStart = l == 0 || e.low >= byLeg[size_t(l - 1)]->afterMs - slack;
                    const bool beforeEnd = l == legs - 1 || e.high <= byLeg[size_t(l)]->beforeMs + slack;
                    return afterStart && beforeEnd;
                };
                int32_t chosen = -1;
                for (int32_t l = from; l <= to && chosen < 0; ++l)
                    if (high[size_t(l)] != kNone && e.low <= high[size_t(l)] + slack &&
                        e.high >= low[size_t(l)] - slack && readable(l))
                        chosen = l;
                for (int32_t l = from; l <= to && chosen < 0; ++l)
                    if (readable(l))
                        chosen = l;
                c.leg[k] = chosen < 0 ? from : chosen;
            }
            previous = c.leg[k];
        }
    }
}

// A piece's covered stretches: key frames whose gap is short or that a
// segment of their file spans. A stretch ends one group of pictures after
// its last key frame, within what a segment spans and short of the next key
// frame; a piece that the clock's correction ends stops where it did. A
// stretch that the one before reaches into is cut where that one ends, so
// stretches do not overlap. The piece's key frames get their play times in
// the same pass: each its stretch's clock, from where the stretch starts,
// never before the key frame before it (`floor`).
// A stretch over the seconds first..last of one leg of the clock.
PlaySpan SpanOver(int64_t first, int64_t last, int32_t leg, int64_t offset)
{
    PlaySpan s{};
    s.stampStart = ToSecond(first);
    s.stampEnd = ToSecond(last);
    s.leg = leg;
    s.offsetMs = offset;
    s.playStart = int64_t(s.stampStart) * 1000 + offset;
    s.playEnd = int64_t(s.stampEnd) * 1000 + 999 + offset;
    return s;
}

// A piece's last stretch, where the clock's next correction ends it: it
// stops where the clock was corrected, and the seconds its pictures show end
// at the last one read before that (a second the clock reached only between
// that picture and the correction shows none of them).
void EndAtCorrection(PlaySpan& s, const Seen& next, int64_t offset)
{
    const int64_t stop = next.beforeMs - 1;
    s.playEnd = std::max(s.playStart, std::min(s.playEnd, stop + offset));
    const int64_t lastStamp = next.lastMs != kNone ? std::min(s.playEnd - offset, next.lastMs) : s.playEnd - offset;
    s.stampEnd = std::max(s.stampStart, ToSecond(FloorDiv(lastStamp, 1000)));
}

// Stretches never overlap in play time: one starts past the one before.
void AppendSpan(GroupPlayTimes& times, PlaySpan s)
{
    if (!times.spans.empty() && s.playStart <= times.spans.back().playEnd) {
        s.playStart = times.spans.back().playEnd + 1;
        s.playEnd = std::max(s.playEnd, s.playStart);
    }
    times.spans.push_back(s);
}

void LayStretches(const Channel& c, size_t piece, int64_t offset, int32_t leg, GroupPlayTimes& times,
                  int64_t& floor)
{
    const uint32_t* stamps = c.stamps.data();
    const size_t first = piece == 0 ? 0 : size_t(c.seen[piece - 1].firstKey);
    const size_t end = piece < c.seen.size() ? size_t(c.seen[piece].firstKey) : c.stamps.size();
    const bool ended = piece < c.seen.size();
    if (first == end && piece > 0) {
        // A correction read inside a group of pictures, with the camera's
        // next correction or its end before its next key frame, leaves a
        // piece with no key frame of its own: its pictures are a stretch of
        // their own from the second after the fall. Left out, the seconds
        // they show lay only in the pass the next key frame opens, and a
        // seek to one went there. Where no correction ends it, it reaches
        // the last picture the read that found its start met (not a
        // segment's end, which may lie well past the camera's last
        // picture), and is carried on as read.
        const Seen& start = c.seen[piece - 1];
        const int64_t startSecond = FloorDiv(start.afterMs, 1000);
        const int64_t endSecond =
            std::max(startSecond, ended ? FloorDiv(c.seen[piece].beforeMs - 1, 1000)
                                        : start.reachMs != kNone ? FloorDiv(start.reachMs, 1000) : startSecond);
        PlaySpan s = SpanOver(startSecond, endSecond, leg, offset);
        if (ended)
            EndAtCorrection(s, c.seen[piece], offset);
        AppendSpan(times, s);
        times.keyRuns.push_back({int32_t(end), std::max(floor, times.spans.back().playStart), offset});
        return;
    }
    size_t open = first;
    int64_t startSecond = 0, from = 0;
    for (size_t n = first; n < end; ++n) {
        if (n == open) {
            // A stretch's key frames never fall: its first is its lowest.
            startSecond = stamps[open];
            if (open == first && piece > 0)
                startSecond = std::min(startSecond, FloorDiv(c.seen[piece - 1].afterMs, 1000));
            // Where it starts in play time, past the stretch before (see
            // below), and so where its key frames' play times start.
            int64_t playStart = int64_t(ToSecond(startSecond)) * 1000 + offset;
            if (!times.spans.empty())
                playStart = std::max(playStart, times.spans.back().playEnd + 1);
            from = std::max(floor, playStart);
            times.keyRuns.push_back({int32_t(open), from, offset});
        }
        // Key frames whose seconds rise by no more than a covered gap lie in
        // one stretch (a fall wraps to a large rise here).
        n = (c.covered ? end : EndOfRiseWithin(stamps, n + 1, end, c.coveredGap)) - 1;
        const bool last = n + 1 == end;
        const int64_t stamp = stamps[n];
        if (!last && stamps[n + 1] >= stamps[n]) {
            const int32_t file = c.FileOf(n);
            if (c.FileOf(n + 1) == file && ReachOf(c, file).ReachFrom(stamp) >= stamps[n + 1])
                continue;
        }
        int64_t endSecond = ReachOf(c, c.FileOf(n)).ReachFrom(stamp);
        // The key frame's own milliseconds are not known here: its group
        // may reach into the second after the step from the one before (a
        // rise of r seconds is a step under r + 1 s). A file's first key
        // frame was written where the file started, not on the camera's
        // rhythm: its step from the one before may be far shorter than its
        // group, which the usual rise bounds.
        if (n > open && stamp > stamps[n - 1]) {
            const int64_t rise = stamp - stamps[n - 1];
            const int64_t step = c.FileOf(n - 1) == c.FileOf(n) ? rise : std::max(rise, c.rise);
            endSecond = std::min(endSecond, stamp + step + 1);
        }
        if (!last && int64_t(stamps[n + 1]) > stamp)
            endSecond = std::min<int64_t>(endSecond, int64_t(stamps[n + 1]) - 1);
        endSecond = std::max(endSecond, startSecond);
        PlaySpan s = SpanOver(startSecond, endSecond, leg, offset);
        if (last && ended)
            EndAtCorrection(s, c.seen[piece], offset);
        AppendSpan(times, s);
        // Inside a stretch the key frames' seconds never fall.
        floor = std::max(from, int64_t(stamps[n]) * 1000 + offset);
        open = n + 1;
    }
}

// One correction of the set for the corrections channels saw at one
// moment, in the order each channel saw them.
void Merge(std::vector<Channel>& channels, std::vector<Correction>& corrections, std::vector<int32_t>& order)
{
    corrections.clear();
    order.clear();
    for (Channel& c : channels) {
        int32_t last = -1;  // place in order of the last one this channel saw
        // New to the set, waiting for the next one this channel saw that the
        // set holds: they go before it, whatever the clock read. Once the
        // clock was set back its readings repeat, and only a channel that
        // saw both tells their order.
        std::vector<Seen*> waiting;
        const auto take = [&](Seen& s, int32_t at) {
            s.event = order[size_t(at)];
            corrections[size_t(s.event)].Take(s);
            last = at;
        };
        // Where nothing tells, the clock's reading puts them among those
        // after the last this channel saw, before one at a later reading.
        const auto placeWaiting = [&](int32_t limit) {
            for (Seen* s : waiting) {
                int32_t at = last + 1;
                while (at < limit && corrections[size_t(order[size_t(at)])].beforeMs <= s->beforeMs)
                    ++at;
                order.insert(order.begin() + at, int32_t(corrections.size()));
                corrections.emplace_back();
                take(*s, at);
                ++limit;
            }
            waiting.clear();
            return limit;
        };
        for (Seen& s : c.seen) {
            int32_t match = -1;
            for (int32_t p = last + 1; p < int32_t(order.size()) && match < 0; ++p)
                if (corrections[size_t(order[size_t(p)])].Matches(s))
                    match = p;
            if (match < 0) {
                waiting.push_back(&s);
                continue;
            }
            take(s, placeWaiting(match));
        }
        placeWaiting(int32_t(order.size()));
    }
}

// A correction of the set in a channel's key frames from..end, which saw
// none of its own there, read from the headers between its last key frame
// surely before the clock's readings and its first surely after. `across`
// tells where those headers were read and showed no correction at all: the
// camera recorded through the clock's readings without a jump.
// `since` is the correction the channel was last cut at, `from` its first
// key frame after it.
std::optional<Seen> ReadAcross(const Channel& c, const Correction& x, size_t from, size_t end,
                               bool* across = nullptr, const Seen* since = nullptr)
{
    if (from >= end)
        return std::nullopt;
    const uint32_t* stamps = c.stamps.data();
    const int64_t before = x.foundBefore != kNone ? x.foundBefore : x.beforeMs;
    const int64_t after = x.foundAfter != kNone ? x.foundAfter : x.afterMs;
    const int64_t low = std::min(before, after), high = std::max(before, after);
    // Between two corrections it saw, a channel's key frames' seconds
    // rise (one it did not see moves them less than a key frame's step):
    // both ends are found by halves. Put forward, the clock never read
    // the seconds it skipped: a key frame in the second it went to, past
    // the one it left, is after it.
    const int64_t surelyAfter =
        x.forward ? std::max(FloorDiv(high, 1000), FloorDiv(low, 1000) + 1) * 1000 : high;
    const size_t b = size_t(std::partition_point(stamps + from, stamps + end,
                                                 [&](uint32_t t) { return int64_t(t) * 1000 < surelyAfter; }) -
                            stamps);
    const size_t pastA =
        size_t(std::partition_point(stamps + from, stamps + b,
                                    [&](uint32_t t) { return int64_t(t) * 1000 + 999 < low; }) -
               stamps);
    // The first key frame may itself straddle the readings: the
    // headers after it tell.
    // Where that is the first key frame after the channel's last cut, the
    // group holding the cut is read: the next correction may lie in it, even
    // just before that key frame.
    const bool fromCut = pastA == from && since && since->found && from > 0 && size_t(since->firstKey) == from;
    const size_t a = pastA > from ? pastA - 1 : fromCut ? from - 1 : from;
    // With no key frame after the readings, a camera that stopped before its
    // next one crossed them, if at all, in its last group of pictures (one
    // of its usual length: groups of a camera that stopped long before are
    // not read). Its end bounds the read; finding nothing there tells only
    // that it stopped first.
    const bool lastGroup = b == c.stamps.size();
    if (lastGroup && before - int64_t(stamps[b - 1]) * 1000 > (int64_t(c.coveredGap) + 1) * 1000)
        return std::nullopt;
    if ((b >= end && !lastGroup) || b <= a || b - a > CPlayOrder::kMostKeysAcross)
        return std::nullopt;
    // Here a camera's jump forward at a key frame is the known
    // correction, not a camera that started recording again.
    const std::vector<Seen> read = ReadBetween(c, a, b, true);
    if (across)
        *across = read.empty() && !lastGroup;
    const auto match = std::find_if(read.begin(), read.end(), [&](const Seen& s) {
        return x.Matches(s) && (!fromCut || std::tie(s.file, s.position) > std::tie(since->file, since->position));
    });
    if (match == read.end())
        return std::nullopt;
    return *match;
}

// Every channel that recorded across a correction of the set is cut there,
// whether or not its own key frames hinted at it: a correction shows in a
// camera's key-frame seconds only where their phase lies below its size, so
// each camera sees its own subset of a recorder's routine syncs. Between
// its last key frame surely before the clock's readings and its first
// surely after, its frame headers give the frame. A channel whose frames
// show no such correction there is left as it was.
void CutWhereOthersSaw(std::vector<Channel>& channels, const std::vector<Correction>& corrections,
                       const std::vector<int32_t>& order)
{
    // By correction number, where a channel recorded through the clock's
    // readings and its stamps did not jump.
    std::vector<bool> recordedWithout(corrections.size(), false);
    std::vector<size_t> at(corrections.size());
    for (size_t p = 0; p < order.size(); ++p)
        at[size_t(order[p])] = p;
    for (Channel& c : channels) {
        if (c.stamps.size() < 2)
            continue;
        std::vector<Seen> cuts;
        size_t own = 0;     // the channel's own corrections before the one looked at
        size_t cursor = 0;  // its first key frame after the last correction it is cut at
        std::optional<Seen> since;  // that correction
        for (size_t p = 0; p < order.size(); ++p) {
            for (; own < c.seen.size() && at[size_t(c.seen[own].event)] < p; ++own)
                if (size_t(c.seen[own].firstKey) >= cursor) {
                    cursor = size_t(c.seen[own].firstKey);
                    since = c.seen[own];
                }
            if (own < c.seen.size() && at[size_t(c.seen[own].event)] == p)
                continue;
            const Correction& x = corrections[size_t(order[p])];
            const size_t end = own < c.seen.size() ? size_t(c.seen[own].firstKey) : c.stamps.size();
            bool without = false;
            if (std::optional<Seen> read = ReadAcross(c, x, cursor, end, &without, since ? &*since : nullptr)) {
                read->event = order[p];
                cursor = size_t(read->firstKey);
                since = read;
                cuts.push_back(*read);
                continue;
            }
            if (without)
                recordedWithout[size_t(order[p])] = true;
            // Where no channel saw both, the set's order of two corrections
            // is the clock's reading, which repeats once it was set back: a
            // correction this channel recorded across elsewhere among its
            // own shows there, and its order follows from that.
            for (size_t k = 0; k <= c.seen.size(); ++k) {
                if (k == own)
                    continue;
                const size_t from = k == 0 ? 0 : size_t(c.seen[k - 1].firstKey);
                const size_t to = k < c.seen.size() ? size_t(c.seen[k].firstKey) : c.stamps.size();
                if (std::optional<Seen> read = ReadAcross(c, x, from, to)) {
                    read->event = order[p];
                    cuts.push_back(*read);
                    break;
                }
            }
        }
        if (cuts.empty())
            continue;
        for (const Seen& cut : cuts)
            if (!Holds(c.seen, cut))
                c.seen.push_back(cut);
        std::sort(c.seen.begin(), c.seen.end(), ReadingOrder);
    }
    // The next merge numbers the corrections afresh: the channels that saw
    // one carry whether another recorded through it without a jump.
    for (Channel& c : channels)
        for (Seen& s : c.seen)
            s.denied = s.event >= 0 && recordedWithout[size_t(s.event)];
}

// A set-back shorter than a key frame's step may show in no camera's
// key-frame seconds: reading mends it in a camera that recorded across it,
// while one that started after it would play its size apart from the rest.
// Where a camera starts recording, each camera that records across that
// moment (its key frames rise there without a gap) has its headers read
// back from that moment to the last correction it saw, the start of that
// recording, or `kMostKeysAcross` key frames: any set-back between them
// moves the late camera's clock too, not only one in the group holding its
// start. A fall found there is a correction the set knows. A camera's own
// first group after each start is read too: only its key frame read the
// clock before a set-back just after it, so no other camera nor its
// key-frame seconds show one. So is each camera's last group: no key frame
// after it shows a correction inside it. Each key frame's group is read
// once a channel, for a bounded number of starts.
void ReadWhereOthersStart(std::vector<Channel>& channels)
{
    constexpr size_t kMostStarts = 16;
    std::vector<std::vector<uint32_t>> starts(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        const Channel& c = channels[i];
        const size_t size = c.stamps.size();
        if (size == 0)
            continue;
        starts[i].push_back(c.stamps[0]);
        for (size_t n = 1; n < size && starts[i].size() < kMostStarts;) {
            n = EndOfRiseWithin(c.stamps.data(), n, size, c.coveredGap);
            if (n < size && c.stamps[n] > c.stamps[n - 1])
                starts[i].push_back(c.stamps[n]);
            ++n;
        }
    }
    for (size_t j = 0; j < channels.size(); ++j) {
        Channel& c = channels[j];
        const size_t size = c.stamps.size();
        if (size == 0)
            continue;
        const uint32_t* stamps = c.stamps.data();
        // The key frames just after the starts (after its own start, the
        // next), in reading order; past the last, its frames' end: no key
        // frame after its last group shows a correction inside it, and a
        // camera that started after that correction, or never recorded
        // across it, tells nothing of it either.
        std::vector<size_t> ends{size};
        for (size_t i = 0; i < channels.size() && size >= 2 && !c.falls; ++i) {
            for (const uint32_t start : starts[i]) {
                size_t b = size_t(std::partition_point(stamps, stamps + size,
                                                       [&](uint32_t t) { return t < start; }) -
                                  stamps);
                // Its own start: the group after its key frame.
                if (i == j)
                    ++b;
                if (b > 0 && b < size && (i == j || stamps[b] - stamps[b - 1] <= c.coveredGap))
                    ends.push_back(b);
            }
        }
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        const std::vector<Seen> own = c.seen;  // sorted by first key frame
        bool added = false;
        size_t done = 0;  // key frames before this one were read up to it
        for (const size_t b : ends) {
            size_t a = b - 1;
            const auto seenBefore = std::partition_point(
                own.begin(), own.end(), [&](const Seen& s) { return size_t(s.firstKey) <= a; });
            const size_t floor = std::max({done, seenBefore == own.begin() ? size_t(0)
                                                                          : size_t(seenBefore[-1].firstKey),
                                           b > CPlayOrder::kMostKeysAcross ? b - CPlayOrder::kMostKeysAcross
                                                                           : size_t(0)});
            // Its last group alone: the ones before it have key frames after.
            while (b < size && a > floor && stamps[a] - stamps[a - 1] <= c.coveredGap)
                --a;
            done = b;
            // A read stops at the probe's bound: the next goes on from the
            // key frame after the last fall it found.
            while (a < b) {
                const std::vector<Seen> falls = ReadBetween(c, a, b);
                if (falls.empty())
                    break;
                a = std::max(a + 1, size_t(falls.back().firstKey));
                for (const Seen& fall : falls)
                    if (!Holds(c.seen, fall)) {
                        c.seen.push_back(fall);
                        added = true;
                    }
            }
        }
        if (added)
            std::sort(c.seen.begin(), c.seen.end(), ReadingOrder);
    }
}

}  // namespace

uint64_t CPlayOrder::BuildCount() { return g_builds.load(std::memory_order_relaxed); }

void CPlayOrder::Build(const std::vector<CFileGroup*>& groups)
{
    g_builds.fetch_add(1, std::memory_order_relaxed);
    std::vector<Channel> channels;
    for (CFileGroup* g : groups) {
        channels.push_back(g ? ReadChannel(*g) : Channel{});
    }
    if (channels.size() > 1)
        ReadWhereOthersStart(channels);
    std::vector<Correction> corrections;
    std::vector<int32_t> order;  // correction numbers in the set's order
    Merge(channels, corrections, order);
    if (!corrections.empty() && channels.size() > 1) {
        CutWhereOthersSaw(channels, corrections, order);
        Merge(channels, corrections, order);
    }
    // A jump forward that one channel alone shows counts where it lies
    // inside a group of pictures, read to the frame (a camera starts
    // recording at a key frame, and its encoder takes the pictures of a
    // group at its pace), and no other camera recorded through it without
    // one: then that camera lost pictures. The set's clock moves on with it,
    // so a camera that starts later stays beside the moments it was taken
    // with.
    bool alone = false;
    for (Channel& c : channels) {
        const auto end = std::remove_if(c.seen.begin(), c.seen.end(), [&](const Seen& s) {
            const Correction& k = corrections[size_t(s.event)];
            return k.forward && k.channels < 2 &&
                   (!RecordedThrough(s) || s.denied);
        });
        alone = alone || end != c.seen.end();
        c.seen.erase(end, c.seen.end());
    }
    if (alone)
        Merge(channels, corrections, order);
    std::vector<int32_t> at(corrections.size());
    for (size_t p = 0; p < order.size(); ++p)
        at[size_t(order[p])] = int32_t(p);
    // Each piece's stamps, once its channel's corrections are all known
    // (cuts added, forward jumps of one channel alone taken out).
    for (Channel& c : channels)
        MeasurePieces(c);
    ChooseLegs(channels, corrections, at);
    // Each leg is moved on by the corrections before it.
    std::vector<int64_t> legShift(order.size() + 1, 0);
    for (size_t p = 0; p < order.size(); ++p)
        legShift[p + 1] = legShift[p] + corrections[size_t(order[p])].Size();
    // Play time 0 is the set's first picture.
    int64_t base = std::numeric_limits<int64_t>::max();
    for (const Channel& c : channels)
        for (size_t k = 0; k < c.leg.size() && !c.stamps.empty(); ++k)
            base = std::min(base, c.extents[k].low + legShift[size_t(c.leg[k])]);
    if (base == std::numeric_limits<int64_t>::max())
        base = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i])
            continue;
        Channel& c = channels[i];
        GroupPlayTimes times;
        if (c.stamps.empty()) {
            times.fileKeyBase = std::move(c.fileKeyBase);
            groups[i]->SetPlayTimes(std::move(times));
            continue;
        }
        std::vector<size_t> pieceStart;
        int64_t floor = kNone;
        for (size_t k = 0; k < c.leg.size(); ++k) {
            pieceStart.push_back(times.spans.size());
            const int64_t offset = legShift[size_t(c.leg[k])] - base;
            ClockPiece piece{0, 0, 0, c.leg[k], offset};
            if (k > 0)
                piece = {c.seen[k - 1].file, c.seen[k - 1].position, c.seen[k - 1].firstKey, c.leg[k], offset,
                         c.seen[k - 1].found};
            times.pieces.push_back(piece);
            LayStretches(c, k, offset, c.leg[k], times, floor);
        }
        // A recording goes on across a correction its pictures run through.
        for (size_t j = 0, k = 0; j < times.spans.size(); ++j) {
            const PlaySpan& s = times.spans[j];
            bool newPiece = false;
            while (k + 1 < pieceStart.size() && pieceStart[k + 1] <= j) {
                newPiece = newPiece || pieceStart[k + 1] == j;
                ++k;
            }
            if (!times.recordings.empty() && newPiece &&
                s.playStart - times.recordings.back().playEnd <= kJoinedGapMs)
                times.recordings.back().playEnd = s.playEnd;
            else
                times.recordings.push_back({s.playStart, s.playEnd});
        }
        times.keyStamp = std::move(c.stamps);
        times.fileKeyBase = std::move(c.fileKeyBase);
        groups[i]->SetPlayTimes(std::move(times));
    }
}

namespace {

// The place of a millisecond of a recorder second in a stretch that shows it.
int64_t PlayInSpan(const PlaySpan& s, uint32_t second, int64_t ms)
{
    return std::clamp(int64_t(second) * 1000 + ms + s.offsetMs, s.playStart, s.playEnd);
}

}  // namespace

bool CPlayOrder::PlayOfSecondAt(const GroupPlayTimes& times, uint32_t second, int64_t place,
                                bool end, int64_t* play)
{
    for (const PlaySpan& s : times.spans)
        if (s.playStart <= place && place <= s.playEnd && s.stampStart <= second && second <= s.stampEnd) {
            *play = PlayInSpan(s, second, end ? 999 : 0);
            return true;
        }
    return false;
}

bool CPlayOrder::PlayOfSecond(const GroupPlayTimes& times, uint32_t second, int64_t* play, bool first)
{
    bool found = false;
    for (const PlaySpan& s : times.spans) {
        if (s.stampStart <= second && second <= s.stampEnd) {
            *play = PlayInSpan(s, second, 0);
            found = true;
            if (first)
                return true;
        }
    }
    return found;
}

uint32_t CPlayOrder::SecondOfPlay(const GroupPlayTimes& times, int64_t play)
{
    if (times.spans.empty())
        return 0;
    // The stretch at or before the place gives its clock.
    auto span = std::upper_bound(times.spans.begin(), times.spans.end(), play,
                                 [](int64_t p, const PlaySpan& s) { return p < s.playStart; });
    if (span != times.spans.begin())
        --span;
    return ToSecond(FloorDiv(play - span->offsetMs, 1000));
}

/*
 * Turns a kind of set and a seed into a random recording specification for the playback tests,
 * with a one-line summary. Draw seeds one Dice and passes it through DrawOnce, DrawCamera and
 * DrawSize, so the order of the draws is part of what a seed means: adding, removing or moving one
 * changes the sets that existing seeds give. Cameras are drawn before clock corrections, because
 * each camera adds its notable moments to a shared list from which about half the corrections take
 * their place. SpecCode writes a set back as C++ source, and HonestAmbiguity looks for a recording
 * whose stamps fit a second place in time.
 */
#include "SetGenerator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace truetime {

namespace {

// Maps the engine's raw output to ranges by hand: the standard fixes the numbers mt19937_64 gives
// for a seed, but leaves the algorithms of its distributions to each library.
class Dice {
public:
    explicit Dice(uint64_t seed) : m_random(seed) {}

    // low to high, both included.
    int64_t Between(int64_t low, int64_t high)
    {
        // An empty or one-value range returns low without taking a number from the engine, so the
        // bounds also decide how far the sequence advances.
        return high <= low ? low : low + int64_t(m_random() % uint64_t(high - low + 1));
    }
    // Chance(30) is true for the 30 values 0 to 29 out of 100.
    bool Chance(int percent) { return Between(0, 99) < percent; }
    // low to high, every ratio alike likely: as many sizes under a second as
    // between a minute and an hour.
    int64_t Spread(int64_t low, int64_t high)
    {
        // The top 53 bits fill a double's precision exactly, giving u from 0 up to but not
        // including 1.
        const double u = double(m_random() >> 11) * 0x1.0p-53;
        // Even steps in the logarithm are even ratios, so low must be above zero. From 10'000 to
        // 3'600'000, u = 0.5 gives about 189'700, the geometric mean, where an even draw would
        // centre on 1'805'000. The clamp catches rounding at the ends.
        const double l = std::log(double(low)), h = std::log(double(high));
        return std::clamp(int64_t(std::exp(l + (h - l) * u)), low, high);
    }

private:
    std::mt19937_64 m_random;
};

enum class Kind { kH264, kIrregular, kBFrames, kAllKey, kTimeLapse };

// Rounds towards zero to a multiple of the period: OnGrid(1234, 200) is 1200.
int64_t OnGrid(int64_t ms, int64_t period = kStepMs)
{
    return ms / period * period;
}

// The channel as the set needs it, and the same facts in words for the summary.
struct Camera {
    ChannelSpec channel;
    std::string text;
};

// A camera's recording within [0, spanMs): where it starts and ends, its
// drop-outs, the files it went to. Its notable moments (start, end, file
// edges, drop-outs, a few key frames) go to `edges`, where corrections are
// likelier to fall.
Camera DrawCamera(Dice& dice, Kind kind, int64_t spanMs, bool dropOuts, std::vector<int64_t>& edges)
{
    Camera camera;
    ChannelSpec& c = camera.channel;
    std::ostringstream text;
    switch (kind) {
        case Kind::kH264:
            c.gop = int(dice.Between(5, 80));
            text << "H.264 key " << Seconds(c.gop * kStepMs);
            break;
        case Kind::kIrregular: {
            const int groups = int(dice.Between(3, 8));
            text << "H.264 keys";
            for (int g = 0; g < groups; ++g) {
                c.gops.push_back(int(dice.Between(5, 80)));
                text << (g ? "/" : " ") << c.gops.back();
            }
            break;
        }
        case Kind::kBFrames:
            c.bFrames = true;
            c.gop = int(dice.Between(6, 40));
            text << "B-frames key " << Seconds(c.gop * kStepMs);
            break;
        case Kind::kAllKey:
            c.gop = 1;
            c.codec = kMjpeg;
            text << "MJPEG";
            break;
        case Kind::kTimeLapse:
            c.gop = 1;
            c.periodMs = dice.Between(20, 200) * kStepMs;
            c.codec = dice.Chance(50) ? kMjpeg : kH264;
            text << (c.codec == kMjpeg ? "MJPEG" : "H.264") << " every " << Seconds(c.periodMs);
            break;
    }
    const int64_t period = c.periodMs;
    // The shortest recording aimed for, two periods or half a second. It also keeps drop-outs away
    // from the ends of a stretch.
    const int64_t least = std::max<int64_t>(500, 2 * period);
    int64_t from =
        dice.Chance(30) ? 0 : OnGrid(dice.Between(0, std::max<int64_t>(0, spanMs - least)));
    int64_t to =
        dice.Chance(30) ? spanMs : from + dice.Between(least, std::max(least, spanMs - from));
    // Its numbers must not wrap: the fake decoder orders held pictures by them.
    if (c.bFrames)
        to = std::min(to, from + 9000);
    // Leaves room for one period at least, whatever the draws and the limits above gave.
    to = std::max(to, from + period);
    text << ", " << Seconds(from) << " to " << Seconds(to);

    // Stretches stay in time order and apart: each drop-out cuts only the last one, shortening it
    // and adding the rest behind it.
    std::vector<Stretch> stretches = {{from, to}};
    if (dropOuts && dice.Chance(40)) {
        const int count = int(dice.Between(1, 2));
        for (int k = 0; k < count; ++k) {
            Stretch& last = stretches.back();
            // Four times the least length keeps the range below from being empty: with least 500
            // and a stretch of 2000 ms, the drop-out starts 500 to 1000 ms into it.
            if (last.toMs - last.fromMs < 4 * least)
                break;
            const int64_t at =
                last.fromMs +
                OnGrid(dice.Between(least, last.toMs - last.fromMs - 2 * least), period);
            // A whole number of periods, one at least, so the pictures after the drop-out stay on
            // the grid of those before it.
            const int64_t gap = OnGrid(dice.Between(100, 8000), period) + period;
            if (at + gap + period >= last.toMs)
                break;
            // The end is saved before the stretch is shortened. The push_back may move the
            // vector's storage, so `last` must not be used after it.
            const int64_t end = last.toMs;
            last.toMs = at;
            stretches.push_back({at + gap, end});
            text << ", out " << Seconds(at) << "+" << Seconds(gap);
            edges.push_back(at);
            edges.push_back(at + gap);
        }
    }
    // Split into files at points on its grid.
    const int files = int(dice.Between(1, 3));
    std::vector<int64_t> cuts;
    for (int f = 1; f < files; ++f) {
        // A cut that falls on an end is dropped here, and equal cuts are merged below, so a camera
        // can get fewer files than were drawn.
        const int64_t at = from + OnGrid(dice.Between(period, to - from - period), period);
        if (at > from && at < to)
            cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The recording's end closes the last file, so the loop needs no special case for it.
    cuts.push_back(to);
    int64_t begin = from;
    for (const int64_t cut : cuts) {
        FileSpec file;
        for (const Stretch& s : stretches) {
            // Each file takes the part of every stretch between its two cuts. Stretches 0 to 4000
            // and 6000 to 10'000 cut at 8000 give one file with 0 to 4000 and 6000 to 8000, and
            // another with 8000 to 10'000. A file that lies wholly in a drop-out gets nothing and
            // is left out.
            const int64_t a = std::max(s.fromMs, begin), b = std::min(s.toMs, cut);
            if (a < b)
                file.stretches.push_back({a, b});
        }
        file.segment = dice.Chance(40);
        if (!file.stretches.empty())
            c.files.push_back(file);
        if (cut != to)
            edges.push_back(cut);
        begin = cut;
    }
    if (c.files.size() > 1)
        text << ", " << c.files.size() << " files";
    edges.push_back(from);
    edges.push_back(to);
    // The distance between key frames, exact for a fixed group length. With irregular groups 20
    // steps stand in, so those edges need not be key frames.
    const int64_t keyEvery = c.gops.empty() ? c.gop * period : 20 * kStepMs;
    for (int k = 0; k < 3; ++k)
        edges.push_back(from + OnGrid(dice.Between(0, to - from), keyEvery));
    camera.text = text.str();
    return camera;
}

// The caller keeps `large` across one set's corrections. In kMany it counts the sizes drawn from
// the upper ranges, and after three of them the rest stay within 2 s; the other spaces leave it
// alone.
int64_t DrawSize(Dice& dice, Space space, int& large)
{
    const int roll = int(dice.Between(0, 99));
    if (space == Space::kMany) {
        if (roll < 85 || large >= 3)
            return dice.Between(kStepMs, 2000);
        ++large;
        return roll < 95 ? dice.Between(2000, 10'000) : dice.Spread(10'000, 3'600'000);
    }
    if (roll < 45)
        return dice.Between(kStepMs, 1000);
    if (roll < 80)
        return dice.Between(1000, 10'000);
    return dice.Spread(10'000, 3'600'000);
}

Drawn DrawOnce(Space space, Dice& dice)
{
    Drawn drawn;
    SetSpec& set = drawn.set;
    set.originSecond = kT0;
    int cameras = 0;
    int64_t span = 0;
    int corrections = 0;
    switch (space) {
        case Space::kSimple:
            cameras = int(dice.Between(2, 3));
            span = OnGrid(dice.Between(6000, 30'000));
            corrections = int(dice.Between(0, 3));
            break;
        case Space::kMixed:
            cameras = int(dice.Between(2, 4));
            span = OnGrid(dice.Between(6000, 40'000));
            corrections = int(dice.Between(0, 3));
            break;
        case Space::kMany:
            cameras = int(dice.Between(2, 3));
            span = OnGrid(dice.Between(10'000, 60'000));
            // Holds the corrections to one per 150 ms of span on average: a span of 12'000 ms
            // allows 80 at most.
            corrections = int(std::min<int64_t>(dice.Between(4, 200), span / 150));
            break;
        case Space::kSixteen:
            cameras = 16;
            span = OnGrid(dice.Between(6000, 20'000));
            corrections = int(dice.Between(0, 3));
            break;
    }
    std::vector<int64_t> edges;
    std::ostringstream text;
    text << cameras << " cameras over " << Seconds(span) << ":";
    for (int i = 0; i < cameras; ++i) {
        Kind kind = Kind::kH264;
        if (space == Space::kMixed) {
            const int roll = int(dice.Between(0, 99));
            // Out of 100: 35 plain H.264, 15 irregular, 15 B-frames, 15 all key frames and 20 time
            // lapse.
            kind = roll < 35   ? Kind::kH264
                   : roll < 50 ? Kind::kIrregular
                   : roll < 65 ? Kind::kBFrames
                   : roll < 80 ? Kind::kAllKey
                               : Kind::kTimeLapse;
        }
        Camera camera = DrawCamera(dice, kind, span, space == Space::kMixed, edges);
        set.channels.push_back(std::move(camera.channel));
        text << (i ? "; " : " ") << "[" << camera.text << "]";
    }
    int large = 0;
    for (int k = 0; k < corrections; ++k) {
        int64_t at = dice.Between(1, span - 1);
        // Half the corrections move to within 120 ms of a notable moment of some camera, clamped
        // to stay strictly inside the span.
        if (dice.Chance(50) && !edges.empty())
            at = std::clamp<int64_t>(
                edges[size_t(dice.Between(0, int64_t(edges.size()) - 1))] + dice.Between(-120, 120),
                1, span - 1);
        const int64_t size = DrawSize(dice, space, large);
        // Three in four set the clock back, the rest set it forward.
        set.corrections.push_back({at, dice.Chance(25) ? size : -size});
    }
    std::sort(set.corrections.begin(), set.corrections.end(),
              [](const Correction& a, const Correction& b) { return a.atMs < b.atMs; });
    text << "; corrections:";
    if (set.corrections.empty())
        text << " none";
    for (size_t k = 0; k < set.corrections.size() && k < 12; ++k)
        text << " " << (set.corrections[k].byMs > 0 ? "+" : "") << Seconds(set.corrections[k].byMs)
             << "@" << Seconds(set.corrections[k].atMs);
    if (set.corrections.size() > 12)
        text << " ... (" << set.corrections.size() << ")";
    drawn.summary = text.str();
    return drawn;
}

}  // namespace

const char* SpaceName(Space space)
{
    switch (space) {
        case Space::kSimple:
            return "simple";
        case Space::kMixed:
            return "mixed";
        case Space::kMany:
            return "many";
        case Space::kSixteen:
            return "sixteen";
    }
    return "?";
}

// Leaves *space untouched when the name is unknown. A new Space must be added to this list as well
// as to SpaceName.
bool SpaceNamed(const std::string& name, Space* space)
{
    for (const Space s : {Space::kSimple, Space::kMixed, Space::kMany, Space::kSixteen})
        if (name == SpaceName(s)) {
            *space = s;
            return true;
        }
    return false;
}

Drawn Draw(Space space, uint64_t seed)
{
    // Multiplying by an odd number modulo 2^64 keeps different seeds different, and adding the
    // space gives one seed another sequence in each space.
    Dice dice(seed * 0x9E3779B97F4A7C15ull + uint64_t(space));
    // A set whose pictures the checks cannot tell apart by number and second
    // is drawn again from the same dice: a seed always names a checkable set.
    for (int attempt = 0;; ++attempt) {
        Drawn drawn = DrawOnce(space, dice);
        const TrueSet written(drawn.set);
        // At most 50 sets are thrown away and the 51st is kept as it is, so the loop ends. The
        // dice are not reseeded, so each attempt draws new values.
        if (!written.Ambiguity().empty() && attempt < 50)
            continue;
        drawn.ambiguity = HonestAmbiguity(drawn.set, written);
        return drawn;
    }
}

// One correction and one camera give SetSpec{kT0, {{5000, -2000}}, {ChannelSpec{.files = {{{{0,
// 10000}}, false}}, .gop = 25}}}. The period, codec and B-frame fields are written only when they
// differ from the values tested here, so these must match ChannelSpec's defaults.
std::string SpecCode(const SetSpec& set)
{
    std::ostringstream out;
    out << "SetSpec{kT0" << (set.originSecond == kT0 ? "" : " + " + std::to_string(int64_t(set.originSecond) - int64_t(kT0)))
        << ", {";
    for (size_t k = 0; k < set.corrections.size(); ++k)
        out << (k ? ", " : "") << "{" << set.corrections[k].atMs << ", " << set.corrections[k].byMs << "}";
    out << "}, {";
    for (size_t i = 0; i < set.channels.size(); ++i) {
        const ChannelSpec& c = set.channels[i];
        out << (i ? ", " : "") << "ChannelSpec{.files = {";
        for (size_t f = 0; f < c.files.size(); ++f) {
            out << (f ? ", " : "") << "{{";
            for (size_t k = 0; k < c.files[f].stretches.size(); ++k)
                out << (k ? ", " : "") << "{" << c.files[f].stretches[k].fromMs << ", "
                    << c.files[f].stretches[k].toMs << "}";
            out << "}, " << (c.files[f].segment ? "true" : "false") << "}";
        }
        out << "}, .gop = " << c.gop;
        if (!c.gops.empty()) {
            out << ", .gops = {";
            for (size_t g = 0; g < c.gops.size(); ++g) out << (g ? ", " : "") << c.gops[g];
            out << "}";
        }
        if (c.periodMs != kStepMs)
            out << ", .periodMs = " << c.periodMs;
        if (c.codec != kH264)
            out << ", .codec = " << int(c.codec);
        if (c.bFrames)
            out << ", .bFrames = true";
        out << "}";
    }
    out << "}}";
    return out.str();
}

// Describes the first tile found whose recording could be moved whole to another leg of the clock
// without changing its stamps, or returns an empty string. Take a correction of -5000 at 10'000
// and a recording from 6000 to 8000 stamped 6000 onwards: in the second leg those stamps mean
// 11'000 to 13'000, which fits too.
std::string HonestAmbiguity(const SetSpec& set, const TrueSet& written)
{
    std::vector<Correction> sorted = set.corrections;
    std::sort(sorted.begin(), sorted.end(),
              [](const Correction& a, const Correction& b) { return a.atMs < b.atMs; });
    // The clock's legs: leg k holds the moments (at[k-1], at[k]] and reads
    // them moved on by the corrections before it.
    struct Leg {
        int64_t from, to, offset;
    };
    std::vector<Leg> legs;
    int64_t offset = 0, from = std::numeric_limits<int64_t>::min() / 4;
    for (const Correction& c : sorted) {
        // Two corrections at the same moment make a leg with equal ends, which no recording fits.
        legs.push_back({from, c.atMs, offset});
        offset += c.byMs;
        from = c.atMs;
    }
    legs.push_back({from, std::numeric_limits<int64_t>::max() / 4, offset});

    for (size_t tile = 0; tile < written.Tiles(); ++tile) {
        const auto& pictures = written.Tile(tile);
        if (pictures.empty())
            continue;
        const int64_t a = pictures.front().trueMs, b = pictures.back().trueMs;
        // A correction inside the recording breaks its stamps at that point, so it cannot be moved
        // as one piece.
        if (written.CorrectedBetween(a, b))
            continue;
        // What the rest of the set spans in true time.
        int64_t othersFrom = std::numeric_limits<int64_t>::max(),
                othersTo = std::numeric_limits<int64_t>::min();
        for (size_t other = 0; other < written.Tiles(); ++other)
            if (other != tile && !written.Tile(other).empty()) {
                othersFrom = std::min(othersFrom, written.Tile(other).front().trueMs);
                othersTo = std::max(othersTo, written.Tile(other).back().trueMs);
            }
        const int64_t stamp = written.ClockMs(a) - int64_t(set.originSecond) * 1000;
        for (const Leg& leg : legs) {
            const int64_t moved = stamp - leg.offset;  // a, had it been taken in this leg
            // Skips the place where it was really taken, and legs that do not hold the whole
            // recording. A leg's start is outside it and its end inside.
            if (moved == a || moved <= leg.from || moved + (b - a) > leg.to)
                continue;
            // Only a place that meets the time span of the other tiles counts. With no other
            // pictures the bounds keep their starting extremes and every place is skipped here.
            if (moved + (b - a) < othersFrom || moved > othersTo)
                continue;
            return "tile " + std::to_string(tile) + " recorded " + Seconds(a) + " to " +
                   Seconds(b) + "; the same stamps fit " + Seconds(moved) + " to " +
                   Seconds(moved + (b - a));
        }
    }
    return "";
}

}  // namespace truetime

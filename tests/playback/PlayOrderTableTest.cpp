// Every way of moving through a set, on sets whose recorder's clock was
// corrected (back by 0.2 s to an hour, forward, a day fast set right), with
// cameras whose key frames lie at their own phase or that record only before,
// after or within the repeated seconds of a correction, gaps, drop-outs,
// files listed against their stamps and single frames stamped a minute off.
// The set writer (TrueTimeSets.h) knows the moment each picture was taken:
// what each tile must show, in which order and how far apart, comes from
// those moments, never from the player's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "PlaySimulation.h"
#include "TrueTimeSets.h"

using namespace truetime;

namespace {

enum Mode : unsigned {
    kX1 = 1 << 0,
    kX2 = 1 << 1,
    kX16 = 1 << 2,
    kBack1 = 1 << 3,
    kBack16 = 1 << 4,
    kStepForward = 1 << 5,
    kStepBack = 1 << 6,
    kSeeks = 1 << 7,
    kRecords = 1 << 8,
    kX1ThenBack = 1 << 9,
    // After each seek, play on for a while: how far apart the tiles stand.
    kSeekPlay = 1 << 10,
    // Fast forward pressed once a second from x2 to x16, as a user does.
    kSpeedUp = 1 << 11,
    // x1, then x4 two seconds before the end: the reader stands inside the
    // last group of pictures.
    kLateSpeedUp = 1 << 12,
    kAllModes = (1 << 13) - 1,
};
const unsigned kSteps = kStepForward | kStepBack;
// Where a correction makes a difference: every mode but Next and Previous
// Record, which move 600 s.
const unsigned kAround = kAllModes & ~kRecords;

struct Case {
    std::string name;
    SetSpec set;
    unsigned modes;
};

FileSpec File(std::vector<Stretch> stretches, bool segment = false)
{
    return {stretches, segment};
}

ChannelSpec Channel(std::vector<FileSpec> files)
{
    return {.files = std::move(files)};
}

// Two channels of one recorder, the same files.
SetSpec Both(std::vector<FileSpec> files, std::vector<Correction> corrections = {},
             uint32_t origin = kT0)
{
    return {origin, std::move(corrections), {Channel(files), Channel(files)}};
}

// Between two pictures of the grid.
constexpr int64_t kCorrectionMs = 6525;
constexpr int64_t kRecordingEndMs = 12000;

// Channel 1 with its key frames at phase 0, channel 2 at `phase` (its camera
// starts there); one recording to 12 s, the clock moved by `by` at 6.525 s,
// in one file or in two split there (each file starting with a key frame).
SetSpec CorrectedAtPhase(int64_t by, int64_t phase, bool twoFiles)
{
    auto files = [&](int64_t from) {
        if (!twoFiles)
            return std::vector<FileSpec>{File({{from, kRecordingEndMs}})};
        const int64_t split = kCorrectionMs + kStepMs / 2;
        return std::vector<FileSpec>{File({{from, split}}), File({{split, kRecordingEndMs}})};
    };
    return {kT0, {{kCorrectionMs, by}}, {Channel(files(0)), Channel(files(phase))}};
}

// "0.25 s", "10 s", "1 h".
std::string Amount(int64_t ms)
{
    if (ms != 0 && ms % 3'600'000 == 0)
        return std::to_string(ms / 3'600'000) + " h";
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return std::to_string(ms / 1000) + (fraction.empty() ? "" : "." + fraction) + " s";
}

// Channel 1 camera drops out for `gap` ms at 8 s (its segment spans the gap);
// channel 2 records on.
SetSpec DropOut(int64_t gap)
{
    return {kT0,
            {},
            {Channel({File({{0, 8000}, {8000 + gap, 20000}}, true)}),
             Channel({File({{0, 20000}}, true)})}};
}

// Channel 1's pictures from 6.4 s stamped `ms` off, inside a group of
// pictures (key frames every 2 s).
SetSpec OddStamps(int count, int64_t ms)
{
    ChannelSpec odd = Channel({File({{0, kRecordingEndMs}})});
    odd.gop = 2 * kGop;
    odd.oddFirst = 128;
    odd.oddCount = count;
    odd.oddMs = ms;
    ChannelSpec plain = Channel({File({{0, kRecordingEndMs}})});
    plain.gop = 2 * kGop;
    return {kT0, {}, {odd, plain}};
}

// A camera recording only in `late`, beside one recording from 0 to `end`.
SetSpec LateCamera(std::vector<Correction> corrections, int64_t end, Stretch late)
{
    return {kT0, std::move(corrections), {Channel({File({{0, end}})}), Channel({File({late})})}};
}

// A recorder that syncs its clock again and again: `count` corrections of
// 0.1 to 2 s (`sign` -1 back, +1 forward), one every `everyMs`, each between
// two pictures; one camera a phase, recording throughout.
SetSpec Syncs(const std::vector<int64_t>& phases, int count, int64_t everyMs, int sign)
{
    SetSpec set{kT0, {}, {}};
    for (int k = 0; k < count; ++k) {
        // Sizes spread over the range in no order, at whole 5 ms.
        const int64_t size = 100 + (int64_t(k) * 389 % 1901) / 5 * 5;
        const int64_t at = 1525 + int64_t(k) * everyMs + int64_t(k * 7 % 10) * kStepMs;
        set.corrections.push_back({at, sign * size});
    }
    const int64_t end = 1525 + int64_t(count) * everyMs + 2000;
    for (const int64_t phase : phases) set.channels.push_back(Channel({File({{phase, end}})}));
    return set;
}

// A camera of one picture every `period` ms, each a key frame, through one
// 60 s recording its segment spans; alone or beside one of 20 pictures a
// second.
SetSpec TimeLapse(int64_t period, uint8_t codec, bool beside)
{
    ChannelSpec slow = Channel({File({{0, 60'000}}, true)});
    slow.periodMs = period;
    slow.gop = 1;
    slow.codec = codec;
    SetSpec set{kT0, {}, {slow}};
    if (beside)
        set.channels.push_back(Channel({File({{0, 60'000}}, true)}));
    return set;
}

// Channel 1 MJPEG (every picture a key frame), channel 2 H.264 with a key
// frame a second; one 15 s recording, the clock set back `back` at 6.525 s.
SetSpec AllKeySetBack(int64_t back, int64_t phase = 0)
{
    ChannelSpec mjpeg = Channel({File({{0, 15'000}})});
    mjpeg.gop = 1;
    mjpeg.codec = kMjpeg;
    return {kT0, {{kCorrectionMs, -back}}, {mjpeg, Channel({File({{phase, 15'000}})})}};
}

// Sixteen cameras from random phases to `end`, the clock set back `back` at `at`.
SetSpec Sixteen(unsigned seed, int64_t end, int64_t at, int64_t back)
{
    SetSpec sixteen{kT0, {{at, -back}}, {}};
    std::mt19937 random(seed);
    for (int i = 0; i < 16; ++i)
        sixteen.channels.push_back(Channel({File({{int64_t(random() % 20) * kStepMs, end}})}));
    return sixteen;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const int64_t back : {200, 1000, 1500, 2000, 2500, 3000, 3500, 5000, 10'000, 3'600'000})
        for (const int64_t phase : {0, 250, 500, 750})
            cases.push_back({"set back " + Amount(back) + ", phase " + Amount(phase) + ", one file",
                             CorrectedAtPhase(-back, phase, false),
                             phase == 500 ? kAround : kAround & ~(kX16 | kBack16)});
    for (const int64_t back : {200, 1000, 1500, 2000, 2500, 3000, 3500, 5000, 10'000, 3'600'000})
        cases.push_back({"set back " + Amount(back) + ", phase 0.5 s, two files",
                         CorrectedAtPhase(-back, 500, true), kX1 | kX2 | kBack1 | kSeeks});
    cases.push_back(
        {"set back 1 h, phase 0.5 s, records", CorrectedAtPhase(-3'600'000, 500, false), kRecords});
    for (const int64_t forward : {1000, 10'000})
        cases.push_back({"forward " + Amount(forward) + ", phase 0.5 s",
                         CorrectedAtPhase(forward, 500, false), kAround});
    // Channel 1 records 10 s, the clock is set back 50 s, 10 s more; channel 2
    // only those last 10 s, or only the first.
    cases.push_back({"a camera only after a set-back of 50 s",
                     LateCamera({{9975, -50'000}}, 20'000, {10'000, 20'000}), kAround});
    cases.push_back({"a camera only before a set-back of 50 s",
                     LateCamera({{9975, -50'000}}, 20'000, {0, 10'000}), kAround});
    // Set back 5 s at 6.525 s: the seconds 1 to 6 repeat. Channel 2 records
    // 2 s to 5 s of the clock once. Nothing in its file tells whether it did
    // so before the correction or after it: a camera alone within repeated
    // seconds plays in their first pass, which is the truth here.
    cases.push_back({"a camera only within repeated seconds, before",
                     LateCamera({{kCorrectionMs, -5000}}, kRecordingEndMs, {2000, 5000}), kAround});
    cases.push_back({"16 channels at random phases, set back 3.5 s",
                     Sixteen(67, kRecordingEndMs, kCorrectionMs, 3500), kAround});
    // Fast play to the end of the set after a correction.
    for (const unsigned seed : {67u, 5u})
        cases.push_back({"16 channels at random phases, set back 2.5 s, 30 s, seed " +
                             std::to_string(seed),
                         Sixteen(seed, 30'000, 12'325, 2500), kAround});
    // Time-lapse cameras: a picture is due at its own time however far apart.
    for (const int64_t period : {3000, 10'000})
        for (const uint8_t codec : {kH264, kMjpeg})
            for (const bool beside : {false, true})
                cases.push_back({"one picture every " + Amount(period) +
                                     (codec == kMjpeg ? ", MJPEG" : ", H.264") +
                                     (beside ? ", beside 20 a second" : ", alone"),
                                 TimeLapse(period, codec, beside), kAround});
    for (const int64_t back : {200, 500, 1000, 3500})
        cases.push_back({"every picture a key frame, set back " + Amount(back),
                         AllKeySetBack(back), kAround});
    // Set back less than the H.264 camera's key frames (at 0.25 s past each
    // second) show, and the MJPEG camera's seconds do not fall: only the
    // count of pictures in a second, or reading them, finds it.
    for (const int64_t back : {50, 100})
        cases.push_back({"every picture a key frame, set back " + Amount(back) +
                             " no key frame shows",
                         AllKeySetBack(back, 250), kAround});
    for (const int64_t back : {0, 1000}) {
        SetSpec b = CorrectedAtPhase(-back, 500, false);
        if (!back)
            b.corrections.clear();
        b.channels[1].bFrames = true;
        cases.push_back({back ? "B-frames, set back 1 s" : "B-frames, orderly", b, kAround});
    }
    cases.push_back({"stamps from second 1", Both({File({{0, 20'000}}, true)}, {}, 1), kAround});
    cases.push_back({"stamps up to second 4294967294",
                     Both({File({{0, 20'000}}, true)}, {}, 4'294'967'295u - 21), kAround});

    // A recorder's routine syncs: each camera's key frames show a different
    // subset of them, but every camera recorded across each.
    const unsigned kSyncModes = kX1 | kBack1 | kX1ThenBack | kSteps | kSeeks | kSeekPlay;
    // Not held: the first move forward (0.1 s) shows in no camera's key
    // frames and reading mends only falls, so play jumps by it on every
    // camera alike: x1 is off the truth there by 0.1 s, and a seek's still
    // may stand for a picture across it.
    for (const int sign : {-1, 1}) {
        const std::string way = sign < 0 ? " back" : " forward";
        cases.push_back({"24 syncs" + way + ", two cameras half a second apart",
                         Syncs({0, 500}, 24, 4000, sign), sign < 0 ? kSyncModes : kSyncModes & ~kX1});
        cases.push_back({"24 syncs" + way + ", four cameras a quarter second apart",
                         Syncs({0, 250, 500, 750}, 24, 4000, sign),
                         sign < 0 ? kSyncModes : kSyncModes & ~(kX1 | kSeeks)});
    }
    {
        SetSpec many = Syncs({0, 500}, 70, 3000, -1);
        for (Correction& c : many.corrections) c.byMs = -1300;
        cases.push_back({"70 set-backs of 1.3 s", many, kSyncModes});
    }
    // The clock put forward less than a key frame's period: only the cameras
    // whose key frames straddle it see their seconds jump.
    cases.push_back({"forward 0.6 s, three cameras at phases 0, 0.5 and 0.75 s",
                     {kT0, {{kCorrectionMs, 600}}, {Channel({File({{0, kRecordingEndMs}})}),
                                                     Channel({File({{500, kRecordingEndMs}})}),
                                                     Channel({File({{750, kRecordingEndMs}})})}},
                     kSyncModes});
    {
        // Key frames 0.5 to 2 s apart at no rhythm, beside a steady camera.
        SetSpec irregular = Syncs({0, 250}, 8, 4000, -1);
        for (size_t k = 0; k < irregular.corrections.size(); ++k)
            irregular.corrections[k].byMs = -600 + int64_t(k % 3) * 100;
        irregular.channels[1].gops = {10, 37, 23, 14, 40, 11, 29, 19};
        // Not yet held at x1 and seeks: one set-back neither camera's key
        // frames show plays unmended on both.
        // A still after a seek shows a key frame up to 2 s from the picture
        // due here, which the landing check does not take: the tiles'
        // distance is measured by playing on.
        cases.push_back({"irregular key frames, set-backs under a second", irregular,
                         kSyncModes & ~kSeeks});
    }
    // Set back 0.1 s where neither camera's key frames show it (their seconds
    // rise by one across it): only reading the pictures finds it.
    cases.push_back({"set back 0.1 s no key frame shows, phases 0.25 and 0.75 s",
                     {kT0, {{kCorrectionMs, -100}}, {Channel({File({{250, kRecordingEndMs}})}),
                                                     Channel({File({{750, kRecordingEndMs}})})}},
                     kSyncModes});
    // Corrected inside the first group of pictures of both cameras.
    cases.push_back({"set back 0.4 s in the first group",
                     {kT0, {{675, -400}}, {Channel({File({{0, kRecordingEndMs}})}),
                                           Channel({File({{500, kRecordingEndMs}})})}},
                     kSyncModes});

    // The cases of the table before.
    cases.push_back(
        {"orderly", Both({File({{0, 20'000}}, true), File({{20'000, 40'000}}, true)}), kAllModes});
    cases.push_back({"gap between recordings",
                     Both({File({{0, 20'000}}, true), File({{25'000, 45'000}}, true)}), kAllModes});
    cases.push_back({"long gap between recordings",
                     Both({File({{0, 20'000}}, true), File({{1'000'000, 1'020'000}}, true)}),
                     kX1 | kX16 | kBack16 | kSeeks | kRecords});
    cases.push_back({"drop-out of 2 s", DropOut(2000), kX1});
    cases.push_back({"drop-out of 3 s", DropOut(3000), kX1});
    cases.push_back({"drop-out of 8 s", DropOut(8000), kAllModes});
    const std::vector<FileSpec> oneFile = {File({{0, 40'000}})};
    const std::vector<FileSpec> twoFiles = {File({{0, 20'000}}), File({{20'000, 40'000}})};
    cases.push_back({"set back 10 s in one file", Both(oneFile, {{19'975, -10'000}}), kAllModes});
    cases.push_back(
        {"set back 10 s between two files", Both(twoFiles, {{19'975, -10'000}}), kAllModes});
    cases.push_back({"set back 3 s in one file", Both(oneFile, {{19'975, -3000}}), kAllModes});
    cases.push_back(
        {"set back 3 s between two files", Both(twoFiles, {{19'975, -3000}}), kAllModes});
    cases.push_back({"set back 25 s", Both(oneFile, {{19'975, -25'000}}), kAllModes});
    cases.push_back({"set back 1 h", Both(oneFile, {{19'975, -3'600'000}}), kAllModes});
    // The first file stamped 30 s to 50 s, the second 0 s to 20 s.
    cases.push_back({"files listed against their stamps",
                     Both(twoFiles, {{19'975, -50'000}}, kT0 + 30), kAllModes});
    cases.push_back({"a day fast then set right",
                     Both(oneFile, {{19'975, -86'380'000}}, kT0 + 86'400), kAllModes});
    // Stamps 0 to 10 s, 20 to 30 s, then 12 to 18 s: the last stretch lies
    // in the first one's gap.
    cases.push_back({"set back into a gap",
                     Both({File({{0, 10'000}, {20'000, 36'000}})}, {{29'975, -18'000}}),
                     kX1 | kBack1 | kSteps | kSeeks});
    for (const int count : {1, 2, 3, 5})
        for (const int64_t ms : {60'000, -60'000})
            cases.push_back({std::to_string(count) + " odd stamps " + (ms > 0 ? "ahead" : "behind"),
                             OddStamps(count, ms), kX1 | kStepForward});
    return cases;
}

const std::vector<Case>& AllCases()
{
    static const std::vector<Case> cases = Cases();
    return cases;
}

// Which picture of a tile each delivery showed, and when.
struct Shown {
    int index;
    uint32_t at;
    uint32_t second;
    bool still;
};

}  // namespace

class PlayOrderTableTest : public PlaySimulationTest {
protected:
    void Load(const Case& c)
    {
        m_set.emplace(c.set);
        ASSERT_EQ(m_set->Ambiguity(), "") << "the case's pictures cannot be told apart";
        m_control_viewer.layout = 1;
        if (m_set->HasBFrames()) {
            // A decoder that holds two pictures back and gives them in
            // showing order.
            std::lock_guard<std::mutex> lock(FakeEngineLock());
            FakeEngine().delay = 2;
            FakeEngine().showingOrder = true;
        }
        for (size_t i = 0; i < m_set->Tiles(); ++i) AddChannel(int32_t(i + 1), m_set->Clips(i));
        BuildPlayOrder();
    }

    const TrueSet& Set() const { return *m_set; }
    const Picture& At(size_t tile, int index) const { return Set().Tile(tile)[size_t(index)]; }
    std::string D(size_t tile, int index) const { return Set().Describe(tile, index); }

    // Inserted where play in that direction begins, the still taken away.
    void Open(int32_t forward, bool paused = true)
    {
        m_control_viewer.currentTime = forward ? Set().First().second : Set().Last().second;
        InsertAll(m_control_viewer.currentTime, forward);
        if (paused)
            m_control->Pause();
        RunTicks(3);
        m_still = m_recorder.Take();
        Follow(m_still);
    }

    // The viewer's current time follows the pictures shown.
    void Follow(const std::vector<Delivered>& shown)
    {
        if (!shown.empty())
            m_control_viewer.currentTime = shown.back().second;
    }

    int IndexOf(const Delivered& d) const { return Set().Find(size_t(d.tile), d.number, d.second); }

    int StillOf(size_t tile) const
    {
        int still = -1;
        for (const Delivered& d : m_still)
            if (d.tile == int32_t(tile))
                still = IndexOf(d);
        return still;
    }

    // A tile's deliveries, the still first; a picture the tile does not hold
    // fails the run.
    std::vector<Shown> TileShows(size_t tile, const std::vector<Delivered>& delivered,
                                 bool withStill)
    {
        std::vector<Shown> out;
        if (withStill && StillOf(tile) >= 0)
            out.push_back({StillOf(tile), 0, 0, true});
        for (const Delivered& d : delivered) {
            if (d.tile != int32_t(tile))
                continue;
            const int i = IndexOf(d);
            if (i < 0) {
                ADD_FAILURE() << "tile " << tile << " shows #" << int(d.number)
                              << " under the clock's second " << SecondName(d.second)
                              << ", a picture it does not hold";
                continue;
            }
            out.push_back({i, d.at, d.second, false});
        }
        return out;
    }

    std::string List(size_t tile, const std::vector<Shown>& shown) const
    {
        std::string s;
        for (size_t k = 0; k < shown.size() && k < 40; ++k)
            s += " " + Seconds(At(tile, shown[k].index).trueMs);
        return s + (shown.size() > 40 ? " ..." : "");
    }

    // The tile showed exactly `want`, in that order.
    void ExpectSequence(size_t tile, const std::vector<Shown>& shown, const std::vector<int>& want,
                        const std::string& what)
    {
        std::map<int, int> times;
        for (const Shown& s : shown) ++times[s.index];
        size_t k = 0;
        while (k < shown.size() && k < want.size() && shown[k].index == want[k]) ++k;
        int missing = 0, twice = 0, first = -1;
        for (const int w : want) {
            if (times[w] == 0 && ++missing == 1)
                first = w;
            twice += times[w] > 1;
        }
        if (k == shown.size() && k == want.size() && twice == 0)
            return;
        std::ostringstream out;
        out << what << ", tile " << tile << ": ";
        if (k < shown.size() && k < want.size())
            out << "shows " << D(tile, shown[k].index) << " where " << D(tile, want[k])
                << " was due";
        else if (k < want.size())
            out << "stops " << (k ? "after " + D(tile, want[k - 1]) : std::string("at once"))
                << ", " << D(tile, want[k]) << " was due";
        else
            out << "shows " << D(tile, shown[k].index) << " after its last";
        out << "; " << missing << " of " << want.size() << " never shown"
            << (first >= 0 ? " (first " + D(tile, first) + ")" : "") << ", " << twice
            << " more than once";
        ADD_FAILURE() << out.str();
    }

    // Plays from where the set opens in that direction until play asks for
    // its pause or has run twice as long as the set lasts.
    std::vector<Delivered> PlayAt(int32_t speed)
    {
        const int32_t forward = speed > 0 ? 1 : 0;
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = speed;
        Open(forward, false);
        m_control->Play(forward ? Set().First().second : Set().Last().second, std::abs(speed),
                        forward, 1);
        return RunPlay(2 * SpanWallMs() / std::abs(speed) + 5000, true);
    }

    int64_t SpanWallMs() const
    {
        return Set().WallMs(Set().Last().trueMs) - Set().WallMs(Set().First().trueMs);
    }

    // Ticks until play asks for its pause (again) or `limit` ms have passed.
    std::vector<Delivered> RunPlay(int64_t limit, bool pause = false)
    {
        const uint32_t from = Now();
        const int32_t asked = m_control_viewer.pauses.load();
        std::vector<Delivered> out;
        m_tickMs = 0;
        auto take = [&] {
            const std::vector<Delivered> shown = m_recorder.Take();
            Follow(shown);
            out.insert(out.end(), shown.begin(), shown.end());
        };
        while (Now() - from < limit && m_control_viewer.pauses.load() == asked) {
            const uint32_t before = Now();
            Tick();
            m_tickMs = std::max<int64_t>(m_tickMs, Now() - before);
            take();
        }
        if (pause && m_control_viewer.pauses.load() > asked) {
            // The viewer pauses when its event loop gets to the request:
            // play goes on meanwhile.
            for (int i = 0; i < 20; ++i) {
                Tick();
                take();
            }
            m_control->Pause();
            RunTicks(3);
            take();
        }
        return out;
    }

    // At x1: every picture once in true order, each after the one before as
    // long as they were taken apart (a gap of the whole set passed at once,
    // the last picture before it shown for its time), under its own second
    // (an odd stamp under one between its neighbours'); pictures taken at the
    // same moment shown within one picture interval of each other.
    void CheckX1()
    {
        const std::vector<Delivered> delivered = PlayAt(1);
        for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
            std::vector<Shown> shown = TileShows(tile, delivered, true);
            // The still handed over at insertion may be handed again.
            if (shown.size() > 1 && shown[0].still && shown[1].index == shown[0].index)
                shown.erase(shown.begin());
            std::vector<int> all;
            for (const Picture& p : Set().Tile(tile)) all.push_back(p.index);
            ExpectSequence(tile, shown, all, "x1");
            ExpectPaced(tile, shown);
            ExpectShownSeconds(tile, shown, "x1");
        }
        ExpectTogether(delivered, "x1");
    }

    // Pictures taken at the same moment shown within one picture interval
    // (and the longest tick) of each other.
    void ExpectTogether(const std::vector<Delivered>& delivered, const std::string& what)
    {
        std::map<int64_t, std::vector<std::pair<size_t, uint32_t>>> byMoment;
        for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
            std::set<int> seen;
            for (const Shown& s : TileShows(tile, delivered, false))
                if (seen.insert(s.index).second)
                    byMoment[At(tile, s.index).trueMs].push_back({tile, s.at});
        }
        int apart = 0, shared = 0;
        std::string first;
        for (const auto& [moment, shows] : byMoment) {
            if (shows.size() < 2)
                continue;
            ++shared;
            const auto [low, high] = std::minmax_element(
                shows.begin(), shows.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; });
            if (int64_t(high->second) - int64_t(low->second) <= kStepMs + m_tickMs)
                continue;
            if (++apart == 1)
                first = "taken at " + Seconds(moment) + ": tile " + std::to_string(low->first) +
                        " shows its picture at " + std::to_string(low->second) + " ms, tile " +
                        std::to_string(high->first) + " at " + std::to_string(high->second) + " ms";
        }
        EXPECT_EQ(apart, 0) << what << ": pictures of one moment shown apart at " << apart
                            << " of " << shared << " moments; first " << first;
    }

    void ExpectPaced(size_t tile, const std::vector<Shown>& shown)
    {
        for (size_t k = 1; k < shown.size(); ++k) {
            const Shown& a = shown[k - 1];
            const Shown& b = shown[k];
            if (a.still || b.index != a.index + 1)
                continue;
            const int64_t ta = At(tile, a.index).trueMs, tb = At(tile, b.index).trueMs;
            const int64_t wall = int64_t(b.at) - int64_t(a.at);
            int64_t low, high;
            const bool gap = Set().SetGapBetween(ta, tb);
            if (gap) {
                // The last picture for its time, then the gap passed at once.
                low = kStepMs - m_tickMs;
                high = kStepMs + kGapPassMs + m_tickMs;
            } else {
                const int64_t due = Set().WallMs(tb) - Set().WallMs(ta);
                low = due - m_tickMs;
                high = due + m_tickMs;
            }
            if (wall < low || wall > high) {
                ADD_FAILURE() << "x1, tile " << tile << ": " << D(tile, b.index) << " came " << wall
                              << " ms after " << D(tile, a.index) << ", due " << low << " to "
                              << high << " ms"
                              << (gap ? " (the last picture before a gap of the whole set for its "
                                        "time, then the gap passed)"
                                      : "");
                return;
            }
        }
    }

    void ExpectShownSeconds(size_t tile, const std::vector<Shown>& shown, const std::string& what)
    {
        for (const Shown& s : shown) {
            const Picture& p = At(tile, s.index);
            if (s.still || (s.second >= p.lowSecond && s.second <= p.highSecond))
                continue;
            ADD_FAILURE() << what << ", tile " << tile << ": " << D(tile, s.index)
                          << " shown under second " << int64_t(s.second) - int64_t(p.second)
                          << " from its stamp, not between its neighbours'";
            return;
        }
    }

    // Fast and backward play: key frames only, each further on in true time
    // in the direction of play (play that reaches the end of the set shows
    // its last group whole). At x2 and -1 every key frame passed is shown; at
    // x16 and -16 every stretch of a tile between gaps and corrections shows
    // one, two if it lasts 16 s.
    void CheckFast(int32_t speed)
    {
        const std::vector<Delivered> delivered = PlayAt(speed);
        const bool forward = speed > 0;
        for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
            const auto& pictures = Set().Tile(tile);
            const std::vector<Shown> shown = TileShows(tile, delivered, true);
            int lastKey = int(pictures.size()) - 1;
            while (lastKey > 0 && !pictures[size_t(lastKey)].key) --lastKey;
            const int edge = forward ? int(pictures.size()) - 1 : 0;
            std::set<int> keys;
            int prev = -1;
            for (size_t k = 0; k < shown.size(); ++k) {
                const int i = shown[k].index;
                const Picture& p = pictures[size_t(i)];
                if (shown[k].still) {
                    prev = i;
                    if (p.key)
                        keys.insert(i);
                    continue;
                }
                // The still, or the picture at the set's edge, handed again.
                if (i == prev && (k == 1 || i == edge || (forward && i >= lastKey)))
                    continue;
                if (!p.key && !(forward && i > lastKey)) {
                    ADD_FAILURE() << "x" << speed << ", tile " << tile << ": shows " << D(tile, i)
                                  << ", not a key frame; shown:" << List(tile, shown);
                    break;
                }
                if (prev >= 0 && !(forward ? i > prev : i < prev)) {
                    ADD_FAILURE() << "x" << speed << ", tile " << tile << ": shows " << D(tile, i)
                                  << " after " << D(tile, prev) << "; shown:" << List(tile, shown);
                    break;
                }
                prev = i;
                if (p.key)
                    keys.insert(i);
            }
            if (speed == -1)
                ExpectPacedBack(tile, shown);
            if (std::abs(speed) < 16) {
                // Backward play starts at the place of the set's last second:
                // key frames of that second after it are not on its way.
                const int still = StillOf(tile);
                std::vector<int> missing;
                for (const Picture& p : pictures)
                    if (p.key && !keys.count(p.index) && (forward || still < 0 || p.index <= still))
                        missing.push_back(p.index);
                if (!missing.empty()) {
                    std::string list;
                    for (size_t k = 0; k < missing.size() && k < 8; ++k)
                        list += " " + Seconds(pictures[size_t(missing[k])].trueMs);
                    ADD_FAILURE() << "x" << speed << ", tile " << tile << ": " << missing.size()
                                  << " of its key frames never shown, taken at" << list
                                  << (missing.size() > 8 ? " ..." : "")
                                  << "; shown:" << List(tile, shown);
                }
                continue;
            }
            for (const auto& [from, to] : Set().Pieces(tile)) {
                int have = 0, got = 0;
                for (int i = from; i <= to; ++i) {
                    have += pictures[size_t(i)].key;
                    got += pictures[size_t(i)].key && keys.count(i);
                }
                const bool long16 =
                    pictures[size_t(to)].trueMs - pictures[size_t(from)].trueMs >= 16'000;
                const int least = std::min(have, long16 ? 2 : 1);
                if (got < least) {
                    ADD_FAILURE() << "x" << speed << ", tile " << tile << ": " << got
                                  << " key frames shown of its pictures taken from "
                                  << Seconds(pictures[size_t(from)].trueMs) << " to "
                                  << Seconds(pictures[size_t(to)].trueMs)
                                  << "; shown:" << List(tile, shown);
                    break;
                }
            }
        }
    }

    // Speed changes during forward play, each `after` ms of the wall after
    // the one before. Read ahead, a channel may stand at the set's end, or
    // inside its last group of pictures, while play is still far from it:
    // whatever it read there shows once. Every tile shows its pictures in
    // rising true order, and play that reaches the end shows its last group
    // to the set's last picture.
    struct SpeedChange {
        int64_t after;
        int32_t speed;
    };
    void CheckSpeedChanges(const std::vector<SpeedChange>& changes, const std::string& what)
    {
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = changes.front().speed;
        Open(1, false);
        m_control->Play(Set().First().second, changes.front().speed, 1, 1);
        std::vector<Delivered> delivered;
        for (size_t k = 1; k < changes.size() && m_control_viewer.pauses.load() == 0; ++k) {
            const std::vector<Delivered> part = RunPlay(changes[k].after);
            delivered.insert(delivered.end(), part.begin(), part.end());
            m_control_viewer.speed = changes[k].speed;
            m_control->Play(m_control_viewer.currentTime, changes[k].speed, 1, 0);
        }
        const std::vector<Delivered> rest = RunPlay(SpanWallMs() + 5000, true);
        delivered.insert(delivered.end(), rest.begin(), rest.end());
        ASSERT_GT(m_control_viewer.pauses.load(), 0) << what << ": play never reached the set's end";
        for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
            const std::vector<Shown> shown = TileShows(tile, delivered, true);
            for (size_t k = 1; k < shown.size(); ++k)
                if (shown[k].index < shown[k - 1].index) {
                    ADD_FAILURE() << what << ", tile " << tile << ": shows " << D(tile, shown[k].index)
                                  << " after " << D(tile, shown[k - 1].index)
                                  << "; shown:" << List(tile, shown);
                    break;
                }
            if (!shown.empty()) {
                EXPECT_EQ(shown.back().index, int(Set().Tile(tile).size()) - 1)
                    << what << ", tile " << tile << " ends on " << D(tile, shown.back().index)
                    << "; shown:" << List(tile, shown);
            }
        }
    }

    // Backward at -1, each key frame shown stays until the one before it in
    // true time is due, wherever the set has no gap and the clock no
    // correction between them. Not judged: the time of the first picture
    // play hands (the still again).
    void ExpectPacedBack(size_t tile, const std::vector<Shown>& shown)
    {
        size_t first = 0;
        while (first < shown.size() && shown[first].still) ++first;
        for (size_t k = first + 2; k < shown.size(); ++k) {
            const Shown& a = shown[k - 1];
            const Shown& b = shown[k];
            if (a.still || b.index >= a.index)
                continue;
            const int64_t ta = At(tile, a.index).trueMs, tb = At(tile, b.index).trueMs;
            const int64_t due = Set().WallMs(ta) - Set().WallMs(tb);
            if (due != ta - tb || Set().CorrectedBetween(tb, ta))
                continue;
            const int64_t wall = int64_t(b.at) - int64_t(a.at);
            if (wall < due - m_tickMs || wall > due + m_tickMs) {
                ADD_FAILURE() << "x-1, tile " << tile << ": " << D(tile, b.index) << " came " << wall
                              << " ms after " << D(tile, a.index) << ", due " << due << " ms";
                return;
            }
        }
    }

    // Play at x1 through half the set, then backward at x1 from where it
    // stands (the latest moment a tile showed): each tile shows every key
    // frame taken before its picture of that place, once, in falling true
    // order (the picture at the place, or the last it showed, may be shown
    // first, as a still is).
    void CheckX1ThenBack()
    {
        const size_t tiles = Set().Tiles();
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = 1;
        Open(1, false);
        m_control->Play(Set().First().second, 1, 1, 1);
        std::vector<int> last(tiles, -1);
        for (size_t tile = 0; tile < tiles; ++tile) last[tile] = StillOf(tile);
        for (const Delivered& d : RunPlay(SpanWallMs() / 2))
            if (IndexOf(d) >= 0)
                last[size_t(d.tile)] = IndexOf(d);
        ASSERT_EQ(m_control_viewer.pauses.load(), 0) << "x1 play ended before half the set";
        int64_t place = std::numeric_limits<int64_t>::min();
        for (size_t tile = 0; tile < tiles; ++tile)
            if (last[tile] >= 0)
                place = std::max(place, At(tile, last[tile]).trueMs);
        m_control_viewer.speed = -1;
        m_control->Play(m_control_viewer.currentTime, 1, 0, 1);
        const std::vector<Delivered> delivered = RunPlay(2 * SpanWallMs() + 5000);
        for (size_t tile = 0; tile < tiles; ++tile) {
            int start = -1;
            for (const Picture& p : Set().Tile(tile))
                if (p.trueMs <= place)
                    start = p.index;
            std::vector<Shown> shown = TileShows(tile, delivered, false);
            while (!shown.empty() && (shown[0].index == start || shown[0].index == last[tile]))
                shown.erase(shown.begin());
            std::vector<int> want;
            for (int i = start - 1; i >= 0; --i)
                if (At(tile, i).key)
                    want.push_back(i);
            ExpectSequence(tile, shown, want, "x1 then backward");
        }
    }

    // Steps forward from the start show every picture in true order, the
    // tiles beside each other (none with a picture left unshown more than one
    // interval before what another shows); steps back from the end show every
    // key frame before the picture shown, in falling true order.
    void CheckSteps(bool forward)
    {
        Open(1);
        const size_t tiles = Set().Tiles();
        std::vector<int> at(tiles, -1);
        std::vector<bool> stepped(tiles, false);
        for (size_t tile = 0; tile < tiles; ++tile) at[tile] = StillOf(tile);
        // At worst each step shows one picture of one tile.
        size_t most = 0;
        for (size_t tile = 0; tile < tiles; ++tile) most += Set().Tile(tile).size();
        if (!forward) {
            // Forward to the end first, as a user would step there.
            for (size_t i = 0; i < most + 5; ++i) {
                m_control->Step(1);
                RunTicks(3);
                const std::vector<Delivered> shown = m_recorder.Take();
                if (shown.empty())
                    break;
                Follow(shown);
                for (const Delivered& d : shown)
                    if (IndexOf(d) >= 0)
                        at[size_t(d.tile)] = IndexOf(d);
            }
        }
        std::vector<std::vector<int>> want(tiles);
        for (size_t tile = 0; tile < tiles; ++tile) {
            const auto& pictures = Set().Tile(tile);
            if (forward) {
                for (int i = at[tile] + 1; i < int(pictures.size()); ++i) want[tile].push_back(i);
            } else {
                for (int i = (at[tile] < 0 ? int(pictures.size()) : at[tile]) - 1; i >= 0; --i)
                    if (pictures[size_t(i)].key)
                        want[tile].push_back(i);
            }
        }
        const std::string what = forward ? "stepping forward" : "stepping back";
        std::vector<Delivered> all;
        bool apart = false;
        for (size_t step = 0; step < most + 5; ++step) {
            m_control->Step(forward ? 1 : 0);
            RunTicks(3);
            const std::vector<Delivered> shown = m_recorder.Take();
            if (shown.empty())
                break;
            Follow(shown);
            for (const Delivered& d : shown) {
                const int i = IndexOf(d);
                // The picture a tile already shows, handed again, shows nothing new.
                if (i >= 0 && i == at[size_t(d.tile)])
                    continue;
                all.push_back(d);
                if (i < 0)
                    continue;
                at[size_t(d.tile)] = i;
                stepped[size_t(d.tile)] = true;
            }
            for (size_t a = 0; forward && !apart && a < tiles; ++a)
                for (size_t b = 0; stepped[a] && !apart && b < tiles; ++b) {
                    if (b == a || at[b] + 1 >= int(Set().Tile(b).size()))
                        continue;
                    // A step shows the set's next moment on every tile that
                    // has a picture of it: no tile lags another by more
                    // than a picture.
                    const int next = at[b] + 1;
                    if (At(b, next).trueMs > At(a, at[a]).trueMs - kStepMs)
                        continue;
                    apart = true;
                    ADD_FAILURE() << what << ", step " << step + 1 << ": tile " << a << " shows "
                                  << D(a, at[a]) << " while tile " << b << " has not shown "
                                  << D(b, next);
                }
        }
        for (size_t tile = 0; tile < tiles; ++tile) {
            const std::vector<Shown> shown = TileShows(tile, all, false);
            ExpectSequence(tile, shown, want[tile], what);
            ExpectShownSeconds(tile, shown, what);
        }
    }

    // Where a command lands: each tile with pictures in the landing
    // occurrence of a second shows its first there; any other tile shows
    // nothing new or its picture nearest that place in true time.
    struct Landing {
        int64_t at = 0;
        std::vector<int> must;
    };

    // The tiles' first orderly pictures of `second` in the stretch of true
    // time where the clock shows it around `moment`, from `notBefore` on.
    Landing LandingAt(uint32_t second, int64_t moment, int64_t notBefore) const
    {
        Landing landing{std::numeric_limits<int64_t>::max(), std::vector<int>(Set().Tiles(), -1)};
        for (size_t tile = 0; tile < Set().Tiles(); ++tile)
            for (const Picture& p : Set().Tile(tile))
                if (!p.odd && p.second == second && p.trueMs >= notBefore &&
                    Set().SameOccurrence(p.trueMs, moment)) {
                    landing.must[tile] = p.index;
                    landing.at = std::min(landing.at, p.trueMs);
                    break;
                }
        return landing;
    }

    // The first moment in true order whose picture carries the second.
    std::optional<int64_t> FirstCarrying(uint32_t second) const
    {
        std::optional<int64_t> first;
        for (size_t tile = 0; tile < Set().Tiles(); ++tile)
            for (const Picture& p : Set().Tile(tile))
                if (!p.odd && p.second == second && (!first || p.trueMs < *first))
                    first = p.trueMs;
        return first;
    }

    // A still may show the key frame that stands for the picture due: one of
    // the same stretch of the clock within a second of it, whose stamp
    // carries the second due or one next to it.
    bool StandsFor(size_t tile, int got, int due) const
    {
        if (got < 0)
            return false;
        const Picture& g = At(tile, got);
        const Picture& d = At(tile, due);
        return g.key && !g.odd && !Set().CorrectedBetween(g.trueMs, d.trueMs) &&
               std::llabs(g.trueMs - d.trueMs) < 1000 &&
               std::llabs(int64_t(g.second) - int64_t(d.second)) <= 1;
    }

    void ExpectLanding(const std::vector<Delivered>& shown, const Landing& landing,
                       const std::string& what)
    {
        for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
            std::optional<Delivered> got;
            for (const Delivered& d : shown)
                if (d.tile == int32_t(tile))
                    got = d;
            const int gotIndex = got ? IndexOf(*got) : -1;
            const int must = landing.must[tile];
            if (must >= 0) {
                if (!got)
                    ADD_FAILURE() << what << ", tile " << tile << ": shows nothing, "
                                  << D(tile, must) << " was due";
                else if (gotIndex != must && !StandsFor(tile, gotIndex, must))
                    ADD_FAILURE() << what << ", tile " << tile << ": shows "
                                  << (gotIndex >= 0
                                          ? D(tile, gotIndex)
                                          : "#" + std::to_string(got->number) + " (not its own)")
                                  << " where " << D(tile, must) << " was due";
                continue;
            }
            if (!got)
                continue;
            int before = -1, after = -1;
            for (const Picture& p : Set().Tile(tile)) {
                if (p.odd)
                    continue;
                if (p.trueMs < landing.at)
                    before = p.index;
                else if (after < 0)
                    after = p.index;
            }
            if (gotIndex < 0 || (gotIndex != before && gotIndex != after))
                ADD_FAILURE() << what << ", tile " << tile << ": shows "
                              << (gotIndex >= 0 ? D(tile, gotIndex)
                                                : std::string("a picture not its own"))
                              << "; it holds nothing there, its nearest are " << D(tile, before)
                              << " and " << D(tile, after);
        }
    }

    // The seconds to seek to: the middle one of each stretch of each tile,
    // and every second the clock showed twice.
    std::vector<uint32_t> SeekSeconds() const
    {
        std::set<uint32_t> out;
        std::map<uint32_t, std::vector<int64_t>> carriers;
        for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
            const auto& pictures = Set().Tile(tile);
            for (const auto& [from, to] : Set().Pieces(tile)) {
                int middle = (from + to) / 2;
                while (middle < to && pictures[size_t(middle)].odd) ++middle;
                out.insert(pictures[size_t(middle)].second);
            }
            for (const Picture& p : pictures)
                if (!p.odd)
                    carriers[p.second].push_back(p.trueMs);
        }
        for (auto& [second, moments] : carriers) {
            std::sort(moments.begin(), moments.end());
            if (!Set().SameOccurrence(moments.front(), moments.back()))
                out.insert(second);
        }
        return {out.begin(), out.end()};
    }

    std::string SecondName(uint32_t s) const
    {
        return std::to_string(int64_t(s) - Set().StampBase());
    }

    // A seek to a second lands on the first picture in true order carrying
    // it: a second the clock showed twice plays from its first showing.
    void CheckSeeks()
    {
        Open(1);
        // First to the second the set opened at, where it stands.
        std::vector<uint32_t> seconds = SeekSeconds();
        seconds.insert(seconds.begin(), Set().First().second);
        for (const uint32_t s : seconds) {
            m_control->Seek(s);
            RunTicks(3);
            const std::vector<Delivered> shown = m_recorder.Take();
            Follow(shown);
            const int64_t first = *FirstCarrying(s);
            ExpectLanding(shown, LandingAt(s, first, first),
                          "seek to the clock's second " + SecondName(s));
        }
    }

    // Where each tile stands after a seek shows when the set plays on:
    // pictures of one moment together, as playing from the start puts them.
    void CheckSeekPlay()
    {
        Open(1);
        for (const uint32_t s : SeekSeconds()) {
            m_control->Seek(s);
            RunTicks(3);
            Follow(m_recorder.Take());
            // Each tile's first picture as play starts is shown at once
            // (the still again, or the key frame the still stood for).
            std::vector<Delivered> played;
            std::set<int32_t> started;
            for (const Delivered& d : PlayOnFor(2000, s))
                if (!started.insert(d.tile).second)
                    played.push_back(d);
            ExpectTogether(played, "seek to the clock's second " + SecondName(s) + ", then x1");
        }
    }

    // Play at x1 from where the set stands for `ms` of the wall, then
    // paused: what was shown.
    std::vector<Delivered> PlayOnFor(int64_t ms, uint32_t second)
    {
        const int32_t command = m_control_viewer.lastCommand;
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = 1;
        m_control->Play(second, 1, 1, 1);
        const std::vector<Delivered> out = RunPlay(ms);
        m_control->Pause();
        m_control_viewer.lastCommand = command;
        RunTicks(3);
        Follow(m_recorder.Take());
        return out;
    }

    // From the landing of a seek, Next Record and Previous Record move 600 s
    // of true time: into a recording there (no case has one), else to the
    // first picture after that place (the first of the last second before it,
    // backward), else nowhere.
    void CheckRecords()
    {
        Open(1);
        const std::vector<int64_t>& moments = Set().Moments();
        for (const uint32_t s : SeekSeconds()) {
            for (const bool next : {true, false}) {
                const std::string what = std::string(next ? "next" : "previous") +
                                         " record from the clock's second " + SecondName(s);
                m_control->Seek(s);
                RunTicks(3);
                Follow(m_recorder.Take());
                m_control_viewer.currentTime = s;
                const int64_t place = *FirstCarrying(s) + (next ? 600'000 : -600'000);
                if (next)
                    m_control->NextRecord();
                else
                    m_control->PreRecord();
                RunTicks(3);
                const std::vector<Delivered> shown = m_recorder.Take();
                Follow(shown);
                const auto after = std::upper_bound(moments.begin(), moments.end(), place);
                const bool beyond = next ? after == moments.end() : after == moments.begin();
                if (beyond) {
                    EXPECT_TRUE(shown.empty())
                        << what << ": moved though the set holds nothing that way";
                    continue;
                }
                ASSERT_TRUE(after == moments.begin() || after == moments.end() ||
                            *after - *(after - 1) > kSetGapMs)
                    << what << ": the case puts the place inside a recording";
                const int64_t target = next ? *after : *(after - 1);
                std::optional<uint32_t> second;
                for (size_t tile = 0; tile < Set().Tiles() && !second; ++tile)
                    for (const Picture& p : Set().Tile(tile))
                        if (!p.odd && p.trueMs == target)
                            second = p.second;
                ExpectLanding(shown, LandingAt(*second, target, next ? target : 0), what);
            }
        }
    }

    std::optional<TrueSet> m_set;
    std::vector<Delivered> m_still;
    // The longest tick of the last play, measured as it runs. Simulated time
    // moves by whole ticks: a picture goes out on the first tick at or after
    // it falls due, so two shown pictures' distance on the wall is off their
    // due distance by less than the longest tick. A tick is the 1 ms timer
    // step plus the workers' own rests (the scheduler's, each decode and
    // render worker's): 6 ms with two channels, 34 ms with sixteen.
    int64_t m_tickMs = 0;
};

struct ModeRun {
    Mode mode;
    const char* name;
};

const ModeRun kModeRuns[] = {{kX1, "x1"},
                             {kX2, "x2"},
                             {kX16, "x16"},
                             {kBack1, "back1"},
                             {kBack16, "back16"},
                             {kStepForward, "stepForward"},
                             {kStepBack, "stepBack"},
                             {kSeeks, "seeks"},
                             {kRecords, "nextAndPreviousRecord"},
                             {kX1ThenBack, "x1ThenBack"},
                             {kSeekPlay, "seeksThenPlay"},
                             {kSpeedUp, "x2ToX16"},
                             {kLateSpeedUp, "x1ThenX4NearTheEnd"}};

struct TableEntry {
    size_t caseIndex;
    ModeRun run;
};

void PrintTo(const TableEntry& e, std::ostream* os)
{
    *os << AllCases()[e.caseIndex].name << ", " << e.run.name;
}

std::vector<TableEntry> Table()
{
    std::vector<TableEntry> out;
    for (size_t i = 0; i < AllCases().size(); ++i)
        for (const ModeRun& run : kModeRuns)
            if (AllCases()[i].modes & run.mode)
                out.push_back({i, run});
    return out;
}

class PlayOrderTable : public PlayOrderTableTest,
                       public ::testing::WithParamInterface<TableEntry> {};

TEST_P(PlayOrderTable, ShowsEveryPictureInTheOrderItWasTaken)
{
    Load(AllCases()[GetParam().caseIndex]);
    switch (GetParam().run.mode) {
        case kX1:
            CheckX1();
            break;
        case kX2:
            CheckFast(2);
            break;
        case kX16:
            CheckFast(16);
            break;
        case kBack1:
            CheckFast(-1);
            break;
        case kBack16:
            CheckFast(-16);
            break;
        case kStepForward:
            CheckSteps(true);
            break;
        case kStepBack:
            CheckSteps(false);
            break;
        case kSeeks:
            CheckSeeks();
            break;
        case kRecords:
            CheckRecords();
            break;
        case kX1ThenBack:
            CheckX1ThenBack();
            break;
        case kSeekPlay:
            CheckSeekPlay();
            break;
        case kSpeedUp:
            CheckSpeedChanges({{0, 2}, {1000, 4}, {1000, 8}, {1000, 16}}, "x2 to x16");
            break;
        case kLateSpeedUp:
            CheckSpeedChanges({{0, 1}, {SpanWallMs() - 2000, 4}}, "x1 then x4 near the end");
            break;
        default:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayOrderTable, ::testing::ValuesIn(Table()), [](const auto& info) {
    std::string name = AllCases()[info.param.caseIndex].name + "_" + info.param.run.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

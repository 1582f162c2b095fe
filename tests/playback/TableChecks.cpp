/*
 * Drives the playback control over one set of recordings and compares what reaches the recorder
 * with what the set says was due. Load comes first, because the checks read the set it builds; Run
 * then carries out one way of playing. A check opens the set, plays, steps or seeks, and gathers
 * the deliveries, which TileShows turns into picture indexes for a tile. The expectations judge
 * those indexes and report through test failures, not return values. They lean on shared state:
 * the stills taken at opening, the longest tick of the latest play, and the viewer's current
 * second, which follows each delivery.
 */
#include "TableChecks.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace truetime {

// The bound is written out, so a new mode needs it raised as well: a fourteenth entry does not
// compile, and a removed one leaves a zeroed element at the end.
const ModeRun kModeRuns[13] = {{kX1, "x1"},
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

// Builds the set and gives each of its tiles a channel. A set whose pictures cannot be told apart
// fails the test here and returns false before any channel exists, so the caller must not go on to
// Run.
bool TableChecks::Load(const SetSpec& set)
{
    m_set.emplace(set);
    if (!m_set->Ambiguity().empty()) {
        ADD_FAILURE() << "the set's pictures cannot be told apart: " << m_set->Ambiguity();
        return false;
    }
    m_control_viewer.layout = 1;
    if (m_set->HasBFrames()) {
        // A decoder that holds two pictures back and gives them in
        // showing order.
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().delay = 2;
        FakeEngine().showingOrder = true;
    }
    // Tiles count from 0 and channels from 1: tile 0 is channel 1. The deliveries are matched by
    // tile, so the two must not be mixed.
    for (size_t i = 0; i < m_set->Tiles(); ++i) AddChannel(int32_t(i + 1), m_set->Clips(i));
    BuildPlayOrder();
    return true;
}

// Carries out the one check that belongs to the mode. CheckFast takes a signed speed, where a
// negative one plays backward.
void TableChecks::Run(Mode mode)
{
    switch (mode) {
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
            // Each pair is the wall time to wait, then the speed to change to. This is one second
            // each at x2, x4 and x8, then x16 to the end; the first pair's wait is not used.
            CheckSpeedChanges({{0, 2}, {1000, 4}, {1000, 8}, {1000, 16}}, "x2 to x16");
            break;
        case kLateSpeedUp:
            // Changes speed two seconds of wall time before the end: a set that takes 60 s at x1
            // plays 58 s, then goes on at x4.
            CheckSpeedChanges({{0, 1}, {SpanWallMs() - 2000, 4}}, "x1 then x4 near the end");
            break;
        default:
            break;
    }
}

// Puts the viewer at the set's first second, or at its last for backward play, inserts all
// channels there and keeps what they show as the stills. Taking them out of the recorder here
// keeps them from being counted as pictures of the play that follows.
void TableChecks::Open(int32_t forward, bool paused)
{
    m_control_viewer.currentTime = forward ? Set().First().second : Set().Last().second;
    InsertAll(m_control_viewer.currentTime, forward);
    if (paused)
        m_control->Pause();
    RunTicks(3);
    m_still = m_recorder.Take();
    Follow(m_still);
}

// Moves the viewer's second to that of the newest delivery, and leaves it alone when nothing came.
// It takes the last in order of arrival and not the largest, since a clock set back makes later
// pictures carry smaller seconds.
void TableChecks::Follow(const std::vector<Delivered>& shown)
{
    if (!shown.empty())
        m_control_viewer.currentTime = shown.back().second;
}

// The index of the picture the tile was left with at opening. A tile may be handed several, and
// the last one counts; -1 means it was handed none, or that the last was not one of its own.
int TableChecks::StillOf(size_t tile) const
{
    int still = -1;
    for (const Delivered& d : m_still)
        if (d.tile == int32_t(tile))
            still = IndexOf(d);
    return still;
}

// Picks one tile's deliveries and names each by its index in the tile. A picture the tile does not
// hold fails the test and is left out, so the callers can use each index without checking it. With
// withStill the opening picture goes first; its time and second are 0 and mean nothing, so the
// timing checks must skip it.
std::vector<Shown> TableChecks::TileShows(size_t tile, const std::vector<Delivered>& delivered,
                                          bool withStill)
{
    std::vector<Shown> out;
    if (withStill && StillOf(tile) >= 0)
        out.push_back({StillOf(tile), 0, 0, true, false});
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
        out.push_back({i, d.at, d.second, false, d.afterBlank});
    }
    return out;
}

// The pictures near one place with the time each was shown, for failure messages: up to three
// before it and two after. Around 5 gives 2 to 7; around 2 starts at 0, as the unsigned
// subtraction would wrap otherwise.
std::string TableChecks::Times(size_t tile, const std::vector<Shown>& shown, size_t around) const
{
    std::string s;
    for (size_t k = around > 3 ? around - 3 : 0; k < shown.size() && k <= around + 2; ++k)
        s += " " + Seconds(At(tile, shown[k].index).trueMs) + (shown[k].still ? " (still)" : "") +
             "@" + std::to_string(shown[k].at);
    return s;
}

// The moments of the first 40 pictures shown, so that a long play does not flood a failure
// message.
std::string TableChecks::List(size_t tile, const std::vector<Shown>& shown) const
{
    std::string s;
    for (size_t k = 0; k < shown.size() && k < 40; ++k)
        s += " " + Seconds(At(tile, shown[k].index).trueMs);
    return s + (shown.size() > 40 ? " ..." : "");
}

// Demands exactly the wanted pictures, in order and once each, and sums up any difference in a
// single failure. With 0 1 2 3 wanted and 0 1 3 shown, the common start is two long, so the
// message says 3 was shown where 2 was due, and counts one picture never shown, the first being 2.
void TableChecks::ExpectSequence(size_t tile, const std::vector<Shown>& shown,
                                 const std::vector<int>& want, const std::string& what)
{
    // Counts how often each picture was shown. Looking up a wanted picture that never came adds it
    // with a count of 0, which the loop below relies on.
    std::map<int, int> times;
    for (const Shown& s : shown) ++times[s.index];
    size_t k = 0;
    while (k < shown.size() && k < want.size() && shown[k].index == want[k]) ++k;
    // Index 0 is a real picture, so -1 stands for none missing.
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
        out << "shows " << D(tile, shown[k].index) << " where " << D(tile, want[k]) << " was due";
    else if (k < want.size())
        out << "stops " << (k ? "after " + D(tile, want[k - 1]) : std::string("at once")) << ", "
            << D(tile, want[k]) << " was due";
    else
        out << "shows " << D(tile, shown[k].index) << " after its last";
    out << "; " << missing << " of " << want.size() << " never shown"
        << (first >= 0 ? " (first " + D(tile, first) + ")" : "") << ", " << twice
        << " more than once";
    ADD_FAILURE() << out.str();
}

// Opens the set at the end the play starts from and plays it through to the viewer's pause. The
// viewer holds the signed speed, while Play takes its size and the direction apart.
std::vector<Delivered> TableChecks::PlayAt(int32_t speed)
{
    const int32_t forward = speed > 0 ? 1 : 0;
    m_control_viewer.lastCommand = 3;
    m_control_viewer.speed = speed;
    Open(forward, false);
    m_control->Play(forward ? Set().First().second : Set().Last().second, std::abs(speed), forward,
                    1);
    // Twice the time the play should need, plus five seconds, so that a play that never asks for a
    // pause still ends. A set of 60 s at x16 gets 120000 / 16 + 5000 = 12500 ms.
    return RunPlay(2 * SpanWallMs() / std::abs(speed) + 5000, true);
}

// The time x1 play needs from the set's first picture to its last. It is measured on the set's
// wall scale, which can differ from the time between the moments the pictures were taken.
int64_t TableChecks::SpanWallMs() const
{
    return Set().WallMs(Set().Last().trueMs) - Set().WallMs(Set().First().trueMs);
}

// Ticks until the limit has passed or the viewer is asked to pause, and returns all that was shown
// meanwhile. The pause is sent only if the caller wants it and the request came; when the limit
// ends the run, play is still going and the caller can change its speed or direction.
std::vector<Delivered> TableChecks::RunPlay(int64_t limit, bool pause)
{
    const uint32_t from = Now();
    // Requests made in earlier runs stay in the count, so only a change from here on ends this
    // run.
    const int32_t asked = m_control_viewer.pauses.load();
    std::vector<Delivered> out;
    // The longest tick is the tolerance of the timing checks, as a picture can only come out on a
    // tick. It starts afresh with each run, so those checks must come before the next one.
    m_tickMs = 0;
    auto take = [&] {
        // The recorder is emptied after each tick, so the viewer's second keeps up with play as it
        // would in the real viewer.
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

// At x1 each tile shows all its pictures once and in order, at their pace, under a fitting second
// and without going dark within a recording; tiles show pictures of one moment together.
void TableChecks::CheckX1()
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
        ExpectLit(tile, shown, "x1");
    }
    ExpectTogether(delivered, "x1");
}

// Fails if a tile was blanked between two neighbouring pictures of the same recording. A blank
// where the index jumps or a new recording begins is allowed. Only the first case is reported for
// a tile.
void TableChecks::ExpectLit(size_t tile, const std::vector<Shown>& shown, const std::string& what)
{
    for (size_t k = 1; k < shown.size(); ++k) {
        const Shown& a = shown[k - 1];
        const Shown& b = shown[k];
        if (!b.afterBlank || b.index != a.index + 1 || !Set().OneRecording(tile, b.index))
            continue;
        const Picture& last = Set().Tile(tile).back();
        ADD_FAILURE() << what << ", tile " << tile << ": cleared between " << D(tile, a.index)
                      << " and " << D(tile, b.index) << " of one recording, "
                      << Seconds(last.trueMs - At(tile, a.index).trueMs)
                      << " before its last picture; shown at:" << Times(tile, shown, k);
        return;
    }
}

// Groups the pictures of all tiles by the moment they were taken and fails where one moment's
// pictures came out further apart than a step plus the longest tick. A moment that only one tile
// holds proves nothing and is passed over.
void TableChecks::ExpectTogether(const std::vector<Delivered>& delivered, const std::string& what)
{
    std::map<int64_t, std::vector<std::pair<size_t, uint32_t>>> byMoment;
    for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
        std::set<int> seen;
        // Only the first showing of a picture counts: one handed again later would make its moment
        // look spread out.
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
        const auto [low, high] =
            std::minmax_element(shows.begin(), shows.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
        if (int64_t(high->second) - int64_t(low->second) <= kStepMs + m_tickMs)
            continue;
        if (++apart == 1)
            first = "taken at " + Seconds(moment) + ": tile " + std::to_string(low->first) +
                    " shows its picture at " + std::to_string(low->second) + " ms, tile " +
                    std::to_string(high->first) + " at " + std::to_string(high->second) + " ms";
    }
    EXPECT_EQ(apart, 0) << what << ": pictures of one moment shown apart at " << apart << " of "
                        << shared << " moments; first " << first;
}

// Compares the wait between neighbouring pictures with the wait due at x1, give or take the
// longest tick. For pictures due 1000 ms apart and a longest tick of 10 ms, 990 to 1010 ms pass.
void TableChecks::ExpectPaced(size_t tile, const std::vector<Shown>& shown)
{
    for (size_t k = 1; k < shown.size(); ++k) {
        const Shown& a = shown[k - 1];
        const Shown& b = shown[k];
        // The still carries a time of 0, so no wait can be measured from it. Where the index
        // jumps, pictures are missing, which ExpectSequence reports.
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
                          << " ms after " << D(tile, a.index) << ", due " << low << " to " << high
                          << " ms"
                          << (gap ? " (the last picture before a gap of the whole set for its "
                                    "time, then the gap passed)"
                                  : "")
                          << "; shown at:" << Times(tile, shown, k);
            return;
        }
    }
}

// The second delivered with a picture must lie within the range the set allows for it, both ends
// included. The still is skipped because TileShows gives it second 0. The difference is taken in
// 64 bits so that an early second prints as a negative number.
void TableChecks::ExpectShownSeconds(size_t tile, const std::vector<Shown>& shown,
                                     const std::string& what)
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

// Fast and backward play show key frames only, in the direction of play. The exception is the last
// group in forward play, which is shown whole. Take 30 pictures with key frames 0, 12 and 24:
// forward play may show 25 to 29 as well but not 13, and backward play shows just 24, 12 and 0.
void TableChecks::CheckFast(int32_t speed)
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
            // The still is whatever picture the tile opened on, so it need not be a key frame; if
            // it is one, it counts as shown.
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
            // Strictly in the direction of play: a repeat not excused above fails here too.
            if (prev >= 0 && !(forward ? i > prev : i < prev)) {
                ADD_FAILURE() << "x" << speed << ", tile " << tile << ": shows " << D(tile, i)
                              << " after " << D(tile, prev) << "; shown:" << List(tile, shown);
                break;
            }
            prev = i;
            if (p.key)
                keys.insert(i);
        }
        if (forward && keys.count(lastKey)) {
            // Play that reaches the tile's last key frame shows its last
            // group whole, to its last picture.
            std::set<int> all;
            for (const Shown& s : shown) all.insert(s.index);
            for (int i = std::max(lastKey, 0); i < int(pictures.size()); ++i)
                if (!all.count(i)) {
                    ADD_FAILURE() << "x" << speed << ", tile " << tile << ": " << D(tile, i)
                                  << " of its last group never shown; shown:" << List(tile, shown);
                    break;
                }
        }
        if (speed == -1)
            ExpectPacedBack(tile, shown);
        // Below x16 no key frame may be left out. At x16 some may, so that speed goes on to the
        // looser count by pieces below.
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
        // At x16 each unbroken piece must show at least one key frame, or two if it spans 16 s or
        // more, which is a second of wall time at that speed. A piece is never asked for more than
        // it holds: one of 20 s with a single key frame needs 1, and one with none needs 0.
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

// Plays forward and changes speed on the way, without a pause between. It asks only that no tile
// goes back to an earlier picture and that each tile that shows anything ends on its last one;
// pictures may be skipped, since fast play does so.
void TableChecks::CheckSpeedChanges(const std::vector<SpeedChange>& changes,
                                    const std::string& what)
{
    m_control_viewer.lastCommand = 3;
    m_control_viewer.speed = changes.front().speed;
    Open(1, false);
    m_control->Play(Set().First().second, changes.front().speed, 1, 1);
    std::vector<Delivered> delivered;
    // A request to pause means the set's end has been reached, so the remaining changes are
    // dropped. The test is against 0, so no pause may have been asked for before this check.
    for (size_t k = 1; k < changes.size() && m_control_viewer.pauses.load() == 0; ++k) {
        const std::vector<Delivered> part = RunPlay(changes[k].after);
        delivered.insert(delivered.end(), part.begin(), part.end());
        m_control_viewer.speed = changes[k].speed;
        m_control->Play(m_control_viewer.currentTime, changes[k].speed, 1, 0);
    }
    const std::vector<Delivered> rest = RunPlay(SpanWallMs() + 5000, true);
    delivered.insert(delivered.end(), rest.begin(), rest.end());
    // Leaves the check at once, since the last picture cannot be judged in a play that did not
    // finish.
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

// Times the steps between key frames in backward play. Frames taken at 10000 and 8000 ms are due
// 2000 ms apart, give or take the longest tick.
void TableChecks::ExpectPacedBack(size_t tile, const std::vector<Shown>& shown)
{
    size_t first = 0;
    while (first < shown.size() && shown[first].still) ++first;
    // Starts with the second and third pictures of the play proper, so the wait after the very
    // first one is not judged.
    for (size_t k = first + 2; k < shown.size(); ++k) {
        const Shown& a = shown[k - 1];
        const Shown& b = shown[k];
        if (a.still || b.index >= a.index)
            continue;
        const int64_t ta = At(tile, a.index).trueMs, tb = At(tile, b.index).trueMs;
        const int64_t due = Set().WallMs(ta) - Set().WallMs(tb);
        // Only plain stretches are timed: a wall time that differs from the time between the
        // pictures, or a clock correction between them, leaves no simple figure to hold the play
        // to.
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

// Plays half the set at x1, turns round and expects each tile's earlier key frames, newest first,
// back to its beginning.
void TableChecks::CheckX1ThenBack()
{
    const size_t tiles = Set().Tiles();
    m_control_viewer.lastCommand = 3;
    m_control_viewer.speed = 1;
    Open(1, false);
    m_control->Play(Set().First().second, 1, 1, 1);
    std::vector<int> last(tiles, -1);
    for (size_t tile = 0; tile < tiles; ++tile) last[tile] = StillOf(tile);
    // Where play stands: the latest moment a tile showed in play. A still
    // of a tile that holds nothing where the set opens stands for no moment
    // of play (its first picture, maybe far on).
    int64_t place = std::numeric_limits<int64_t>::min();
    for (const Delivered& d : RunPlay(SpanWallMs() / 2))
        if (IndexOf(d) >= 0) {
            last[size_t(d.tile)] = IndexOf(d);
            place = std::max(place, At(size_t(d.tile), IndexOf(d)).trueMs);
        }
    ASSERT_EQ(m_control_viewer.pauses.load(), 0) << "x1 play ended before half the set";
    // Reached with no place only if play showed nothing. The still of the first tile that has one
    // then stands in, and the loop ends there.
    for (size_t tile = 0; tile < tiles && place == std::numeric_limits<int64_t>::min(); ++tile)
        if (last[tile] >= 0)
            place = std::max(place, At(tile, last[tile]).trueMs);
    m_control_viewer.speed = -1;
    m_control->Play(m_control_viewer.currentTime, 1, 0, 1);
    const std::vector<Delivered> delivered = RunPlay(2 * SpanWallMs() + 5000);
    for (size_t tile = 0; tile < tiles; ++tile) {
        int start = -1;
        // No break here: the last picture taken at or before the place wins. A tile that begins
        // later keeps -1, so nothing is wanted of it.
        for (const Picture& p : Set().Tile(tile))
            if (p.trueMs <= place)
                start = p.index;
        std::vector<Shown> shown = TileShows(tile, delivered, false);
        // On turning, a tile may be handed again the picture it stands on. These are dropped from
        // the front only; the same picture later on still fails the sequence.
        while (!shown.empty() && (shown[0].index == start || shown[0].index == last[tile]))
            shown.erase(shown.begin());
        std::vector<int> want;
        // Starts below the picture the tile stands on. From 30 with key frames 0, 12 and 24 it
        // wants 24, 12, 0; from 24 itself only 12 and 0.
        for (int i = start - 1; i >= 0; --i)
            if (At(tile, i).key)
                want.push_back(i);
        ExpectSequence(tile, shown, want, "x1 then backward");
    }
}

// Steps until a step shows nothing. Forward, each tile must show all its remaining pictures in
// order; back, only its key frames. The check also holds the tiles together while stepping
// forward.
void TableChecks::CheckSteps(bool forward)
{
    Open(1);
    const size_t tiles = Set().Tiles();
    std::vector<int> at(tiles, -1);
    // Marks the tiles that have shown a new picture in a step. Only these can be ahead of others:
    // a still may be the first picture of a tile that begins much later.
    std::vector<bool> stepped(tiles, false);
    for (size_t tile = 0; tile < tiles; ++tile) at[tile] = StillOf(tile);
    // At worst each step shows one picture of one tile.
    size_t most = 0;
    // Bounds the loops should steps never stop showing pictures. Two tiles of 100 and 80 pictures
    // allow 185 steps.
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
    // Worked out before the steps that are judged, since those move the starting places on.
    std::vector<std::vector<int>> want(tiles);
    for (size_t tile = 0; tile < tiles; ++tile) {
        const auto& pictures = Set().Tile(tile);
        if (forward) {
            for (int i = at[tile] + 1; i < int(pictures.size()); ++i) want[tile].push_back(i);
        } else {
            // A tile with no picture yet counts from behind its last one, so all its key frames
            // are wanted.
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
            // Kept even when the tile does not hold it, so that TileShows reports it afterwards.
            all.push_back(d);
            if (i < 0)
                continue;
            at[size_t(d.tile)] = i;
            stepped[size_t(d.tile)] = true;
        }
        for (size_t a = 0; forward && !apart && a < tiles; ++a)
            for (size_t b = 0; stepped[a] && !apart && b < tiles; ++b) {
                // A tile that has shown its last picture cannot lag.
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

// What each tile should show for a second: its first picture that carries it, within the same
// showing of the clock as the given moment and not before notBefore. A clock set back shows a
// second twice, and without that test the pictures of both would mix. Tiles without such a picture
// get -1; the landing moment is the earliest of those found, or the largest value if there are
// none.
TableChecks::Landing TableChecks::LandingAt(uint32_t second, int64_t moment,
                                            int64_t notBefore) const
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

// The earliest moment at which a tile carries the second, leaving out pictures marked odd. The
// callers use the result unchecked, so they must ask only for seconds such a picture carries.
std::optional<int64_t> TableChecks::FirstCarrying(uint32_t second) const
{
    std::optional<int64_t> first;
    for (size_t tile = 0; tile < Set().Tiles(); ++tile)
        for (const Picture& p : Set().Tile(tile))
            if (!p.odd && p.second == second && (!first || p.trueMs < *first))
                first = p.trueMs;
    return first;
}

// Whether a key frame shown may replace the picture due. Both must lie in one recording with no
// clock correction between. With key frames 12 and 24 and picture 20 due, either will do, as no
// other key frame lies between. If 24 itself is due, 12 will do only when their seconds differ by
// at most one.
bool TableChecks::StandsFor(size_t tile, int got, int due) const
{
    if (got < 0)
        return false;
    const Picture& g = At(tile, got);
    const Picture& d = At(tile, due);
    if (!g.key || g.odd || Set().CorrectedBetween(g.trueMs, d.trueMs))
        return false;
    // Between them: no other key frame (it brackets the picture due), or
    // seconds next to each other.
    bool bracket = true;
    for (int i = std::min(got, due) + 1; i <= std::max(got, due); ++i) {
        if (!Set().OneRecording(tile, i))
            return false;
        bracket = bracket && !(At(tile, i).key && i != got);
    }
    return bracket || std::llabs(int64_t(g.second) - int64_t(d.second)) <= 1;
}

// Judges each tile by the last picture it was handed. A tile with a picture due must show it or a
// key frame that stands for it. A tile with none due may stay as it is, but if it shows something,
// that must be nearest to the landing moment on one side or the other.
void TableChecks::ExpectLanding(const std::vector<Delivered>& shown, const Landing& landing,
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
                ADD_FAILURE() << what << ", tile " << tile << ": shows nothing, " << D(tile, must)
                              << " was due";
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
        // The last picture before the landing moment and the first at or after it. Either stays -1
        // where the tile has nothing on that side, and near then refuses it.
        int before = -1, after = -1;
        for (const Picture& p : Set().Tile(tile)) {
            if (p.odd)
                continue;
            if (p.trueMs < landing.at)
                before = p.index;
            else if (after < 0)
                after = p.index;
        }
        // Its nearest picture, or the key frame that stands for it.
        const auto near = [&](int nearest) {
            return nearest >= 0 && (gotIndex == nearest || StandsFor(tile, gotIndex, nearest));
        };
        if (gotIndex < 0 || (!near(before) && !near(after)))
            ADD_FAILURE() << what << ", tile " << tile << ": shows "
                          << (gotIndex >= 0 ? D(tile, gotIndex)
                                            : std::string("a picture not its own"))
                          << "; it holds nothing there, its nearest are " << D(tile, before)
                          << " and " << D(tile, after);
    }
}

// Chooses the seconds worth seeking: one from the middle of each piece, and those the clock showed
// more than once, where a seek has to choose between showings. They come out ascending and without
// repeats.
std::vector<uint32_t> TableChecks::SeekSeconds() const
{
    std::set<uint32_t> out;
    std::map<uint32_t, std::vector<int64_t>> carriers;
    for (size_t tile = 0; tile < Set().Tiles(); ++tile) {
        const auto& pictures = Set().Tile(tile);
        for (const auto& [from, to] : Set().Pieces(tile)) {
            // A piece of pictures 10 to 19 gives 14. Odd pictures are stepped over to the right,
            // but not beyond the piece.
            int middle = (from + to) / 2;
            while (middle < to && pictures[size_t(middle)].odd) ++middle;
            out.insert(pictures[size_t(middle)].second);
        }
        for (const Picture& p : pictures)
            if (!p.odd)
                carriers[p.second].push_back(p.trueMs);
    }
    for (auto& [second, moments] : carriers) {
        // The moments were gathered tile by tile, so they need sorting before the first and last
        // can be compared. If those two belong to different showings, the second is an ambiguous
        // one.
        std::sort(moments.begin(), moments.end());
        if (!Set().SameOccurrence(moments.front(), moments.back()))
            out.insert(second);
    }
    return {out.begin(), out.end()};
}

// Names a second by its distance from the set's base, which keeps messages short. It is signed, so
// a second before the base shows as negative.
std::string TableChecks::SecondName(uint32_t s) const
{
    return std::to_string(int64_t(s) - Set().StampBase());
}

// Seeks to each chosen second in turn without opening again, so each seek begins where the last
// one landed. A second the clock showed several times must land in its earliest showing.
void TableChecks::CheckSeeks()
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

// After each seek, plays two seconds at x1 and checks that the tiles run together from there.
void TableChecks::CheckSeekPlay()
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

// Plays at x1 from a second for a while, then pauses and gives the viewer its former command back.
// What still arrives after the pause moves the viewer's second but is not returned, so it is not
// judged as part of the play.
std::vector<Delivered> TableChecks::PlayOnFor(int64_t ms, uint32_t second)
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

// From each chosen second, asks for the next and the previous record. The jump is ten minutes:
// from a second first carried at 5000000 ms, the next record is looked for after 5600000 ms and
// the previous one at or before 4400000 ms.
void TableChecks::CheckRecords()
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
            // The seek may have landed on a key frame of a neighbouring second, so the viewer is
            // set to the exact second the expected place is reckoned from.
            m_control_viewer.currentTime = s;
            const int64_t place = *FirstCarrying(s) + (next ? 600'000 : -600'000);
            if (next)
                m_control->NextRecord();
            else
                m_control->PreRecord();
            RunTicks(3);
            const std::vector<Delivered> shown = m_recorder.Take();
            Follow(shown);
            // The first moment after the place, so the one before it is the last at or before the
            // place. This needs the set's moments in ascending order.
            const auto after = std::upper_bound(moments.begin(), moments.end(), place);
            const bool beyond = next ? after == moments.end() : after == moments.begin();
            if (beyond) {
                EXPECT_TRUE(shown.empty())
                    << what << ": moved though the set holds nothing that way";
                continue;
            }
            // The expected target is only clear when the place falls in a gap of the whole set or
            // outside it. Inside a recording the jump would have another meaning, so such a case
            // stops the check.
            ASSERT_TRUE(after == moments.begin() || after == moments.end() ||
                        *after - *(after - 1) > kSetGapMs)
                << what << ": the case puts the place inside a recording";
            const int64_t target = next ? *after : *(after - 1);
            std::optional<uint32_t> second;
            for (size_t tile = 0; tile < Set().Tiles() && !second; ++tile)
                for (const Picture& p : Set().Tile(tile))
                    if (!p.odd && p.trueMs == target)
                        second = p.second;
            // Going on, pictures of the same second before the target do not count. Going back,
            // the target is the last picture before the gap, so the landing is the first picture
            // of its second, which may be earlier than the target.
            ExpectLanding(shown, LandingAt(*second, target, next ? target : 0), what);
        }
    }
}

}  // namespace truetime

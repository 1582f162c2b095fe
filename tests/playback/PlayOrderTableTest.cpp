// Every way of moving through a set, on sets whose recorders' clocks were not
// orderly: gaps, camera drop-outs, clocks set back or a day fast, files listed
// against their stamps, single frames stamped a minute off. Each case names
// its channels' files; what each tile must show in each mode comes from the
// play order worked out in PlayOrderModel.h, never from the player.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "PlayOrderModel.h"
#include "PlaySimulation.h"

using namespace playorder;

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
    kAllModes = (1 << 9) - 1,
};

struct Case {
    const char* name;
    std::vector<ChannelDef> channels;
    unsigned modes;
};

// Both channels of one recorder: the same files.
std::vector<ChannelDef> Both(const ChannelDef& files) { return {files, files}; }

// Channel 1's camera drops out for `gap` s at second 8 (its frames stop, its
// segment spans the gap); channel 2 records on.
std::vector<ChannelDef> DropOut(int32_t gap)
{
    return {{FileDef{.spans = {{0, 8}, {8 + gap, 12 - gap}}, .segment = true}},
            {FileDef{.spans = {{0, 20}}, .segment = true}}};
}

// A frame run a minute off, from frame 52 (inside second 10, between the key
// frames of seconds 10 and 12).
std::vector<ChannelDef> OddStamps(int count, int32_t ms)
{
    return {{FileDef{.spans = {{0, 20}}, .gop = 2 * kFps, .oddFirst = 52, .oddCount = count,
                     .oddMs = ms}},
            {FileDef{.spans = {{0, 20}}, .gop = 2 * kFps}}};
}

const unsigned kSteps = kStepForward | kStepBack;

std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        {"orderly", Both({{.spans = {{0, 20}}, .segment = true}, {.spans = {{20, 20}}, .segment = true}}),
         kAllModes},
        {"gap between recordings",
         Both({{.spans = {{0, 20}}, .segment = true}, {.spans = {{25, 20}}, .segment = true}}), kAllModes},
        {"long gap between recordings",
         Both({{.spans = {{0, 20}}, .segment = true}, {.spans = {{1000, 20}}, .segment = true}}),
         kX1 | kX16 | kBack16 | kSeeks | kRecords},
        {"drop-out of 2 s", DropOut(2), kX1},
        {"drop-out of 3 s", DropOut(3), kX1},
        {"drop-out of 8 s", DropOut(8), kAllModes},
        {"set back 10 s in one file", Both({{.spans = {{0, 20}, {10, 20}}}}), kAllModes},
        {"set back 10 s between two files", Both({{.spans = {{0, 20}}}, {.spans = {{10, 20}}}}), kAllModes},
        // Key frames a second apart: their second falls by 2 s only.
        {"set back 3 s in one file", Both({{.spans = {{0, 20}, {17, 20}}}}), kAllModes},
        {"set back 3 s between two files", Both({{.spans = {{0, 20}}}, {.spans = {{17, 20}}}}),
         kAllModes},
        {"set back 25 s", Both({{.spans = {{0, 20}, {-5, 20}}}}), kAllModes},
        {"set back 1 h", Both({{.spans = {{0, 20}, {20 - 3600, 20}}}}), kAllModes},
        {"files listed against their stamps", Both({{.spans = {{30, 20}}}, {.spans = {{0, 20}}}}),
         kAllModes},
        {"a day fast then set right", Both({{.spans = {{86400, 20}, {20, 20}}}}), kAllModes},
        // The second recording's seconds all lie in the first one's gap.
        {"set back into a gap", Both({{.spans = {{0, 10}, {20, 10}, {12, 6}}}}),
         kX1 | kBack1 | kSteps | kSeeks},
    };
    for (const int count : {1, 2, 3, 5})
        for (const int32_t ms : {60'000, -60'000})
            cases.push_back({nullptr, OddStamps(count, ms), kX1 | kStepForward});
    return cases;
}

std::string CaseName(const Case& c)
{
    if (c.name)
        return c.name;
    const FileDef& f = c.channels[0][0];
    return std::to_string(f.oddCount) + " odd stamps " + (f.oddMs > 0 ? "ahead" : "behind");
}

// Failures recorded so far in this test.
int Failures()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

}  // namespace

class PlayOrderTableTest : public PlaySimulationTest {
protected:
    void Load(const Case& c)
    {
        m_control_viewer.layout = 1;
        m_order = BuildOrder(c.channels);
        for (size_t i = 0; i < c.channels.size(); ++i)
            AddChannel(int32_t(i + 1), ClipsOf(c.channels[i]));
        BuildPlayOrder();
    }

    const Picture& First() const
    {
        const Picture* first = &m_order.tiles[0].front();
        for (const auto& tile : m_order.tiles)
            if (tile.front().play < first->play)
                first = &tile.front();
        return *first;
    }
    const Picture& Last() const
    {
        const Picture* last = &m_order.tiles[0].back();
        for (const auto& tile : m_order.tiles)
            if (tile.back().play > last->play)
                last = &tile.back();
        return *last;
    }
    int64_t ClockSpan() const { return Last().clock - First().clock; }

    // Inserted where play in that direction begins, the still taken away.
    void Open(int32_t forward, bool paused = true)
    {
        m_control_viewer.currentTime = forward ? First().second : Last().second;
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

    std::optional<uint8_t> StillOf(int32_t tile) const
    {
        std::optional<uint8_t> still;
        for (const Delivered& d : m_still)
            if (d.tile == tile)
                still = d.number;
        return still;
    }

    // Plays from where the set opens in that direction until play asks for
    // its pause or has run twice as long as the set lasts.
    std::vector<Delivered> PlayAt(int32_t speed)
    {
        const int32_t forward = speed > 0 ? 1 : 0;
        m_control_viewer.lastCommand = 3;
        m_control_viewer.speed = speed;
        Open(forward, false);
        m_control->Play(forward ? First().second : Last().second, std::abs(speed), forward, 1);
        const uint32_t from = Now();
        const int64_t limit = 2 * ClockSpan() / std::abs(speed) + 5000;
        std::vector<Delivered> out;
        while (Now() - from < limit && m_control_viewer.pauses.load() == 0) {
            Tick();
            const std::vector<Delivered> shown = m_recorder.Take();
            Follow(shown);
            out.insert(out.end(), shown.begin(), shown.end());
        }
        return out;
    }

    // At the moment tile d.tile shows its picture, the other tiles show one
    // less than ~1 s of play time away and none has one overdue.
    void ExpectInStep(const Delivered& d, std::map<int32_t, int>& at)
    {
        at[d.tile] = m_order.Index(size_t(d.tile), d.number);
        const Picture& p = m_order.tiles[size_t(d.tile)][size_t(at[d.tile])];
        for (const auto& [tile, index] : at) {
            if (tile == d.tile || index < 0)
                continue;
            const auto& pictures = m_order.tiles[size_t(tile)];
            const Picture& q = pictures[size_t(index)];
            EXPECT_LE(q.clock, p.clock + 1200) << "tile " << tile << " shows " << Describe(q)
                                               << " while tile " << d.tile << " shows " << Describe(p);
            if (size_t(index) + 1 < pictures.size()) {
                const Picture& next = pictures[size_t(index) + 1];
                EXPECT_GE(next.clock, p.clock - 1200)
                    << "tile " << tile << " still shows " << Describe(q) << " while tile " << d.tile
                    << " shows " << Describe(p);
            }
        }
    }

    // The shown picture is the one due next on its tile, under its own time.
    void ExpectNext(const Delivered& d, const Picture& due)
    {
        EXPECT_EQ(int(d.number), int(due.number))
            << "tile " << d.tile << " shows #" << int(d.number) << "@"
            << int64_t(d.second) - int64_t(kT0) << " where " << Describe(due) << " was due";
        EXPECT_GE(d.second, due.lowSecond) << "tile " << d.tile << " " << Describe(due);
        EXPECT_LE(d.second, due.highSecond) << "tile " << d.tile << " " << Describe(due);
    }

    void CheckX1()
    {
        const std::vector<Delivered> shown = PlayAt(1);
        std::map<int32_t, size_t> next;
        std::map<int32_t, uint32_t> lastAt;
        std::map<int32_t, int> at;
        const int failed = Failures();
        for (const Delivered& d : shown) {
            const auto& pictures = m_order.tiles[size_t(d.tile)];
            size_t& n = next[d.tile];
            // The still shown on insertion may be handed over again.
            if (n <= 1 && StillOf(d.tile) == d.number && d.number == pictures[0].number) {
                n = 1;
                continue;
            }
            ASSERT_LT(n, pictures.size()) << "tile " << d.tile << " shows #" << int(d.number)
                                          << " after its last picture";
            ExpectNext(d, pictures[n]);
            if (n > 0 && lastAt.count(d.tile)) {
                const int64_t due = pictures[n].clock - pictures[n - 1].clock;
                EXPECT_LE(int64_t(d.at - lastAt[d.tile]), due + 500)
                    << "tile " << d.tile << " stood still before " << Describe(pictures[n]);
                // Nothing is shown early; the first picture after a clock
                // set back starts a recording of its own and may come at once.
                if (pictures[n].second >= pictures[n - 1].second) {
                    EXPECT_GE(int64_t(d.at - lastAt[d.tile]), due - 100)
                        << "tile " << d.tile << " rushed to " << Describe(pictures[n]);
                }
            }
            lastAt[d.tile] = d.at;
            ExpectInStep(d, at);
            ++n;
            if (Failures() > failed)
                return;
        }
        for (size_t tile = 0; tile < m_order.tiles.size(); ++tile)
            EXPECT_EQ(next[int32_t(tile)], m_order.tiles[tile].size())
                << "tile " << tile << " stopped before " << Describe(m_order.tiles[tile][next[int32_t(tile)]]);
    }

    // Fast and backward play: key frames only, each further on in play order
    // in the direction of play, every recording reached.
    void CheckFast(int32_t speed)
    {
        const std::vector<Delivered> shown = PlayAt(speed);
        const bool forward = speed > 0;
        const int failed = Failures();
        for (size_t tile = 0; tile < m_order.tiles.size(); ++tile) {
            const auto& pictures = m_order.tiles[tile];
            std::string seen;
            int lastKey = int(pictures.size()) - 1;
            while (lastKey > 0 && !pictures[size_t(lastKey)].key)
                --lastKey;
            std::map<int, int> keysOf;
            std::set<int> shownIndex;
            // The still shown where play opens counts as shown by it.
            if (const std::optional<uint8_t> still = StillOf(int32_t(tile))) {
                const int i = m_order.Index(tile, *still);
                if (i >= 0) {
                    ++keysOf[pictures[size_t(i)].recording];
                    shownIndex.insert(i);
                }
            }
            int last = -1;
            for (const Delivered& d : shown) {
                if (d.tile != int32_t(tile))
                    continue;
                const int i = m_order.Index(tile, d.number);
                ASSERT_GE(i, 0) << "tile " << tile << " shows #" << int(d.number);
                const Picture& p = pictures[size_t(i)];
                seen += " " + Describe(p);
                if (last < 0 && StillOf(int32_t(tile)) == d.number) {
                    last = i;
                    continue;
                }
                // The picture at the set's edge handed over again as play
                // ends there shows nothing new.
                const int edge = forward ? int(pictures.size()) - 1 : 0;
                if (i == last && (i == edge || (forward && i >= lastKey)))
                    continue;
                // Play that reaches the end of the set shows its last group whole.
                EXPECT_TRUE(p.key || (forward && i >= lastKey))
                    << "tile " << tile << ": " << Describe(p) << seen;
                EXPECT_EQ(d.second, p.second) << "tile " << tile << ": " << Describe(p);
                if (last >= 0) {
                    EXPECT_TRUE(forward ? i > last : i < last)
                        << "tile " << tile << ": " << Describe(p) << " after "
                        << Describe(pictures[size_t(last)]) << seen;
                }
                last = i;
                ++keysOf[p.recording];
                shownIndex.insert(i);
                if (Failures() > failed)
                    return;
            }
            for (int r = 0; r < m_order.Recordings(tile); ++r) {
                int64_t from = std::numeric_limits<int64_t>::max(), to = 0;
                for (const Picture& p : pictures)
                    if (p.recording == r) {
                        from = std::min(from, p.play);
                        to = std::max(to, p.play);
                    }
                const int least = std::abs(speed) == 16 && to - from >= 16'000 ? 2 : 1;
                EXPECT_GE(keysOf[r], least) << "tile " << tile << " recording " << r << ":" << seen;
            }
            // Backward, the first key frame of a recording that follows a gap.
            for (size_t i = 1; !forward && i < pictures.size(); ++i) {
                if (pictures[i].recording == pictures[i - 1].recording ||
                    pictures[i].play - pictures[i - 1].play <= kGapMs)
                    continue;
                EXPECT_TRUE(shownIndex.count(int(i)))
                    << "tile " << tile << " never showed " << Describe(pictures[i]) << ":" << seen;
            }
            if (Failures() > failed)
                return;
        }
    }

    // Paused, one step at a time in one direction until the steps show
    // nothing more: forward, every picture in play order; backward, every key
    // frame before the picture shown, in falling play order.
    void CheckSteps(bool forward)
    {
        Open(1);
        std::map<int32_t, std::vector<int>> expected, got;
        std::map<int32_t, int> at;
        for (const Delivered& d : m_still)
            at[d.tile] = m_order.Index(size_t(d.tile), d.number);
        if (!forward) {
            // Forward to the end first, as a user would step there.
            for (size_t i = 0; i < 2 * m_order.tiles[0].size() + 5; ++i) {
                m_control->Step(1);
                RunTicks(3);
                const std::vector<Delivered> shown = m_recorder.Take();
                if (shown.empty())
                    break;
                Follow(shown);
                for (const Delivered& d : shown)
                    at[d.tile] = m_order.Index(size_t(d.tile), d.number);
            }
        }
        for (size_t tile = 0; tile < m_order.tiles.size(); ++tile) {
            const auto& pictures = m_order.tiles[tile];
            const int from = at.count(int32_t(tile)) ? at[int32_t(tile)] : -1;
            if (forward) {
                for (int i = from + 1; i < int(pictures.size()); ++i)
                    expected[int32_t(tile)].push_back(i);
            } else {
                const int end = from < 0 ? int(pictures.size()) : from;
                for (int i = end - 1; i >= 0; --i)
                    if (pictures[size_t(i)].key)
                        expected[int32_t(tile)].push_back(i);
            }
        }
        const int failed = Failures();
        size_t most = 0;
        for (const auto& [tile, list] : expected)
            most = std::max(most, list.size());
        for (size_t step = 0; step < most + 5; ++step) {
            m_control->Step(forward ? 1 : 0);
            RunTicks(3);
            const std::vector<Delivered> shown = m_recorder.Take();
            if (shown.empty())
                break;
            Follow(shown);
            for (const Delivered& d : shown) {
                auto& list = got[d.tile];
                const auto& want = expected[d.tile];
                const auto& pictures = m_order.tiles[size_t(d.tile)];
                ASSERT_LT(list.size(), want.size()) << "step " << step << ": tile " << d.tile
                                                    << " shows #" << int(d.number) << " after its last";
                ExpectNext(d, pictures[size_t(want[list.size()])]);
                list.push_back(m_order.Index(size_t(d.tile), d.number));
                if (forward)
                    ExpectInStep(d, at);
                if (Failures() > failed)
                    return;
            }
        }
        for (const auto& [tile, want] : expected)
            EXPECT_EQ(got[tile].size(), want.size())
                << "tile " << tile << (forward ? " stepped" : " stepped back") << " no further than "
                << (got[tile].empty() ? std::string("its start")
                                      : Describe(m_order.tiles[size_t(tile)][size_t(got[tile].back())]));
    }

    // The recording a second s belongs to: the first in play order whose
    // pictures carry it.
    std::optional<Picture> Covering(uint32_t s) const
    {
        std::optional<Picture> found;
        for (const auto& tile : m_order.tiles)
            for (const Picture& p : tile)
                if (!p.odd && p.second == s && (!found || p.play < found->play))
                    found = p;
        return found;
    }

    // Each tile whose channel carries `second` in `recording` shows its first
    // picture of that second there; any other tile stays in that recording.
    void ExpectShownAt(const std::vector<Delivered>& shown, int recording, uint32_t second,
                       const std::string& what)
    {
        for (size_t tile = 0; tile < m_order.tiles.size(); ++tile) {
            std::optional<Picture> want;
            for (const Picture& p : m_order.tiles[tile])
                if (!want && !p.odd && p.recording == recording && p.second == second)
                    want = p;
            std::optional<Delivered> got;
            for (const Delivered& d : shown)
                if (d.tile == int32_t(tile))
                    got = d;
            if (want) {
                ASSERT_TRUE(got) << what << ": tile " << tile << " showed nothing, " << Describe(*want)
                                 << " was due";
                ExpectNext(*got, *want);
            } else if (got) {
                const int i = m_order.Index(tile, got->number);
                ASSERT_GE(i, 0);
                EXPECT_EQ(m_order.tiles[tile][size_t(i)].recording, recording)
                    << what << ": tile " << tile << " shows " << Describe(m_order.tiles[tile][size_t(i)]);
            }
        }
    }

    // The seconds to seek to: a second of every recording of every channel
    // that no recording before it in play order carries.
    std::vector<uint32_t> SeekSeconds() const
    {
        std::set<uint32_t> out;
        for (const auto& tile : m_order.tiles)
            for (int r = 0; r <= tile.back().recording; ++r) {
                std::vector<uint32_t> own;
                for (const Picture& p : tile)
                    if (p.recording == r && !p.odd && Covering(p.second)->recording == r &&
                        (own.empty() || own.back() != p.second))
                        own.push_back(p.second);
                if (!own.empty())
                    out.insert(own[own.size() / 2]);
            }
        return {out.begin(), out.end()};
    }

    void CheckSeeks()
    {
        Open(1);
        for (const uint32_t s : SeekSeconds()) {
            const std::string what = "seek to " + std::to_string(int64_t(s) - int64_t(kT0));
            m_control->Seek(s);
            RunTicks(3);
            const std::vector<Delivered> shown = m_recorder.Take();
            Follow(shown);
            ExpectShownAt(shown, Covering(s)->recording, s, what);
        }
    }

    // From each recording, Next Record and Previous Record move 600 s of play
    // time: into the recording that covers that place, else to the start of
    // the next recording (the end of the previous one backward), else nowhere.
    void CheckRecords()
    {
        Open(1);
        for (const uint32_t s : SeekSeconds()) {
            for (const bool next : {true, false}) {
                const std::string what = std::string(next ? "next" : "previous") + " record from " +
                                         std::to_string(int64_t(s) - int64_t(kT0));
                m_control->Seek(s);
                RunTicks(3);
                Follow(m_recorder.Take());
                m_control_viewer.currentTime = s;
                const int64_t place = Covering(s)->play + (next ? 600'000 : -600'000);
                std::optional<Picture> there, edge;
                for (const auto& tile : m_order.tiles)
                    for (const Picture& p : tile) {
                        if (p.odd)
                            continue;
                        if (p.play / 1000 == place / 1000 && (!there || p.play < there->play))
                            there = p;
                        if (next && p.play > place && (!edge || p.play < edge->play))
                            edge = p;
                        if (!next && p.play < place && (!edge || p.play > edge->play))
                            edge = p;
                    }
                if (next)
                    m_control->NextRecord();
                else
                    m_control->PreRecord();
                RunTicks(3);
                const std::vector<Delivered> shown = m_recorder.Take();
                Follow(shown);
                const std::optional<Picture> target = there ? there : edge;
                if (!target) {
                    EXPECT_TRUE(shown.empty()) << what << ": moved though no recording lies that way";
                    continue;
                }
                ExpectShownAt(shown, target->recording, target->second, what);
            }
        }
    }

    PlayOrder m_order;
    std::vector<Delivered> m_still;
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
                             {kRecords, "nextAndPreviousRecord"}};

struct TableEntry {
    size_t caseIndex;
    ModeRun run;
};

void PrintTo(const TableEntry& e, std::ostream* os) { *os << CaseName(Cases()[e.caseIndex]) << ", " << e.run.name; }

std::vector<TableEntry> Table()
{
    std::vector<TableEntry> out;
    const std::vector<Case> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i)
        for (const ModeRun& run : kModeRuns)
            if (cases[i].modes & run.mode)
                out.push_back({i, run});
    return out;
}

class PlayOrderTable : public PlayOrderTableTest, public ::testing::WithParamInterface<TableEntry> {};

TEST_P(PlayOrderTable, MovesAlongThePlayOrderOfTheSet)
{
    Load(Cases()[GetParam().caseIndex]);
    switch (GetParam().run.mode) {
    case kX1: CheckX1(); break;
    case kX2: CheckFast(2); break;
    case kX16: CheckFast(16); break;
    case kBack1: CheckFast(-1); break;
    case kBack16: CheckFast(-16); break;
    case kStepForward: CheckSteps(true); break;
    case kStepBack: CheckSteps(false); break;
    case kSeeks: CheckSeeks(); break;
    case kRecords: CheckRecords(); break;
    default: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayOrderTable, ::testing::ValuesIn(Table()), [](const auto& info) {
    std::string name = CaseName(Cases()[info.param.caseIndex]) + "_" + info.param.run.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Loading a backup set through the viewer controller: layouts, big mode, the
// memory budget, the pass phrase, the time line's daylight-saving spans and
// marks, and what the user interface is told.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "ViewerTestBase.h"
#include "support/ScopedTz.h"
#include "backup/TimeZone.h"

namespace {

// Gives n equal specs; a test then changes single entries where one channel has to differ.
std::vector<ChannelSpec> Channels(int n, ChannelSpec spec = {})
{
    return std::vector<ChannelSpec>(size_t(n), spec);
}

// Returns the argument of every SetSplitMode call in order, so "SetSplitMode:6" gives 6. Comparing
// the whole list with one value also proves that the mode was set exactly once.
std::vector<int32_t> SplitModes(CCallLog& log)
{
    std::vector<int32_t> modes;
    for (const std::string& call : log.Named("SetSplitMode"))
        modes.push_back(std::stoi(call.substr(call.find(':') + 1)));
    return modes;
}

// The load picks a split with room for all groups: 5 groups go into 6 tiles, 7 into 9, 10 into 12
// and 13 into 16. The layout id is a number of its own, for example 16 for the split into 6, so
// the two are checked apart.
TEST_F(ViewerTest, LayoutFollowsTheGroupCountAndTheCdDrive)
{
    struct Case {
        int groups;
        int32_t cd;
        int32_t splitMode, layoutId;
        size_t streams;
    } cases[] = {
        {1, 0, 1, 0, 1},   {2, 0, 4, 1, 2},   {4, 0, 4, 1, 4},    {5, 0, 6, 16, 5},
        {7, 0, 9, 5, 7},   {10, 0, 12, 6, 10}, {13, 0, 16, 8, 13}, {16, 0, 16, 8, 16},
        // From a CD-ROM drive: one tile, one stream, every group still in a tile.
        {5, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // The checks below count calls from zero, so each case needs its own fresh start. The
        // drive flag is set after it and before the load, which depends on it.
        Restart();
        m_ui->main.cdDrive = c.cd;
        ASSERT_EQ(Load(WriteAll(Channels(c.groups))), 1) << c.groups;
        EXPECT_EQ(SplitModes(m_ui->main.log), std::vector<int32_t>{c.splitMode}) << c.groups;
        EXPECT_EQ(m_ui->tiles.layout, c.layoutId) << c.groups;
        EXPECT_EQ(m_core->GetLayout(), c.layoutId) << c.groups;
        // Streams and tiles are separate counts. The CD case has one stream although SetTileStream
        // is called for all 5 groups.
        EXPECT_EQ(m_core->GetPlayControl().GetStreamMap().size(), c.streams) << c.groups;
        EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), size_t(c.groups)) << c.groups;
        EXPECT_EQ(m_ui->main.log.Count("RestrictToQuadSplit"), 0u) << c.groups;
        EXPECT_EQ(m_core->IsLoaded(), 1);
    }
}

// The two sizes enclose the limit: 1920 x 1200 is 2,304,000 pixels and stays in normal mode, while
// 1920 x 1280 is 2,457,600 and switches to big mode. Being larger than 1920 x 1080 (2,073,600) is
// therefore not enough.
TEST_F(ViewerTest, BigModeStartsAboveTheFullHdPixelCount)
{
    struct Case {
        int32_t width, height;
        bool big;
    } cases[] = {{1920, 1280, true}, {1920, 1200, false}};
    for (const Case& c : cases) {
        Restart();
        std::vector<ChannelSpec> specs = Channels(5);
        // Only one of the five channels is large, and not the first, so a single one must be
        // enough to switch the whole set.
        specs[3].width = c.width;
        specs[3].height = c.height;
        ASSERT_EQ(Load(WriteAll(specs)), 1);
        EXPECT_EQ(m_ui->main.log.Count("RestrictToQuadSplit"), c.big ? 1u : 0u) << c.height;
        // Five groups would normally get the split into 6; big mode holds it at 4.
        EXPECT_EQ(SplitModes(m_ui->main.log), std::vector<int32_t>{c.big ? 4 : 6}) << c.height;
        // Every group gets its tile; in big mode only tiles 0 to 3 get a stream.
        EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), 5u);
        const StreamMap& streams = m_core->GetPlayControl().GetStreamMap();
        EXPECT_EQ(streams.size(), c.big ? 4u : 5u) << c.height;
        // Key 4 is the fifth tile, the first one that big mode leaves without a stream.
        EXPECT_EQ(streams.count(4), c.big ? 0u : 1u) << c.height;
        EXPECT_EQ(m_ui->cameras.log.Count("MarkChannelShown"), 5u);
    }
}

// The cases enclose the smaller limit: 14 channels of 81,223,680 bytes (1,137,131,520) fit, but 5
// of 230,522,880 (1,152,614,400) do not. With the wow64 flag set the larger limit applies, and all
// 16 H.265 channels are placed.
TEST_F(ViewerTest, MemoryBudgetStopsPlacingChannelsWithOneMessage)
{
    struct Case {
        uint8_t codecCode;  // 3 H.264, 10 H.265
        int32_t width, height, wow64;
        size_t placed;
    } cases[] = {
        {10, 1920, 1080, 0, 14},  // 81,223,680 bytes each
        {10, 1920, 1080, 1, 16},
        {3, 1920, 1080, 0, 16},   // 64,634,880 bytes each
        {3, 3840, 2160, 0, 4},    // 230,522,880 bytes each
        {10, 3840, 2160, 0, 4},
    };
    for (const Case& c : cases) {
        // The flag is given at the start because it selects the limit that the load works with.
        Restart(c.wow64);
        ChannelSpec spec;
        spec.codecCode = c.codecCode;
        spec.width = c.width;
        spec.height = c.height;
        ASSERT_EQ(Load(WriteAll(Channels(16, spec))), 1);
        const std::string what = std::to_string(c.codecCode) + " " + std::to_string(c.height);
        EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), c.placed) << what;
        if (c.placed < 16) {
            // Between 2 and 12 channels are left out here, yet the load reports them with a single
            // message. The assertion comes first because the next lines index the list.
            ASSERT_EQ(m_ui->dialogs.messages.size(), 1u) << what;
            EXPECT_EQ(m_ui->dialogs.messages[0].title, "Vantory");
            EXPECT_EQ(m_ui->dialogs.messages[0].lines,
                      std::vector<std::string>{"Failed to call the image. (Insufficient resource)"});
            EXPECT_EQ(m_ui->dialogs.messages[0].buttons, kMessageButtonsOk);
            EXPECT_GE(m_ui->strings.languageSelections, 1);
        } else {
            EXPECT_TRUE(m_ui->dialogs.messages.empty()) << what;
        }
    }
}

// Encloses the larger limit: 13 streams need 2,996,797,440 bytes and fit, a fourteenth would make
// 3,227,320,320 and is refused. Under the smaller limit nothing fits beyond the 4 streams of the
// load.
TEST_F(ViewerTest, UnderTheLargerLimitThirteenUltraHdStreamsFit)
{
    EXPECT_EQ(CViewerCore().IsWow64(), 1);  // a 64-bit process
    // 16 channels of 3840 x 2160 (230,522,880 bytes each). Big mode gives
    // tiles 0 to 3 a stream; the others are put in again one by one through
    // the controller's own path (remove, then show from the camera list),
    // which asks the budget for each stream it makes.
    struct Case {
        int32_t wow64;
        int32_t fit;
    } cases[] = {{1, 13}, {0, 4}};
    ChannelSpec spec;
    spec.width = 3840;
    spec.height = 2160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wow64);
        Restart(c.wow64);
        ASSERT_EQ(Load(WriteAll(Channels(16, spec))), 1);
        ASSERT_EQ(m_core->GetPlayControl().GetStreamMap().size(), 4u);
        // The loop below works on tiles 4 to 15, which lie beyond the split into 4 that big mode
        // chose.
        m_core->SetLayout16();
        // The load has already marked channels as shown and, under the smaller limit, given its
        // own message. Both records are emptied so that the counts below cover the loop alone.
        m_ui->dialogs.messages.clear();
        m_ui->cameras.log.Clear();
        // Channel n belongs in tile n, so id serves as both the tile to select and the channel to
        // show.
        for (int32_t id = 4; id < 16; ++id) {
            m_core->SelectTile(id, 1);
            m_core->RemoveSelectedChannel();
            m_core->ShowChannel(id, spec.start);
        }
        // Sets are compared rather than sizes, so the test also proves which channels got through:
        // the lowest ids, in the order they were asked for.
        std::set<int32_t> streams, expected;
        for (const auto& entry : m_core->GetPlayControl().GetStreamMap())
            streams.insert(entry.first);
        for (int32_t id = 0; id < c.fit; ++id)
            expected.insert(id);
        EXPECT_EQ(streams, expected);
        // A refused channel must not stay behind in its tile, so the tiles from c.fit up report
        // -1.
        for (int32_t tile = 0; tile < 16; ++tile)
            EXPECT_EQ(m_core->GetTileChannel(tile), tile < c.fit ? tile : -1) << "tile " << tile;
        // Channels 0 to 3 were not touched in the loop, so 13 - 4 = 9 are marked under the larger
        // limit and none under the smaller one.
        EXPECT_EQ(m_ui->cameras.log.Count("MarkChannelShown"), size_t(c.fit - 4));
        // One message for each channel refused, and nothing else asked.
        ASSERT_EQ(m_ui->dialogs.messages.size(), size_t(16 - c.fit));
        for (const MessageRecord& message : m_ui->dialogs.messages)
            EXPECT_EQ(message.lines,
                      std::vector<std::string>{"Failed to call the image. (Insufficient resource)"});
    }
}

// A wrong phrase brings a refusal box and another dialog, up to three tries. Cancel ends the load
// at once without a box, even when the right phrase was typed. After either failure the main
// dialog is asked to close.
TEST_F(ViewerTest, PassPhraseIsAskedUntilEveryGroupAcceptsIt)
{
    using Answers = std::vector<std::pair<int32_t, std::string>>;
    struct Case {
        const char* what;
        Answers answers;
        int32_t loaded;
        int32_t runs;
        size_t refusals;
        bool closeRequested;
    } cases[] = {
        {"right", {{kDialogOk, "secret"}}, 1, 1, 0, false},
        {"wrong then right", {{kDialogOk, "bad"}, {kDialogOk, "secret"}}, 1, 2, 1, false},
        {"three wrong", {{kDialogOk, "a"}, {kDialogOk, "b"}, {kDialogOk, "c"}}, 0, 3, 3, true},
        {"cancelled", {{kDialogCancel, "secret"}}, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        Restart();
        ChannelSpec plain, locked;
        locked.passPhrase = "secret";
        // Only the second group is encrypted: it must still be asked for.
        const auto paths = WriteAll({plain, locked});
        // The fake dialog gets one answer for each time it is expected to run, in this order.
        m_ui->dialogs.passwords.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(Load(paths), c.loaded) << c.what;
        EXPECT_EQ(m_ui->dialogs.passwordRuns, c.runs) << c.what;
        // Each wrong phrase gives one box, including the third, after which the dialog does not
        // run again.
        ASSERT_EQ(m_ui->dialogs.boxes.size(), c.refusals) << c.what;
        for (const MessageRecord& box : m_ui->dialogs.boxes) {
            EXPECT_EQ(box.title, "Vantory");
            EXPECT_EQ(box.lines[0], "Invalid password. \r\nPlease enter a valid password.");
            EXPECT_EQ(box.buttons, 0x30);
        }
        EXPECT_EQ(m_ui->main.log.Count("RequestClose"), c.closeRequested ? 1u : 0u) << c.what;
        // The phrase is kept only when the load succeeds; after a failure the controller returns
        // an empty string, not the last text typed.
        EXPECT_STREQ(m_core->GetPassword(), c.loaded ? "secret" : "") << c.what;
        if (c.loaded)
            continue;
        // Nothing was placed; closing and later commands are safe.
        EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), 0u);
        // Closing must work although the load failed, and it still takes the tile display down,
        // exactly once.
        m_core->CloseAll();
        EXPECT_EQ(m_ui->tiles.log.Count("DestroyDisplay"), 1u);
        EXPECT_EQ(m_core->IsLoaded(), 0);
        // The refusals are dropped so that the one box expected next can come only from the play
        // command.
        m_ui->dialogs.boxes.clear();
        // The command returns 1 even with no set loaded; the box is what tells the user.
        EXPECT_EQ(m_core->DoCommand(VIEWER_PLAY, 1, 0), 1);
        ASSERT_EQ(m_ui->dialogs.boxes.size(), 1u);
        EXPECT_EQ(m_ui->dialogs.boxes[0].lines[0], "The Kav files don't found.");
        // A second close, after a command without a set, must pass as well.
        m_core->CloseAll();
    }
}

// The file is locked with the shortened phrase while the dialog returns the long one, so the load
// can succeed only if the controller cuts it at the same place.
TEST_F(ViewerTest, PassPhraseIsCutAt254BytesOnACharacterBoundary)
{
    // The single leading byte moves the two-byte characters to odd offsets. Without it, 254 bytes
    // would end exactly after the 127th character and nothing would be split.
    std::string typed = "a";
    for (int i = 0; i < 150; ++i)
        typed += "\xC3\xA9";  // é, two bytes
    // Byte 254 would split an é: the phrase keeps 253 bytes.
    const std::string kept = typed.substr(0, 253);
    ChannelSpec spec;
    spec.passPhrase = kept;
    const auto paths = WriteAll({spec});
    m_ui->dialogs.passwords = {{kDialogOk, typed}};
    ASSERT_EQ(Load(paths), 1);
    EXPECT_EQ(std::string(m_core->GetPassword()), kept);
}

// Turns the zone as a recording stores it into the Windows structure that the time functions take.
// Biases are minutes to add to local time to get UTC, so 300 means five hours behind UTC.
TIME_ZONE_INFORMATION ZoneOf(const KavTimeZone& k)
{
    // Zeroing matters: a year of 0 makes Windows read the dates as yearly rules, a month of 0
    // means no daylight saving, and StandardBias stays 0.
    TIME_ZONE_INFORMATION z{};
    z.Bias = k.bias;
    z.DaylightBias = k.daylightBias;
    z.DaylightDate.wMonth = k.daylight.month;
    // In a yearly rule wDay is not a day of the month but which occurrence of the weekday is
    // meant, so 2 with weekday 0 is the second Sunday.
    z.DaylightDate.wDay = k.daylight.week;
    z.DaylightDate.wDayOfWeek = k.daylight.dayOfWeek;
    z.DaylightDate.wHour = k.daylight.hour;
    z.StandardDate.wMonth = k.standard.month;
    z.StandardDate.wDay = k.standard.week;
    z.StandardDate.wDayOfWeek = k.standard.dayOfWeek;
    z.StandardDate.wHour = k.standard.hour;
    return z;
}

// Daylight time runs from the second Sunday in March at 2:00 to the first Sunday in November at
// 2:00, one hour ahead of the standard UTC-5.
const KavTimeZone kUsEastern{300, -60, {3, 2, 0, 2}, {11, 1, 0, 2}};
// Standard time is UTC+10. Daylight time starts on the first Sunday in October and ends on the
// first Sunday in April, so it runs across the new year.
const KavTimeZone kSydney{-600, -60, {10, 1, 0, 2}, {4, 1, 0, 3}};

// Each case loads one channel with one recorded segment and compares the pieces drawn on the time
// line, the controller's flag and the marks for the repeated hour.
TEST_F(ViewerTest, TimelineSpansSplitAtTheDaylightSavingChanges)
{
    struct Span {
        int64_t begin, end;
        int32_t extra;
    };
    const TIME_ZONE_INFORMATION us = ZoneOf(kUsEastern);
    // Capital letters are the start and end of daylight saving in the northern zone, small ones
    // those in the southern zone, as UTC seconds.
    const int64_t Q = DaylightStart(2021, us), R = DaylightEnd(2021, us);
    const TIME_ZONE_INFORMATION sydney = ZoneOf(kSydney);
    const int64_t q = DaylightStart(2021, sydney), r = DaylightEnd(2021, sydney);
    // In the southern zone daylight saving ends before it starts within one calendar year. The
    // southern case is built on that order.
    ASSERT_LT(r, q);
    struct Case {
        const char* what;
        KavTimeZone zone;
        int64_t s, e;
        // Both ends of a span belong to it, so the next one begins a second later: Q - 100 to Q -
        // 1 is followed by Q to Q + 100.
        std::vector<Span> spans;  // UTC
        // Expected to be 1 when the segment touches a change or lies near the end of daylight
        // saving, and 0 when it is a day away from both or the zone has no rule.
        int32_t dstFlag;
        bool marks;  // the first segment starts on the day daylight saving ends
    } cases[] = {
        {"across both changes", kUsEastern, Q - 86400, R + 86400,
         {{Q - 86400, Q - 1, 0}, {Q, R - 3601, 0}, {R - 3600, R - 1, 1}, {R, R + 86400, 0}}, 1,
         false},
        {"southern, across the end and the start", kSydney, r - 86400, q + 86400,
         {{r - 86400, r - 1, 0}, {r, r + 3599, 1}, {r + 3600, q + 86400, 0}}, 1, false},
        {"across the start", kUsEastern, Q - 100, Q + 100, {{Q - 100, Q - 1, 0}, {Q, Q + 100, 0}},
         1, false},
        {"across the repeated hour", kUsEastern, R - 100, R + 4000,
         {{R - 100, R - 1, 0}, {R, R + 3599, 1}, {R + 3600, R + 4000, 0}}, 1, true},
        {"from inside the repeated hour", kUsEastern, R + 100, R + 4000,
         {{R + 100, R + 3599, 1}, {R + 3600, R + 4000, 0}}, 1, true},
        {"into the repeated hour", kUsEastern, R - 100, R + 100, {{R - 100, R - 1, 0}, {R, R + 100, 1}},
         1, true},
        {"inside the repeated hour", kUsEastern, R + 10, R + 100, {{R + 10, R + 100, 1}}, 1, true},
        {"the hour before the end", kUsEastern, R - 3000, R - 10, {{R - 3000, R - 10, 0}}, 1, true},
        {"far from both", kUsEastern, Q + 86400, Q + 2 * 86400, {{Q + 86400, Q + 2 * 86400, 0}}, 0,
         false},
        {"no daylight rule", KavTimeZone{-540, 0, {}, {}}, R - 100, R + 4000,
         {{R - 100, R + 4000, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        Restart();
        ChannelSpec spec;
        spec.start = uint32_t(c.s);
        spec.zone = c.zone;
        // The file holds one unbroken segment, so any split in the result comes from the time line
        // code and not from a gap in the recording.
        spec.segments = {{uint32_t(c.s), uint32_t(c.e)}};
        ASSERT_EQ(Load(WriteAll({spec})), 1) << c.what;
        const TIME_ZONE_INFORMATION zone = ZoneOf(c.zone);
        std::vector<SpanRecord> expected;
        // The table is in UTC but the time line gets local time, so both ends are converted. The
        // expected row is 0 for the only channel, with type 1.
        for (const Span& s : c.spans)
            expected.push_back({0, 1, UtcToRecorderLocal(s.begin, zone),
                                UtcToRecorderLocal(s.end, zone), s.extra});
        EXPECT_EQ(m_ui->bar.timeline.spans, expected) << c.what;
        EXPECT_EQ(m_core->GetDstFlag(), c.dstFlag) << c.what;
        const auto& marks = m_ui->bar.timeline.dstRanges;
        // A mark is set on all 17 rows, not just on the row of the one channel, or on none at all.
        ASSERT_EQ(marks.size(), c.marks ? 17u : 0u) << c.what;
        // The mark starts at the local time the clocks go back to and is an hour long. The hour is
        // added after the conversion, so it is counted in local time.
        const int64_t local = UtcToRecorderLocal(R, zone);
        for (size_t row = 0; row < marks.size(); ++row)
            EXPECT_EQ(marks[row], (SpanRecord{int32_t(row), 0, local, local + 3600, 0})) << c.what;
    }
}

// A file cut short lost its zone with its trailer; the set's other file
// holds the recorder's. Its row of the time line shows the same local times
// as the other's, and the repeated hour is marked though the cut file is the
// last one loaded.
TEST_F(ViewerTest, TimelineShowsACutFileInItsRecordersLocalTime)
{
    const TIME_ZONE_INFORMATION us = ZoneOf(kUsEastern);
    const int64_t R = DaylightEnd(2021, us);
    ChannelSpec spec;
    spec.start = uint32_t(R - 100);
    // 400 seconds match the segment below, which runs from R - 100 to R + 299 with both ends
    // included.
    spec.seconds = 400;
    spec.zone = kUsEastern;
    spec.segments = {{uint32_t(R - 100), uint32_t(R + 299)}};
    const std::vector<std::string> paths = WriteAll({spec, spec});
    // Half the file holds roughly 200 of the 400 seconds. The change comes after 100, so the
    // shortened recording still reaches past it and must be split there.
    std::filesystem::resize_file(paths[1], std::filesystem::file_size(paths[1]) / 2);
    ASSERT_EQ(Load(paths), 1);

    std::vector<SpanRecord> rows[2];
    for (const SpanRecord& span : m_ui->bar.timeline.spans)
        if (span.row == 0 || span.row == 1)
            rows[span.row].push_back(span);
    ASSERT_EQ(rows[0].size(), 2u);
    ASSERT_FALSE(rows[1].empty());
    // Apart from the row number, the first span must equal the whole file's, since both recordings
    // run unbroken up to the change.
    EXPECT_EQ(rows[1][0], (SpanRecord{1, rows[0][0].type, rows[0][0].begin, rows[0][0].end, 0}));
    ASSERT_EQ(rows[1].size(), 2u) << "split at the change like the other's";
    // Only the start is compared: the cut recording stops earlier, so the ends of the second spans
    // differ.
    EXPECT_EQ(rows[1][1].begin, rows[0][1].begin);
    EXPECT_EQ(rows[1][1].extra, 1);
    EXPECT_EQ(m_core->GetDstFlag(), 1);
    const auto& marks = m_ui->bar.timeline.dstRanges;
    ASSERT_EQ(marks.size(), 17u);
    const int64_t local = UtcToRecorderLocal(R, us);
    for (size_t row = 0; row < marks.size(); ++row)
        EXPECT_EQ(marks[row], (SpanRecord{int32_t(row), 0, local, local + 3600, 0})) << row;
}

// A zone whose clocks go back by half an hour: the repeated span and the
// mark are half an hour long, checked against the tz database.
TEST_F(ViewerTest, TimelineMarksTheRepeatedHalfHourOfAHalfHourZone)
{
    // Sets the time zone used by ScopedTz::Local while the test runs. The expected times then come
    // from the tz database and not from the conversion code under test.
    ScopedTz tz("Australia/Lord_Howe");
    // Standard time is 630 minutes (10:30) ahead of UTC, and daylight time adds only 30 more.
    const KavTimeZone lordHowe{-630, -30, {10, 1, 0, 2}, {4, 1, 0, 2}};
    // 2021-04-04 02:00 daylight time: clocks go back to 01:30.
    const int64_t R = ScopedTz::Utc(2021, 4, 4, 2, 0, 1);
    // R - 1800 is 01:30 in daylight time and R is 01:30 in standard time, so both give the same
    // local value. This confirms that R is the moment of the change.
    ASSERT_EQ(ScopedTz::Local(R), ScopedTz::Local(R - 1800)) << "01:30 twice";
    ChannelSpec spec;
    spec.start = uint32_t(R - 100);
    spec.zone = lordHowe;
    spec.segments = {{uint32_t(R - 100), uint32_t(R + 4000)}};
    ASSERT_EQ(Load(WriteAll({spec})), 1);
    // Builds an expected piece of row 0 from UTC ends, converted through the tz database.
    auto span = [](int64_t b, int64_t e, int32_t extra) {
        return SpanRecord{0, 1, ScopedTz::Local(b), ScopedTz::Local(e), extra};
    };
    // The repeated span is 30 x 60 = 1800 seconds, R to R + 1799. A fixed hour would wrongly reach
    // R + 3599.
    EXPECT_EQ(m_ui->bar.timeline.spans,
              (std::vector<SpanRecord>{span(R - 100, R - 1, 0), span(R, R + 1799, 1), span(R + 1800, R + 4000, 0)}));
    const auto& marks = m_ui->bar.timeline.dstRanges;
    ASSERT_EQ(marks.size(), 17u);
    const int64_t local = ScopedTz::Local(R);
    // The marks too must be 1800 seconds long and not an hour, on all 17 rows.
    for (size_t row = 0; row < marks.size(); ++row)
        EXPECT_EQ(marks[row], (SpanRecord{int32_t(row), 0, local, local + 1800, 0})) << row;
    EXPECT_EQ(m_core->GetDstFlag(), 1);
}

// List files name groups up to group064 (ids 0-63). The time line has a row
// for every id up to the highest and, past them, one for "no channel"; the
// daylight-saving mark covers every row.
TEST_F(ViewerTest, TimelineRowsFollowTheHighestChannelId)
{
    const TIME_ZONE_INFORMATION us = ZoneOf(kUsEastern);
    const int64_t R = DaylightEnd(2021, us);
    ChannelSpec spec;
    spec.start = uint32_t(R - 100);
    spec.zone = kUsEastern;
    spec.segments = {{uint32_t(R - 100), uint32_t(R + 4000)}};
    struct Case {
        std::vector<int> numbers;  // list-file group numbers
        // There are at least 17 rows, the last of them for "no channel". Group 17 has id 16 and
        // would take that row, so the count grows to 18; group 64 has id 63 and needs 65.
        int32_t rows, noChannelRow;
        // Tiles are filled in order without gaps, whatever the group numbers are, so the first
        // empty tile equals the number of groups.
        int32_t emptyTile;  // a tile without a channel
    } cases[] = {
        {{1, 2}, 17, 16, 2},
        {{17}, 18, 17, 1},
        {{17, 40, 64}, 65, 64, 3},
    };
    for (const Case& c : cases) {
        Restart();
        std::vector<std::pair<int, ChannelSpec>> groups;
        for (int n : c.numbers)
            groups.push_back({n, spec});
        WriteListSet(groups);
        const std::string what = std::to_string(c.numbers.back());
        // No paths are passed: the set is found through the list files just written.
        ASSERT_EQ(Load({}), 1) << what;
        EXPECT_EQ(m_ui->bar.timeline.log.Named("SetRowCount"),
                  std::vector<std::string>{"SetRowCount:" + std::to_string(c.rows)})
            << what;
        // Sets, because the segment runs across the change and so gives a row several spans; only
        // which rows are used matters here.
        std::set<int32_t> spanRows, markRows;
        for (const SpanRecord& span : m_ui->bar.timeline.spans)
            spanRows.insert(span.row);
        for (const SpanRecord& mark : m_ui->bar.timeline.dstRanges)
            markRows.insert(mark.row);
        std::set<int32_t> ids;
        for (int n : c.numbers)
            ids.insert(n - 1);
        EXPECT_EQ(spanRows, ids) << what;
        // With as many different rows as the time line has, and c.rows - 1 as the highest, no row
        // from 0 up is left without a mark.
        EXPECT_EQ(markRows.size(), size_t(c.rows)) << what;
        EXPECT_EQ(*markRows.rbegin(), c.rows - 1) << what;

        m_ui->bar.timeline.log.Clear();
        // The last group sits in the last filled tile, but the row follows its id: with groups 17,
        // 40 and 64, tile 2 selects row 63.
        m_core->SelectTile(int32_t(c.numbers.size()) - 1, 1);
        const std::string last = std::to_string(c.numbers.back() - 1);
        EXPECT_EQ(m_ui->bar.timeline.log.Calls(),
                  (std::vector<std::string>{"SelectRow:" + last, "SetTopRow:" + last}))
            << what;
        m_ui->bar.timeline.log.Clear();
        // A tile without a channel selects the extra last row, so no channel's row looks selected.
        m_core->SelectTile(c.emptyTile, 1);
        const std::string none = std::to_string(c.noChannelRow);
        EXPECT_EQ(m_ui->bar.timeline.log.Calls(),
                  (std::vector<std::string>{"SelectRow:" + none, "SetTopRow:" + none}))
            << what;
    }
}

// Compares complete lists of calls, so the order counts too: cameras are added before they are
// marked as shown, and one is selected only after that.
TEST_F(ViewerTest, LoadingTellsTheUserInterfaceAndPositionsPlayback)
{
    ChannelSpec first;
    first.title = "Gate";
    first.gps = true;
    first.viewIndex = 3;  // a fisheye recording
    first.lensType = 2;
    first.mountType = 1;
    ChannelSpec second;
    second.title = "Yard";
    // The later start makes the two channels differ, so the start and end of the whole set can be
    // told apart from those of one channel.
    second.start = first.start + 100;
    const auto paths = WriteAll({first, second});
    // Throws away the debug output captured so far, so that what is captured afterwards belongs to
    // this load.
    platform::CDebugSink::TakeCaptured();
    ASSERT_EQ(Load(paths), 1);

    EXPECT_EQ(m_ui->cameras.log.Calls(),
              (std::vector<std::string>{"SetGpsAvailable:1", "AddCamera:Gate,0", "AddCamera:Yard,1",
                                        "MarkChannelShown:0", "MarkChannelShown:1",
                                        "SelectChannel:0", "ClearPolyline",
                                        // The first picture, sent by the seek that ends the
                                        // load, carries a GPS text: its fix outlives the clear.
                                        "ParseGpsSentence:" + std::to_string(first.start) + ",GPRMC,fix"}));
    EXPECT_EQ(m_core->HasGpsData(), 1);
    EXPECT_EQ(m_core->GetWorkFolder(), m_folder.Path());
    EXPECT_EQ(m_core->GetMainWindow(), &m_ui->main);
    EXPECT_EQ(CViewerCore::GetTileWindow(), &m_ui->tiles.display);
    EXPECT_EQ(m_ui->bar.timeline.log.Calls(),
              (std::vector<std::string>{"SetRowCount:17",
                                        "SetCurrentTime:" + std::to_string(first.start) + ",0",
                                        "UpdateRowRanges", "SelectRow:0", "SetTopRow:0"}));
    // The range covers all channels: its start comes from the first one and its end from the
    // second, which starts 100 seconds later.
    EXPECT_EQ(m_core->GetPlayControl().GetStartTime(), first.start);
    EXPECT_EQ(m_core->GetPlayControl().GetEndTime(), second.start + 1);
    // The recorded fisheye settings of tile 0's group reach the dewarp toolbar.
    const CFileGroup* group0 = m_core->GetFileSet().GetGroup(0);
    // Only the last call counts, since the toolbar may be set more than once during a load. The
    // lens is compared with the group's own id instead of the 2 written to the file; mount and
    // view arrive as they were written.
    EXPECT_EQ(m_ui->main.log.Named("SetDewarpLens").back(),
              "SetDewarpLens:" + std::to_string(group0->GetLensId()));
    EXPECT_EQ(m_ui->main.log.Named("SetDewarpMount").back(), "SetDewarpMount:1");
    EXPECT_EQ(m_ui->main.log.Named("SetDewarpView").back(), "SetDewarpView:3");
    EXPECT_EQ(m_core->GetSelectedTile(), 0);
    EXPECT_EQ(m_core->GetTileChannel(1), 1);
    EXPECT_EQ(m_core->GetChannelTile(1), 1);
    // The load ends with a seek to the start of the set and leaves the controller stopped, so
    // nothing plays until a command asks for it.
    EXPECT_EQ(LastSeekSecond(), int64_t(first.start));
    EXPECT_EQ(m_core->GetLastCommand(), VIEWER_STOP);
}

// The seek that ends the load positions the first channels; the inserts
// before it do not read and decode the same pictures as well.
TEST_F(ViewerTest, LoadingDecodesEachFirstPictureOnce)
{
    ChannelSpec first;
    ChannelSpec second;
    // Decode calls are told apart below by second and stamp alone. The shift of 100 seconds keeps
    // the two channels from sharing a key, which would look like a double decode.
    second.start = first.start + 100;
    ASSERT_EQ(Load(WriteAll({first, second})), 1);

    // The record of decode calls is shared with the decoding side, so the lock is held for as long
    // as the reference below is used.
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    const std::vector<FakeDecodeCall>& decodes = FakeEngine().decodes;
    std::set<std::pair<uint32_t, uint32_t>> firstSeconds, pictures;
    for (const FakeDecodeCall& call : decodes) {
        // insert reports false when the pair is already there, which means that the same picture
        // was decoded a second time.
        EXPECT_TRUE(pictures.insert({call.second, call.stamp}).second)
            << "decoded twice: second " << call.second << ", stamp " << call.stamp;
        // Stamp 0 marks the first picture of a second. Collecting these shows that the load did
        // decode something, as an empty record would pass the check for duplicates.
        if (call.stamp == 0)
            firstSeconds.insert({call.second, 0});
    }
    // Both channels' first pictures were decoded.
    EXPECT_EQ(firstSeconds, (std::set<std::pair<uint32_t, uint32_t>>{{first.start, 0}, {second.start, 0}}));
}

// Finding no set is a silent failure: the load returns 0 without a box or message. Closing
// afterwards must still work.
TEST_F(ViewerTest, NoSetFoundLoadsNothingAndShowsNothing)
{
    EXPECT_EQ(Load({}), 0);
    EXPECT_EQ(m_core->IsLoaded(), 0);
    EXPECT_TRUE(m_ui->dialogs.boxes.empty());
    EXPECT_TRUE(m_ui->dialogs.messages.empty());
    EXPECT_EQ(m_ui->tiles.log.Count("SetTileStream"), 0u);
    m_core->CloseAll();
}

}  // namespace

// A copy of an encrypted channel cut short (its trailer and check block gone)
// still asks for the pass phrase, and only the right one opens the set.
TEST_F(ViewerTest, PassPhraseIsAskedForAnEncryptedFileCutShort)
{
    // The right phrase opens the set at the first try; a wrong one is asked for three times before
    // the load gives up.
    const struct {
        const char* typed;
        int32_t loaded;
        int32_t runs;
    } cases[] = {{"secret", 1, 1}, {"bad", 0, 3}};
    for (const auto& c : cases) {
        Restart();
        ChannelSpec plain, locked;
        locked.passPhrase = "secret";
        const auto paths = WriteAll({plain, locked});
        // One byte less is enough for the file to count as cut, so it is scanned instead of being
        // read through its trailer.
        std::filesystem::resize_file(paths[1], std::filesystem::file_size(paths[1]) - 1);
        // Three answers are supplied in both cases. The right phrase uses only the first, and the
        // count of runs proves that the rest were not asked for.
        m_ui->dialogs.passwords.assign(3, {kDialogOk, c.typed});
        EXPECT_EQ(Load(paths), c.loaded) << c.typed;
        EXPECT_EQ(m_ui->dialogs.passwordRuns, c.runs) << c.typed;
        // The group exists even when the phrase was refused, so it can be inspected after a failed
        // load. The check comes first because the next line uses the pointer.
        ASSERT_TRUE(m_core->GetFileSet().GetGroup(1)) << c.typed;
        // True for the wrong phrase as well: the scan of the cut file does not depend on the
        // phrase being accepted.
        EXPECT_EQ(m_core->GetFileSet().GetGroup(1)->GetFile(0)->WasScanned(), true) << c.typed;
        m_core->CloseAll();
    }
}

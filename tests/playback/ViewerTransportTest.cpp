// The viewer controller's transport: the dispatcher's state table, the
// commands without a set, the reported time, seeking from the time line
// across the daylight-saving changes, the forged-video notice and the
// selection of a tile.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ViewerTestBase.h"
#include "support/ScopedTz.h"
#include "backup/TimeZone.h"

namespace {

// Returns the newest logged call of that name, or an empty string when there is none, so a missing
// call fails the comparison instead of reading the back of an empty vector.
std::string LastOf(CCallLog& log, const std::string& name)
{
    const auto calls = log.Named(name);
    return calls.empty() ? "" : calls.back();
}

// Runs the commands as one continuous session on a single core. Each row starts from the state the
// row above it left, so rows can't be reordered or removed alone: "fast forward after it" expects
// command 3 with slow mode off only because the play before it ended slow mode.
TEST_F(ViewerTest, DispatcherKeepsTheTransportState)
{
    ASSERT_EQ(Load(WriteAll({ChannelSpec{}})), 1);
    CViewerCore& core = *m_core;
    struct Row {
        const char* what;
        std::function<void()> command;
        int32_t last, slow, speed;
        const char* text;  // nullptr: unchanged
        // Compared with the newest EnableSoundControls call. Speed 1 goes with 1, while -1 gives 0
        // like the other speeds; the seek row expects 1 although its speed is 2.
        int32_t sound;
        size_t watermarkResets;  // in total
    } rows[] = {
        {"slow 1/4", [&] { core.SlowPlay(4); }, 4, 1, 4, "1/4", 0, 0},
        {"slow -1/2", [&] { core.SlowPlay(-2); }, 4, 1, -2, "-1/2", 0, 0},
        {"slow -1", [&] { core.SlowPlay(-1); }, 4, 1, -1, "-1", 0, 0},
        {"slow 1", [&] { core.SlowPlay(1); }, 4, 1, 1, "1", 1, 0},
        // Play ends slow mode; at a speed other than 1 it resets the watermark button.
        {"play -8", [&] { core.DoCommand(VIEWER_PLAY, -8, core.GetCurrentTime()); }, 3, 0, -8, "-8",
         0, 1},
        {"slow 1/2", [&] { core.SlowPlay(2); }, 4, 1, 2, "1/2", 0, 1},
        {"change speed in slow mode", [&] { core.ChangeSpeed(4); }, 4, 1, 4, "1/4", 0, 1},
        // The camera list's double click plays at 1: the next fast forward is fast.
        {"play 1 after slow", [&] { core.DoCommand(VIEWER_PLAY, 1, core.GetCurrentTime()); }, 3, 0, 1,
         "1", 1, 1},
        {"fast forward after it", [&] { core.ChangeSpeed(2); }, 3, 0, 2, "2", 0, 2},
        {"pause", [&] { core.Pause(); }, 2, 0, 1, "", 1, 2},
        {"play", [&] { core.Play(); }, 3, 0, 1, "1", 1, 2},
        {"play 4", [&] { core.ChangeSpeed(4); }, 3, 0, 4, "4", 0, 3},
        {"step forward", [&] { core.Step(VIEWER_STEP_FORWARD); }, 6, 0, 1, nullptr, 1, 3},
        {"step backward", [&] { core.Step(VIEWER_STEP_BACKWARD); }, 7, 0, 1, nullptr, 1, 3},
        {"seek", [&] { core.DoCommand(VIEWER_SEEK, 2, core.GetCurrentTime() + 1); }, 7, 0, 2,
         nullptr, 1, 3},
        {"stop", [&] { core.Stop(); }, 1, 0, 1, "", 1, 3},
    };
    for (const Row& row : rows) {
        // Taken before the command because rows with a null text compare against it. After "play
        // 4" the text is "4"; the step forward sets the speed to 1 yet must leave "4" on the time
        // line, and only the stop empties it.
        const std::string before = m_ui->bar.timeline.speedText;
        row.command();
        EXPECT_EQ(core.GetLastCommand(), row.last) << row.what;
        EXPECT_EQ(core.IsSlowMode(), row.slow) << row.what;
        EXPECT_EQ(core.GetSpeed(), row.speed) << row.what;
        EXPECT_EQ(m_ui->bar.timeline.speedText, row.text ? row.text : before) << row.what;
        EXPECT_EQ(LastOf(m_ui->main.log, "EnableSoundControls"),
                  "EnableSoundControls:" + std::to_string(row.sound))
            << row.what;
        // A running total, so a row that must not reset the button repeats the number above it:
        // play at -8 makes it 1, play at 1 leaves it there, and speeds 2 and 4 raise it to 2 and
        // 3.
        EXPECT_EQ(m_ui->main.log.Count("ResetWatermarkButton"), row.watermarkResets) << row.what;
    }
    EXPECT_EQ(m_ui->bar.log.Count("ResetButtons"), 1u);
    // Stop and every seek clear the GPS track.
    EXPECT_GE(m_ui->cameras.log.Count("ClearPolyline"), 3u);
    // With a set loaded none of these commands may open a message box; the same commands without a
    // set are covered further down.
    EXPECT_TRUE(m_ui->dialogs.boxes.empty());
}

// A seek stops the display timer first and starts it again last, which the order of the tile log
// proves. A backward seek with nothing before it is turned into a stop and must touch neither the
// timer nor the stream.
TEST_F(ViewerTest, SeekKeepsTheDisplayTimerOffWhileItRunsAndBackwardAtTheStartStops)
{
    ChannelSpec spec;
    ASSERT_EQ(Load(WriteAll({spec})), 1);
    m_ui->tiles.log.Clear();
    // Drains the debug lines captured so far, so that LastSeekSecond can only find a seek made
    // after this point.
    platform::CDebugSink::TakeCaptured();
    m_core->DoCommand(VIEWER_SEEK, 1, spec.start + 1);
    EXPECT_EQ(LastSeekSecond(), int64_t(spec.start + 1));
    EXPECT_EQ(m_ui->tiles.log.Calls(),
              (std::vector<std::string>{"StopDisplayTimer", "StartDisplayTimer"}));

    // Backward at (or before) the set's start: the playback bar's stop, nothing else.
    m_core->DoCommand(VIEWER_SEEK, 1, spec.start);
    m_ui->tiles.log.Clear();
    platform::CDebugSink::TakeCaptured();
    // The first value is the boundary itself and the second lies five seconds before it; both have
    // to take the stop path.
    for (uint32_t at : {spec.start, spec.start - 5}) {
        EXPECT_EQ(m_core->DoCommand(VIEWER_SEEK, -4, at), 0);
        // The requested -4 is not kept: the speed reads 1 after the stop.
        EXPECT_EQ(m_core->GetSpeed(), 1);
    }
    // The bar's log is not cleared in this test, so exactly two stops for the two loop passes also
    // shows that the forward seeks above, even the one to the very start, caused none.
    EXPECT_EQ(m_ui->bar.log.Count("OnStop"), 2u);
    EXPECT_TRUE(m_ui->tiles.log.Calls().empty());
    // -1 means that no seek was captured since the drain above the loop.
    EXPECT_EQ(LastSeekSecond(), -1);
}

// An empty load returns 0 and leaves the core without a set. Most commands then show one box and
// request one pause, with two exceptions: Pause shows no box, and the two record commands show the
// box but request no pause.
TEST_F(ViewerTest, WithoutASetCommandsShowTheNoFilesBoxAndAskForAPause)
{
    ASSERT_EQ(Load({}), 0);
    CViewerCore& core = *m_core;
    struct Case {
        const char* what;
        std::function<void()> command;
        size_t boxes;
        int32_t pauses;
    } cases[] = {
        {"play", [&] { core.Play(); }, 1, 1},
        {"stop", [&] { core.Stop(); }, 1, 1},
        {"pause", [&] { core.Pause(); }, 0, 1},
        {"step", [&] { core.Step(VIEWER_STEP_FORWARD); }, 1, 1},
        {"seek", [&] { core.SeekWithDst(1'700'000'000); }, 1, 1},
        {"change speed", [&] { core.ChangeSpeed(2); }, 1, 1},
        {"next record", [&] { core.NextRecord(); }, 1, 0},
        {"previous record", [&] { core.PreRecord(); }, 1, 0},
    };
    for (const Case& c : cases) {
        // Boxes and pauses are cleared for each command, so the expected numbers are per command
        // and not totals, unlike the state table above.
        m_ui->dialogs.boxes.clear();
        m_ui->bar.pauses = 0;
        c.command();
        ASSERT_EQ(m_ui->dialogs.boxes.size(), c.boxes) << c.what;
        for (const MessageRecord& box : m_ui->dialogs.boxes) {
            EXPECT_EQ(box.lines[0], "The Kav files don't found.") << c.what;
            EXPECT_EQ(box.title, "Vantory");
            EXPECT_EQ(box.buttons, 0x30);
        }
        EXPECT_EQ(m_ui->bar.pauses.load(), c.pauses) << c.what;
    }
    // Called directly, the dispatcher reports the refusal by returning 1, and the refused play is
    // not recorded: the last command reads as a stop.
    EXPECT_EQ(core.DoCommand(VIEWER_PLAY, 1, 0), 1);
    EXPECT_EQ(core.GetLastCommand(), VIEWER_STOP);
}

// The three steps share one core and build on each other: the seek happens while the play of the
// first step is paused, and the stop ends the play of the second. The start of the recording,
// start + 6 and the start again are the expected positions.
TEST_F(ViewerTest, PlayStartsWhereTheLoadTheSeekOrTheStopLeftThePictures)
{
    // No tile-window tick here: the commands alone must carry the position.
    ChannelSpec spec;
    // The seek below goes to start + 6, so the recording has to be longer than that.
    spec.seconds = 10;
    ASSERT_EQ(Load(WriteAll({spec})), 1);
    CKavPlayControl& play = m_core->GetPlayControl();
    struct Step {
        const char* what;
        std::function<void()> before;
        uint32_t from;
    } steps[] = {
        {"first play after loading", [] {}, spec.start},
        {"play after a paused seek",
         [&] {
             m_core->Pause();
             m_core->DoCommand(VIEWER_SEEK, 1, spec.start + 6);
         },
         spec.start + 6},
        {"play after a stop", [&] { m_core->Stop(); }, spec.start},
    };
    for (const Step& s : steps) {
        s.before();
        // Drained after the preparation, so the seek made there is not mistaken for one made by
        // Play.
        platform::CDebugSink::TakeCaptured();
        m_core->Play();
        const int64_t sought = LastSeekSecond();
        // Play may continue without a seek (-1) or seek to the expected second; a seek to another
        // second fails. The two checks that follow hold in both cases, for the play control's
        // position as well as the core's.
        EXPECT_TRUE(sought == -1 || sought == int64_t(s.from)) << s.what << ": sought " << sought;
        EXPECT_EQ(play.GetCurrentSecond(), s.from) << s.what;
        EXPECT_EQ(m_core->GetCurrentTime(), s.from) << s.what;
    }
}

// ChangeSpeed acts only on running pictures. Held by a pause and then by a stop, it must leave
// speed, last command and speed text alone, without a box or a pause request; that separates this
// case from having no set at all.
TEST_F(ViewerTest, ChangeSpeedWhilePausedOrStoppedDoesNothing)
{
    ASSERT_EQ(Load(WriteAll({ChannelSpec{}})), 1);
    for (auto hold : {&CViewerCore::Pause, &CViewerCore::Stop}) {
        (m_core.get()->*hold)();
        // Read after the hold, since Pause and Stop themselves change the last command and the
        // text.
        const int32_t last = m_core->GetLastCommand();
        const std::string text = m_ui->bar.timeline.speedText;
        m_core->ChangeSpeed(8);
        EXPECT_EQ(m_core->GetSpeed(), 1);
        EXPECT_EQ(m_core->GetLastCommand(), last);
        EXPECT_EQ(m_ui->bar.timeline.speedText, text);
    }
    EXPECT_TRUE(m_ui->dialogs.boxes.empty());
    EXPECT_EQ(m_ui->bar.pauses.load(), 0);
}

TEST_F(ViewerTest, ReportedTimeCountsOnlyFromVisibleTiles)
{
    ChannelSpec spec;
    ASSERT_EQ(Load(WriteAll({spec, spec})), 1);  // four-tile layout, channels 0 and 1
    m_ui->tiles.layout = 0;                       // now only tile 0 is visible
    struct Case {
        int32_t channel;
        bool counts;
    } cases[] = {{1, false}, {7, false}, {-1, false}, {0, true}};
    uint32_t utc = spec.start + 10;
    for (const Case& c : cases) {
        m_ui->bar.log.Clear();
        const uint32_t before = m_core->GetCurrentTime();
        // A new second for each case makes an accepted time distinguishable from a kept one: start
        // + 11, + 12 and + 13 are ignored, and start + 14 is taken over.
        ++utc;
        // The local time runs 3599 seconds ahead of UTC, so a mix-up shows: the core must keep the
        // UTC value and the time line must receive the local one.
        m_core->SetCurrentTime(int64_t(utc) + 3599, utc, c.channel);
        EXPECT_EQ(m_core->GetCurrentTime(), c.counts ? utc : before) << c.channel;
        EXPECT_EQ(m_ui->bar.log.Calls(),
                  c.counts ? std::vector<std::string>{"SetTimelineTime:" + std::to_string(utc + 3599)}
                           : std::vector<std::string>{})
            << c.channel;
    }
    // The tick also brought the workers' view of the layout up to date.
    EXPECT_EQ(m_core->GetLayout(), 0);
}

// The first two numbers are minutes: UTC is local time plus the first, and the second is added
// while daylight saving is on. In summer that is 300 - 60 = 240 minutes, so 12:00 local is 16:00
// UTC. The rules give month, which one in the month, weekday (0 is Sunday) and hour: the second
// Sunday of March and the first of November at 02:00.
const KavTimeZone kUsEastern{300, -60, {3, 2, 0, 2}, {11, 1, 0, 2}};
const KavTimeZone kNewfoundland{210, -60, {3, 2, 0, 2}, {11, 1, 0, 2}};
// East of Greenwich the offset is negative: 10:30 ahead of UTC, and 11:00 ahead in summer.
// Daylight saving starts in October and ends in April, so it spans the turn of the year.
const KavTimeZone kLordHowe{-630, -30, {10, 1, 0, 2}, {4, 1, 0, 2}};

// Turns a wall-clock reading into seconds without applying a zone. The conversion counts months
// from 0 and years from 1900, so March 2021 is passed as 2 and 121.
int64_t Local(int year, int month, int day, int hour, int minute)
{
    return CalendarToSeconds(0, minute, hour, day, month - 1, year - 1900);
}

// The same arithmetic as Local; the separate name only marks in the table which values are UTC and
// which are wall-clock readings.
int64_t Utc(int year, int month, int day, int hour, int minute)
{
    return Local(year, month, day, hour, minute);
}

// SeekWithDst receives wall-clock seconds and must seek to the right UTC second. A skipped time
// goes to the end of the gap. A repeated time is ambiguous, so the user is asked, but only when
// the recording touches a change; otherwise it is read as daylight time.
TEST_F(ViewerTest, SeekFromTheTimelineAcrossDaylightSavingChanges)
{
    // The day before the March change and the day after the November one, so a segment between
    // them touches both changes; the June segment of one minute touches none.
    const uint32_t march = uint32_t(Utc(2021, 3, 13, 12, 0));
    const uint32_t november = uint32_t(Utc(2021, 11, 8, 12, 0));
    const uint32_t june = uint32_t(Utc(2021, 6, 1, 12, 0));
    // Lord Howe Island moves its clocks by half an hour (02:00 to 02:30 on the
    // first Sunday of October, 02:00 back to 01:30 on the first Sunday of
    // April); the tz database's own rules are the oracle there.
    ScopedTz tz("Australia/Lord_Howe");
    const int kOn = 1, kOff = 0;
    // Contains both Lord Howe changes of 2021, on 4 April and 3 October.
    const std::pair<uint32_t, uint32_t> lordHoweYear{uint32_t(Utc(2021, 3, 1, 0, 0)), uint32_t(Utc(2021, 11, 1, 0, 0))};
    struct Case {
        const char* what;
        KavTimeZone zone;
        std::pair<uint32_t, uint32_t> segment;  // the DST flag is set when it touches a change
        int64_t local;
        // The answer the fake dialog gives: OK means daylight saving on, Cancel means off. For
        // 01:30 on 7 November in the Eastern zone, OK adds four hours (05:30 UTC) and Cancel five
        // (06:30 UTC).
        int32_t dstAnswer;
        int64_t expected;
        // How often the question was asked. It is 1 just for the repeated times in a recording
        // with a change. At Lord Howe that span is 01:30 to 02:00, so 01:15 and 02:15 must pass
        // without a question.
        int32_t dstRuns;
    } cases[] = {
        {"ordinary summer time", kUsEastern, {june, june + 60}, Local(2021, 6, 1, 12, 0), kDialogOk,
         Utc(2021, 6, 1, 16, 0), 0},
        {"skipped hour", kUsEastern, {march, november}, Local(2021, 3, 14, 2, 15), kDialogOk,
         Utc(2021, 3, 14, 7, 0), 0},
        // Half-hour zone: the gap's end, not the start of the UTC hour (05:00, still 01:30 local).
        {"skipped hour, -3:30", kNewfoundland, {march, november}, Local(2021, 3, 14, 2, 15),
         kDialogOk, Utc(2021, 3, 14, 5, 30), 0},
        {"repeated hour, no change recorded", kUsEastern, {june, june + 60},
         Local(2021, 11, 7, 1, 30), kDialogOk, Utc(2021, 11, 7, 5, 30), 0},
        {"repeated hour, DST on", kUsEastern, {march, november}, Local(2021, 11, 7, 1, 30),
         kDialogOk, Utc(2021, 11, 7, 5, 30), 1},
        {"repeated hour, DST off", kUsEastern, {march, november}, Local(2021, 11, 7, 1, 30),
         kDialogCancel, Utc(2021, 11, 7, 6, 30), 1},
        {"half hour: after the gap", kLordHowe, lordHoweYear, Local(2021, 10, 3, 2, 45), kDialogOk,
         ScopedTz::Utc(2021, 10, 3, 2, 45, kOn), 0},
        {"half hour: in the gap, its end", kLordHowe, lordHoweYear, Local(2021, 10, 3, 2, 15), kDialogOk,
         ScopedTz::Utc(2021, 10, 3, 2, 30, kOn), 0},
        {"half hour: before the repeated span", kLordHowe, lordHoweYear, Local(2021, 4, 4, 1, 15), kDialogOk,
         ScopedTz::Utc(2021, 4, 4, 1, 15, kOn), 0},
        {"half hour: repeated, DST on", kLordHowe, lordHoweYear, Local(2021, 4, 4, 1, 45), kDialogOk,
         ScopedTz::Utc(2021, 4, 4, 1, 45, kOn), 1},
        {"half hour: repeated, DST off", kLordHowe, lordHoweYear, Local(2021, 4, 4, 1, 45), kDialogCancel,
         ScopedTz::Utc(2021, 4, 4, 1, 45, kOff), 1},
        {"half hour: after the repeated span", kLordHowe, lordHoweYear, Local(2021, 4, 4, 2, 15), kDialogOk,
         ScopedTz::Utc(2021, 4, 4, 2, 15, kOff), 0},
    };
    // In the Lord Howe gap, 02:15 moves to 02:30 daylight time. At 11 hours ahead that is 15:30
    // UTC on the day before, the same instant as 02:00 standard time at 10:30 ahead, so the seek
    // lands exactly on the change.
    for (const Case& c : cases) {
        Restart();
        ChannelSpec spec;
        spec.start = c.segment.first;
        spec.zone = c.zone;
        spec.segments = {c.segment};
        ASSERT_EQ(Load(WriteAll({spec})), 1) << c.what;
        // Set before the seek, because the question is asked and answered inside SeekWithDst.
        m_ui->dialogs.dstAnswer = c.dstAnswer;
        platform::CDebugSink::TakeCaptured();
        m_core->SeekWithDst(c.local);
        EXPECT_EQ(LastSeekSecond(), c.expected) << c.what;
        EXPECT_EQ(m_ui->dialogs.dstRuns, c.dstRuns) << c.what;
    }
}

// The limit of twenty counts the title alone; a longer one is cut there and gets five dots. The
// 27-character title keeps A to T, one of exactly twenty stays whole, and the accented one has 21
// characters in 41 bytes, so it loses only its final Z.
TEST_F(ViewerTest, ForgedNoticeNamesTheChannelInTwentyCharactersAtMost)
{
    struct Case {
        const char* title;
        const char* shown;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1", "ABCDEFGHIJKLMNOPQRST....."},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        // Characters, not bytes; and a title is text, never a format.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9Z",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9....."},
        {"%s%n%x", "%s%n%x"},
    };
    for (const Case& c : cases) {
        Restart();
        ChannelSpec other, spec;
        // Only the second channel gets the title, so a notice that looked up the wrong channel
        // would show another name.
        spec.title = c.title;
        ASSERT_EQ(Load(WriteAll({other, spec})), 1);
        m_ui->main.log.Clear();
        // Posting only hands the channel number to the playback bar. The test then makes the
        // second call itself, and that one flashes the tile, shows the message and resets the
        // button.
        m_core->PostForgedNotice(1);
        EXPECT_EQ(m_ui->bar.log.Named("PostForgedNotice"), std::vector<std::string>{"PostForgedNotice:1"});
        m_core->ShowForgedNotice(1);
        EXPECT_EQ(m_ui->tiles.log.Named("FlashTile"), std::vector<std::string>{"FlashTile:1"});
        ASSERT_EQ(m_ui->dialogs.messages.size(), 1u) << c.title;
        const MessageRecord& m = m_ui->dialogs.messages[0];
        EXPECT_EQ(m.title, "Watermark");
        EXPECT_EQ(m.lines,
                  std::vector<std::string>{std::string(c.shown) + " channel video is a forged image."});
        EXPECT_EQ(m.buttons, kMessageButtonsOk);
        EXPECT_EQ(m_ui->main.log.Calls(),
                  (std::vector<std::string>{"ShowForgedWatermark", "ResetWatermarkButton"}));
    }
}

// The live check is on from loading; forged frames that reach the screen's
// queue before the first notice shows post notices of their own, and the user
// is told once.
TEST_F(ViewerTest, LiveWatermarkCheckIsOnFromLoadingAndReportsOnce)
{
    EXPECT_EQ(m_core->IsWatermarkCheckOn(), 0) << "nothing loaded";
    ASSERT_EQ(Load(WriteAll({ChannelSpec{}})), 1);
    EXPECT_EQ(m_core->IsWatermarkCheckOn(), 1);
    m_ui->main.log.Clear();
    // All three posts come before the first show, as with frames already queued. The first show
    // opens the message and the check reads off afterwards; the two remaining notices must then
    // pass silently.
    for (int frame = 0; frame < 3; ++frame)
        m_core->PostForgedNotice(1);
    for (int frame = 0; frame < 3; ++frame)
        m_core->ShowForgedNotice(1);
    EXPECT_EQ(m_ui->dialogs.messages.size(), 1u);
    EXPECT_EQ(m_ui->main.log.Count("ShowForgedWatermark"), 1u);
    EXPECT_EQ(m_core->IsWatermarkCheckOn(), 0) << "playing on is not interrupted again";
}

TEST_F(ViewerTest, SelectingATileUpdatesTheTimelineCameraListAndPanels)
{
    ChannelSpec spec;
    ASSERT_EQ(Load(WriteAll({spec, spec})), 1);
    // A tile without a channel: time-line row 16, no camera-list entry.
    m_ui->main.log.Clear();
    m_ui->bar.timeline.log.Clear();
    m_ui->cameras.log.Clear();
    // Two channels are loaded into a four-tile layout, so tile 3 is empty.
    m_core->SelectTile(3, 1);
    EXPECT_EQ(m_core->GetSelectedTile(), 3);
    EXPECT_EQ(m_ui->bar.timeline.log.Calls(),
              (std::vector<std::string>{"SelectRow:16", "SetTopRow:16"}));
    EXPECT_EQ(m_ui->cameras.log.Calls(), std::vector<std::string>{"SelectChannel:-1"});
    EXPECT_EQ(m_ui->main.log.Calls(),
              (std::vector<std::string>{"EnableZoomPanel:0", "SetRatioMode:1,1", "SetDewarpLens:1",
                                        "SetDewarpMount:2", "SetDewarpView:2",
                                        "SetRatioMode:1,0"}));

    // A tile with a stream: its picture, zoom, dewarp and aspect settings.
    m_core->GetFileSet().GetGroup(1)->SetKeepAspect(0);
    m_ui->main.log.Clear();
    m_ui->cameras.log.Clear();
    m_core->SelectTile(1, 1);
    EXPECT_EQ(m_ui->cameras.log.Calls(), std::vector<std::string>{"SelectChannel:1"});
    const auto calls = m_ui->main.log.Calls();
    // Seven calls are required, but those at index 3 to 5 are not compared, so a change in their
    // values would not fail here.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0], "EnableZoomPanel:1");
    // Just the fifteen letters of the name are compared; the arguments of the call are left open.
    EXPECT_EQ(calls[1].substr(0, 15), "DrawZoomPicture");
    EXPECT_EQ(calls[2], "SetZoomRect:0.25,0.25,0.5,0.5,400");
    // The leading 0 is the aspect setting given to group 1 above; the empty tile ended with 1,0
    // instead.
    EXPECT_EQ(calls[6], "SetRatioMode:0,1");

    // Without update only the container hears of it.
    m_ui->main.log.Clear();
    m_core->SelectTile(0, 0);
    EXPECT_EQ(m_core->GetSelectedTile(), 0);
    EXPECT_TRUE(m_ui->main.log.Calls().empty());
}

// Every case starts from sixteen tiles with tile 12 selected, which does not exist in layouts of
// one, four or nine. The selection moves to the first tile with a picture, or to tile 0 if there
// is none.
TEST_F(ViewerTest, SmallerLayoutsKeepTheSelectionInside)
{
    ChannelSpec spec;
    ASSERT_EQ(Load(WriteAll({spec, spec})), 1);  // channels 0 and 1 in tiles 0 and 1
    struct Case {
        const char* what;
        bool tileZeroEmpty, noneShown;
        int32_t tiles;
        // Order counts here: with four or nine tiles the new selection is made before the layout
        // shrinks, with one tile after it. The layout number is a code and not the tile count: 1,
        // 4, 9 and 16 tiles are 0, 1, 5 and 8.
        std::vector<std::string> calls;  // the container's, after selecting tile 12
    } cases[] = {
        {"four tiles", false, false, 4, {"SelectTile:0,1", "SetLayout:1,1"}},
        {"four tiles, tile 0 empty", true, false, 4, {"SelectTile:1,1", "SetLayout:1,1"}},
        {"nine tiles, none shown", true, true, 9, {"SelectTile:0,1", "SetLayout:5,1"}},
        {"one tile: selected after the change", false, false, 1, {"SetLayout:0,1", "SelectTile:0,1"}},
        {"sixteen tiles keep it", false, false, 16, {"SetLayout:8,1"}},
    };
    // Kept outside the loop so that a case can put back the groups an earlier case removed from
    // the tiles.
    CFileGroup* group0 = m_core->GetFileSet().GetGroup(0);
    CFileGroup* group1 = m_core->GetFileSet().GetGroup(1);
    for (const Case& c : cases) {
        m_ui->tiles.groups[0] = c.tileZeroEmpty ? nullptr : group0;
        m_ui->tiles.groups[1] = c.noneShown ? nullptr : group1;
        m_core->SetLayout(16);
        m_core->SelectTile(12, 1);
        // Cleared after the preparation, so that its own SetLayout and SelectTile calls stay out
        // of the comparison.
        m_ui->tiles.log.Clear();
        m_ui->main.log.Clear();
        m_core->SetLayout(c.tiles);
        EXPECT_EQ(m_ui->tiles.log.Calls(), c.calls) << c.what;
        EXPECT_EQ(m_ui->main.log.Named("SetSplitMode"),
                  std::vector<std::string>{"SetSplitMode:" + std::to_string(c.tiles)})
            << c.what;
        EXPECT_EQ(m_core->GetLayout(), m_ui->tiles.layout) << c.what;
    }
}

// The calls the render and scheduler threads make, made from a thread of
// their own: each reaches its interface in order, only through the calls
// that any thread may make (posting, queues), and the values the user
// interface set are read there as set.
TEST_F(ViewerTest, WorkerCallsReachTheirInterfaces)
{
    ASSERT_EQ(Load(WriteAll({ChannelSpec{}})), 1);
    m_ui->main.log.Clear();
    m_ui->bar.log.Clear();
    m_core->SetWatermarkCheck(1);
    m_core->SetOsdOn(1);
    // Starts at -1, a value none of the checks accept, so a read that never took place would fail.
    int32_t watermark = -1, osd = -1, noise = -1;
    std::thread worker([&] {
        IViewerCore& core = *m_core;
        core.SetDewarpView(4);
        VideoPicture picture;
        core.PushZoomPicture(picture, 1);
        core.RequestPause();
        core.ForwardGpsText(5, TIME_ZONE_INFORMATION{}, "GPRMC", "fix");
        core.PostForgedNotice(0);
        watermark = core.IsWatermarkCheckOn();
        osd = core.IsOsdOn();
        noise = core.GetNoiseReduction();
    });
    // The join must come before the checks: it ends the worker's writes to the three locals and to
    // the logs, which this thread reads next.
    worker.join();
    EXPECT_EQ(m_ui->main.log.Calls(), (std::vector<std::string>{"SetDewarpView:4", "PushZoomPicture:1"}));
    EXPECT_EQ(m_ui->bar.pauses.load(), 1);
    EXPECT_EQ(m_ui->bar.log.Calls(), std::vector<std::string>{"PostForgedNotice:0"});
    EXPECT_EQ(m_ui->cameras.log.Named("ParseGpsSentence"),
              std::vector<std::string>{"ParseGpsSentence:5,GPRMC,fix"});
    EXPECT_EQ(TakeOffGuiCalls(), std::vector<std::string>{}) << "user-interface calls from the worker";
    EXPECT_EQ(watermark, 1);
    EXPECT_EQ(osd, 1);
    // Nothing in this test sets the noise reduction, so the worker sees its initial 0.
    EXPECT_EQ(noise, 0);
}

}  // namespace

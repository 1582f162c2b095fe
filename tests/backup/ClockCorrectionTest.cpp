// Whole files from recorders whose clock was corrected while they recorded:
// the key-frame times fall where the clock went back, and the file is read by
// its tail all the same (trailer, every key frame, the segments as stated),
// looked up by time rightly, and a copy cut short keeps those key frames too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "KavTestFiles.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CKavSegmentList.h"

namespace {

constexpr uint32_t T = 1'700'000'000;
constexpr uint32_t kDay = 86'400;
const char* const kPass = "clock";

struct Correction {
    const char* what;
    std::vector<KavStamp> keys;
    int perKey;
    std::vector<KavSegmentEntry> segments;
};

// The corrections recorders make, each a whole file as the recorder wrote it.
std::vector<Correction> Corrections()
{
    return {
        {"set back 10 s between two recordings",
         KavStamps(T, 0, 20, 1000) + KavStamps(T + 10, 0, 20, 1000),
         4,
         {{2, T, T + 19}, {2, T + 10, T + 29}}},
        {"set back 3 s inside one recording",
         KavStamps(T, 0, 16, 1000) + KavStamps(T + 13, 0, 10, 1000),
         4,
         {{2, T, T + 22}}},
        // Ten pictures a second, every one a key frame: after T+6.0 the clock
        // goes back 200 ms, so one picture's second falls from 6 to 5.
        {"200 ms correction on an all-key channel",
         KavStamps(T, 0, 61, 100) + KavStamps(T + 5, 900, 30, 100),
         0,
         {{2, T, T + 8}}},
        {"a day fast, then set right",
         KavStamps(T + kDay, 0, 10, 1000) + KavStamps(T, 0, 10, 1000),
         4,
         {{2, T + kDay, T + kDay + 9}, {2, T, T + 9}}},
    };
}

// The key frames the writer put in the file, in file order.
std::vector<std::pair<int64_t, uint32_t>> WrittenKeys(const CKavWriter& w, const Correction& c)
{
    std::vector<std::pair<int64_t, uint32_t>> keys;
    for (size_t k = 0; k < c.keys.size(); ++k)
        keys.push_back({int64_t(w.FrameOffsets()[k * size_t(c.perKey + 1)]), c.keys[k].time});
    return keys;
}

using FrameId = std::pair<uint32_t, uint32_t>;  // time, milliseconds

std::vector<FrameId> WrittenFrames(const Correction& c)
{
    std::vector<FrameId> frames;
    for (const KavStamp& k : c.keys)
        for (int j = 0; j <= c.perKey; ++j) {
            const uint32_t ms = k.milliseconds + uint32_t(j) * 40;
            frames.push_back({k.time + ms / 1000, ms % 1000});
        }
    return frames;
}

std::vector<FrameId> ReadAll(CFileGroup& group)
{
    return ReadFrameIds(group);
}

}  // namespace

TEST(ClockCorrection, WholeFileKeepsItsTrailerEveryKeyFrameAndItsSegments)
{
    for (const Correction& c : Corrections()) {
        for (const bool encrypted : {false, true}) {
            const std::string what = std::string(c.what) + (encrypted ? ", encrypted" : ", plain");
            const CKavWriter w =
                ClockCorrectedWriter(c.keys, c.perKey, c.segments, encrypted ? kPass : "");
            CTempFolder folder;
            const std::string path = folder.Write("clock.kav", w.Build());
            auto file = std::make_unique<CKavFile>(path, "clock.kav", 7, 0);
            ASSERT_EQ(file->Open(), 1) << what;
            EXPECT_FALSE(file->WasScanned()) << what;
            EXPECT_EQ(file->IsAesEra(), 1) << what;
            EXPECT_EQ(file->GetHeaderSize(), 53) << what;
            EXPECT_EQ(file->GetDeviceName(), "Clock NVR") << what;
            EXPECT_EQ(file->GetChannelTitle(), u"Gate") << what;
            EXPECT_EQ(file->GetChannelNumber(), 3) << what;
            EXPECT_EQ(file->GetTimeZone().Bias, 300) << what;
            EXPECT_EQ(file->GetLensType(), 2) << what;
            EXPECT_EQ(file->GetMountType(), 2) << what;
            EXPECT_EQ(file->GetFrameIndex()->GetMaskAreaCount(), 2) << what;
            EXPECT_EQ(file->HasSignature(), 1) << what;
            EXPECT_EQ(file->HasMetadata(), 1) << what;
            EXPECT_EQ(file->IsEncrypted(), encrypted ? 1 : 0) << what;
            ASSERT_NE(file->GetMapKey(), nullptr) << what;
            EXPECT_STREQ(file->GetMapKey(), "map-key-0123") << what;

            EXPECT_EQ(IndexKeys(*file->GetFrameIndex()), WrittenKeys(w, c)) << what;
            std::vector<std::pair<uint32_t, uint32_t>> stated;
            for (const KavSegmentEntry& s : c.segments) stated.push_back({s.start, s.end});
            EXPECT_EQ(SegmentPairs(*file), stated) << what;

            if (encrypted) {
                ASSERT_EQ(file->CheckPassword(kPass), 1) << what;
            }
            ASSERT_NE(file->GetMetaIndex(), nullptr) << what;
            EXPECT_EQ(file->GetMetaIndex()->GetFormatCount(), 1) << what;
            CFileGroup group(1, 0);
            group.AddFile(std::move(file));
            EXPECT_EQ(group.GetMergedSegments().size(), c.segments.size()) << what;
            // Every picture in file order, in the recorder's local time; the
            // metadata region is not read as pictures.
            int32_t firstKey = 0;
            group.SeekToFrameIndex(&firstKey);
            auto first = group.ReadNextFrame();
            ASSERT_NE(first, nullptr) << what;
            EXPECT_EQ(first->GetInfo().recorderLocalTime, int64_t(c.keys.front().time) - 5 * 3600)
                << what;
            std::vector<FrameId> frames = {{first->GetInfo().time, first->GetInfo().milliseconds}};
            const std::vector<FrameId> rest = ReadAll(group);
            frames.insert(frames.end(), rest.begin(), rest.end());
            EXPECT_EQ(frames, WrittenFrames(c)) << what;
        }
    }
}

// A copy cut short is found by its frames; the key frames whose times fall
// stay in its index, and a clock set right by a day starts a new segment.
TEST(ClockCorrection, CutCopyKeepsTheKeyFramesWhoseTimesFall)
{
    // Cut inside the metadata region's first header: the frames stay whole.
    auto cut = [](const CKavWriter& w, const Correction& c) {
        std::vector<uint8_t> bytes = w.Build();
        bytes.resize(w.FrameOffsets().back() + 53 + 90 + size_t(c.perKey) + 20);
        return bytes;
    };
    for (const Correction& c : Corrections()) {
        const CKavWriter w = ClockCorrectedWriter(c.keys, c.perKey, c.segments);
        const std::vector<uint8_t> bytes = cut(w, c);
        CTempFolder folder;
        auto file = OpenBytes(folder, bytes);
        ASSERT_TRUE(file) << c.what;
        EXPECT_TRUE(file->WasScanned()) << c.what;
        EXPECT_EQ(IndexKeys(*file->GetFrameIndex()), WrittenKeys(w, c)) << c.what;
        CFileGroup group(1, 0);
        group.AddFile(std::move(file));
        EXPECT_EQ(ReadAll(group), WrittenFrames(c)) << c.what;
    }
    const Correction dayFast = Corrections()[3];
    CTempFolder folder;
    auto file = OpenBytes(
        folder, cut(ClockCorrectedWriter(dayFast.keys, dayFast.perKey, dayFast.segments), dayFast));
    ASSERT_TRUE(file);
    EXPECT_EQ(SegmentPairs(*file),
              (std::vector<std::pair<uint32_t, uint32_t>>{{T + kDay, T + kDay + 9}, {T, T + 9}}));
}

namespace {

// An index of two recordings with a key frame every 2 s: A from T to T+18
// (entries 0-9), then the clock set back, B from T+10 to T+28 (entries 10-19).
// The seconds T+10 to T+18 are held by both.
CKavWriter SetBackBetweenRecordings()
{
    return ClockCorrectedWriter(KavStamps(T, 0, 10, 2000) + KavStamps(T + 10, 0, 10, 2000), 4,
                                {{2, T, T + 19}, {2, T + 10, T + 29}});
}

// Recording A a day fast (entries 0-4: T+1 day to T+1 day+8), then B with the
// clock set right (entries 5-9: T to T+8).
CKavWriter DayFastThenSetRight()
{
    return ClockCorrectedWriter(KavStamps(T + kDay, 0, 5, 2000) + KavStamps(T, 0, 5, 2000), 4,
                                {{2, T + kDay, T + kDay + 9}, {2, T, T + 9}});
}

}  // namespace

TEST(ClockCorrection, LookupsByTimeOnAnIndexWhoseTimesFall)
{
    struct Case {
        const char* what;
        uint32_t time;
        int later;
        int expect;  // the entry; -1: none
    };
    const struct {
        const char* what;
        CKavWriter writer;
        size_t keys;
        std::vector<Case> cases;
        std::vector<std::pair<uint32_t, int>> compare;  // time, CompareTime
    } tables[] = {
        {"set back between recordings",
         SetBackBetweenRecordings(),
         20,
         {
             {"before both", T - 5, 0, 0},
             {"before both, later", T - 5, 1, 0},
             {"inside A only", T + 5, 0, 2},
             {"inside A only, later", T + 5, 1, 3},
             {"on A's key frame", T + 4, 1, 2},
             {"repeated second: A, the first in file order", T + 12, 0, 6},
             {"repeated second, later: still A", T + 12, 1, 6},
             {"repeated second between key frames", T + 13, 0, 6},
             {"repeated second between key frames, later", T + 13, 1, 7},
             {"A's last key frame", T + 18, 0, 9},
             {"after A's last key frame: B holds it", T + 19, 0, 14},
             {"after A's last key frame, later", T + 19, 1, 15},
             {"inside B only", T + 25, 0, 17},
             {"inside B only, later", T + 25, 1, 18},
             {"B's last key frame", T + 28, 1, 19},
             {"after both", T + 29, 0, -1},
             {"after both, later", T + 29, 1, -1},
         },
         {{T - 1, -1}, {T, 0}, {T + 13, 0}, {T + 28, 0}, {T + 29, 1}}},
        {"a day fast, then set right",
         DayFastThenSetRight(),
         10,
         {
             {"before both: B's start, the earliest", T - 1, 0, 5},
             {"before both, later", T - 1, 1, 5},
             {"inside B", T + 5, 0, 7},
             {"inside B, later", T + 5, 1, 8},
             {"between B's end and A's start", T + 1000, 0, 9},
             {"between B's end and A's start, later", T + 1000, 1, 0},
             {"inside A", T + kDay + 3, 0, 1},
             {"inside A, later", T + kDay + 3, 1, 2},
             {"after both", T + kDay + 9, 0, -1},
         },
         {{T - 1, -1}, {T, 0}, {T + 1000, 0}, {T + kDay + 8, 0}, {T + kDay + 9, 1}}},
    };
    for (const auto& table : tables) {
        CTempFolder folder;
        auto file = OpenWriter(folder, table.writer);
        ASSERT_TRUE(file) << table.what;
        ASSERT_FALSE(file->WasScanned()) << table.what;
        const CKavFrameIndex* index = file->GetFrameIndex();
        const KeyFrameEntries& entries = index->GetEntries();
        ASSERT_EQ(entries.size(), table.keys) << table.what;
        for (const Case& c : table.cases) {
            const int32_t expect = c.expect < 0 ? -1 : int32_t(entries[size_t(c.expect)].offset);
            EXPECT_EQ(index->FindOffsetByTime(c.time, c.later), expect)
                << table.what << ": " << c.what << " (entry " << c.expect << ")";
        }
        for (const auto& [time, expect] : table.compare)
            EXPECT_EQ(index->CompareTime(time), expect)
                << table.what << ": time T+" << int64_t(time) - T;
    }
}

// A group's seeks and fast-play steps over recordings whose times fall: a
// seek goes to the recording that holds the second (the first in file order
// when two do) and reading on reaches the other; a step over key frames stops
// where the clock went back instead of passing over the recording that
// follows.
TEST(ClockCorrection, GroupSeeksAndStepsReachEveryRecording)
{
    CTempFolder folder;
    CFileGroup group(1, 0);
    auto add = [&](const CKavWriter& w, const std::string& name) {
        auto file = std::make_unique<CKavFile>(folder.Write(name, w.Build()), name, 1, 0);
        ASSERT_EQ(file->Open(), 1);
        group.AddFile(std::move(file));
    };
    add(SetBackBetweenRecordings(), "a.kav");
    struct Seek {
        uint32_t time;
        int later;
        std::vector<FrameId> next;  // the next frames read
    };
    for (const Seek& s : {Seek{T + 13, 1, {{T + 14, 0}}}, Seek{T + 13, 0, {{T + 12, 0}}},
                          Seek{T + 25, 0, {{T + 24, 0}}}}) {
        group.SeekToTime(s.time, s.later, 0);
        auto frame = group.ReadNextFrame();
        ASSERT_NE(frame, nullptr) << s.time - T;
        EXPECT_EQ(FrameId(frame->GetInfo().time, frame->GetInfo().milliseconds), s.next.front())
            << "seek to T+" << s.time - T << ", later " << s.later;
    }
    // Play on from the repeated seconds of A reaches B's first seconds.
    group.SeekToTime(T + 13, 1, 0);
    const std::vector<FrameId> played = ReadAll(group);
    EXPECT_NE(std::find(played.begin(), played.end(), FrameId(T + 10, 0)), played.end());

    // On the play time line B follows A: its key frames come after all of
    // A's, so fast play's steps go on from A's end into B and back.
    for (int32_t n = 0; n + 1 < group.GetTotalKeyFrames(); ++n)
        EXPECT_LE(group.GetKeyPlayMs(n), group.GetKeyPlayMs(n + 1)) << n;
    struct Step {
        const char* what;
        int32_t from;
        int64_t play;
        int forward;
        int32_t expect;
    };
    auto play = [&](int32_t n) { return group.GetKeyPlayMs(n); };
    for (const Step& s : {
             Step{"forward within A", 3, play(5), 1, 5},
             Step{"forward over A's end: B's first key frame", 9, play(9) + 1, 1, 10},
             Step{"forward within B", 11, play(12), 1, 12},
             Step{"forward past everything", 12, play(19) + 1, 1, 20},
             Step{"backward within B", 18, play(15), 0, 15},
             Step{"backward over B's start: A's last key frame", 10, play(10) - 1, 0, 9},
             Step{"backward within A", 8, play(5), 0, 5},
             Step{"backward before everything", 4, -1, 0, -1},
         })
        EXPECT_EQ(group.FindKeyAtPlay(s.from, s.play, s.forward), s.expect) << s.what;
    // A stride of fast play passes no recording by: it leaves one at its far
    // key frame and enters the next at its near one, whatever the stride.
    for (const Step& s : {
             Step{"stride within A", 2, play(4), 1, 4},
             Step{"stride past A's end: A's last key frame first", 6, play(14), 1, 9},
             Step{"stride from A's last key frame: B's first", 9, play(14), 1, 10},
             Step{"stride past everything", 19, play(19) + 1, 1, 20},
             Step{"backward stride within B", 18, play(14), 0, 14},
             Step{"backward stride past B's start: B's first key frame first", 16, play(5), 0, 10},
             Step{"backward stride from B's first key frame: A's last", 10, play(3), 0, 9},
             Step{"backward stride before everything", 0, -1, 0, -1},
         })
        EXPECT_EQ(group.FindStrideKey(s.from, s.play, s.forward), s.expect) << s.what;
}

// Two files of one channel, the first a day fast: a seek to a second of the
// second file goes there, not to the start of the first.
TEST(ClockCorrection, GroupSeekFindsTheFileThatHoldsTheSecond)
{
    CTempFolder folder;
    CFileGroup group(1, 0);
    for (const auto& [start, name] : {std::pair<uint32_t, const char*>{T + kDay, "fast.kav"},
                                      std::pair<uint32_t, const char*>{T, "right.kav"}}) {
        const CKavWriter w =
            ClockCorrectedWriter(KavStamps(start, 0, 5, 2000), 4, {{2, start, start + 9}});
        auto file = std::make_unique<CKavFile>(folder.Write(name, w.Build()), name, 1, 0);
        ASSERT_EQ(file->Open(), 1);
        group.AddFile(std::move(file));
    }
    struct Case {
        uint32_t time;
        int later;
        int32_t file;
        FrameId next;
    };
    for (const Case& c : {Case{T + 5, 0, 1, {T + 4, 0}}, Case{T + 5, 1, 1, {T + 6, 0}},
                          Case{T + kDay + 2, 0, 0, {T + kDay + 2, 0}},
                          // Between the files in time: B's last key frame, or A's first.
                          Case{T + 500, 0, 1, {T + 8, 0}}, Case{T + 500, 1, 0, {T + kDay, 0}}}) {
        group.SeekToTime(c.time, c.later, 0);
        EXPECT_EQ(group.GetCurrentFileIndex(), c.file)
            << "T+" << c.time - T << ", later " << c.later;
        auto frame = group.ReadNextFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(FrameId(frame->GetInfo().time, frame->GetInfo().milliseconds), c.next)
            << "T+" << c.time - T << ", later " << c.later;
    }
    // The recording's edges are those of all its segments, whatever their order.
    EXPECT_EQ(group.GetLastSegmentEnd(), T + kDay + 9);
    EXPECT_EQ(group.IsBeyondRecording(T + 9, 1), 0);
    EXPECT_EQ(group.IsBeyondRecording(T + kDay + 9, 1), 1);
    EXPECT_EQ(group.IsBeyondRecording(T + kDay, 0), 0);
    EXPECT_EQ(group.IsBeyondRecording(T, 0), 1);
    EXPECT_EQ(group.NextRecordingTime(T + 500, 1), T + kDay);
    EXPECT_EQ(group.NextRecordingTime(T + 500, 0), T + 9);
}

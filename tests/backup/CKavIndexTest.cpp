// Key-frame index lookups, seeking, and the segment list with its snapping to
// key frames.
#include <gtest/gtest.h>

#include "KavTestFiles.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavSegmentList.h"

namespace {

// Frames with room for any index offsets the test names.
std::unique_ptr<CKavFile> OpenWithIndex(const CTempFolder& folder,
                                        std::vector<KavIndexEntry> entries,
                                        std::vector<KavSegmentEntry> segments = {})
{
    CKavWriter w(3);
    w.AddVideo(3, 1, 0, 10, 0, 64, 64, std::vector<uint8_t>(20000, 1));
    w.SetIndex(std::move(entries));
    for (const KavSegmentEntry& s : segments)
        w.AddSegment(s.channel, s.start, s.end);
    return OpenWriter(folder, w);
}

}  // namespace

TEST(CKavFrameIndex, FindOffsetByTime)
{
    CTempFolder folder;
    auto kav = OpenWithIndex(folder, {{1000, 10}, {5000, 20}, {9000, 30}});
    ASSERT_TRUE(kav);
    const CKavFrameIndex* index = kav->GetFrameIndex();
    struct Case {
        uint32_t time;
        int later;
        int32_t expect;
    };
    for (const Case& c : {Case{25, 0, 5000}, Case{25, 1, 9000}, Case{20, 0, 5000},
                          Case{20, 1, 5000}, Case{31, 0, -1}, Case{10, 0, 1000}}) {
        EXPECT_EQ(index->FindOffsetByTime(c.time, c.later), c.expect) << c.time << "," << c.later;
    }
    // Before the first entry there is no entry before it: the first one serves.
    EXPECT_EQ(index->FindOffsetByTime(5, 0), 1000);
    EXPECT_EQ(index->CompareTime(5), -1);
    EXPECT_EQ(index->CompareTime(10), 0);
    EXPECT_EQ(index->CompareTime(30), 0);
    EXPECT_EQ(index->CompareTime(31), 1);
}

TEST(CKavFrameIndex, FindEntryByPosition)
{
    CTempFolder folder;
    auto kav = OpenWithIndex(folder, {{1000, 10}, {5000, 20}, {9000, 30}});
    ASSERT_TRUE(kav);
    const CKavFrameIndex* index = kav->GetFrameIndex();
    struct Case {
        int64_t position;
        uint32_t expect;
    };
    for (const Case& c : {Case{10, 0}, Case{4999, 0}, Case{5000, 1}, Case{8999, 1},
                          Case{9000, 2}, Case{20000, 2}})
        EXPECT_EQ(index->FindEntryByPosition(c.position), c.expect) << c.position;
}

namespace {

// The lookups' rules, walked entry by entry. Where the times fall, the index
// is runs of rising times: the first run (file order) that spans the time
// answers as a rising index would; a time no run spans takes the nearest
// entry after it (later, or when none lies before it) or before it.
int32_t WalkOffsetByTime(const std::vector<KeyFrameEntry>& entries, uint32_t time, int later)
{
    const auto offset = [&](size_t i) { return int32_t(uint32_t(entries[i].offset)); };
    bool after = false;
    for (const KeyFrameEntry& e : entries)
        after = after || e.time >= time;
    if (!after)
        return -1;
    const size_t none = entries.size();
    size_t nearest = none;
    for (size_t begin = 0, end = 1; begin < entries.size(); begin = end, end = begin + 1) {
        while (end < entries.size() && entries[end].time >= entries[end - 1].time)
            ++end;
        if (entries[begin].time <= time && time <= entries[end - 1].time) {
            for (size_t i = begin;; ++i) {
                if (entries[i].time == time)
                    return offset(i);
                if (entries[i].time > time)
                    return offset(later ? i : i - 1);
            }
        }
        if (later && entries[begin].time > time &&
            (nearest == none || entries[begin].time < entries[nearest].time))
            nearest = begin;
        if (!later && entries[end - 1].time < time &&
            (nearest == none || entries[end - 1].time > entries[nearest].time))
            nearest = end - 1;
    }
    return nearest == none ? WalkOffsetByTime(entries, time, 1) : offset(nearest);
}

uint32_t WalkEntryByPosition(const std::vector<KeyFrameEntry>& entries, int64_t position)
{
    if (entries.empty() || position < entries.front().offset)
        return 0;
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].offset <= position)
            return uint32_t(i);
    return 0;
}

// A rising index with uneven steps: runs of key frames in the same second,
// gaps of hours, offsets far apart and close together.
std::vector<KeyFrameEntry> UnevenIndex(size_t count, uint32_t seed)
{
    std::vector<KeyFrameEntry> entries;
    int64_t offset = 53;
    uint32_t time = 1'700'000'000;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        entries.push_back({offset, time});
        offset += 1 + int64_t(seed >> 8) % (seed % 7 == 0 ? 2'000'000 : 300);
        time += seed % 5 == 0 ? 0 : seed % 11 == 0 ? 3600 + seed % 977 : 1 + seed % 3;
    }
    return entries;
}

}  // namespace

// The searches by halves give what walking the entries gives, on indexes that
// rise unevenly and on ones whose times fall (searched by halves in each run
// of rising times).
TEST(CKavFrameIndex, LookupsMatchTheWalkOnUnevenIndexes)
{
    CTempFolder folder;
    auto kav = OpenWithIndex(folder, {{1000, 10}});
    ASSERT_TRUE(kav);
    CKavFrameIndex* index = kav->GetFrameIndex();
    const struct {
        const char* what;
        std::vector<KeyFrameEntry> entries;
    } cases[] = {
        {"one entry", {{500, 40}}},
        {"two in one second", {{500, 40}, {900, 40}}},
        {"runs of equal times", {{10, 5}, {20, 5}, {30, 5}, {40, 9}, {50, 9}, {60, 12}, {70, 12}}},
        {"hours apart", {{0, 100}, {1, 7300}, {2'000'000'000, 7301}}},
        {"uneven, 997 entries", UnevenIndex(997, 7)},
        {"uneven, 1024 entries", UnevenIndex(1024, 99)},
        {"times fall", {{10, 50}, {20, 40}, {30, 60}, {40, 55}}},
        {"a clock set back twice",
         {{10, 100}, {20, 102}, {30, 104}, {40, 96}, {50, 98}, {60, 100}, {70, 90}, {80, 92},
          {90, 120}}},
        {"a second held by four runs",
         {{10, 7}, {20, 7}, {30, 6}, {40, 7}, {50, 5}, {60, 7}, {70, 7}}},
        {"a day fast, then set right", {{10, 86'500}, {20, 86'510}, {30, 100}, {40, 110}}},
        {"offsets fall", {{900, 10}, {100, 20}, {500, 30}, {500, 40}}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        index->SetEntries(c.entries);
        ASSERT_EQ(index->GetSeconds().size(), c.entries.size()) << c.what;
        for (size_t i = 0; i < c.entries.size(); ++i)
            ASSERT_EQ(index->GetSeconds()[i], c.entries[i].time) << c.what << ", second " << i;
        std::vector<uint32_t> times = {0, 0xFFFFFFFFu};
        std::vector<int64_t> positions = {-1, 0, INT64_MAX};
        for (const KeyFrameEntry& e : c.entries) {
            for (const int d : {-1, 0, 1}) {
                times.push_back(e.time + uint32_t(d));
                positions.push_back(e.offset + d);
            }
            positions.push_back(e.offset + 250);
        }
        for (const uint32_t t : times)
            for (const int later : {0, 1})
                ASSERT_EQ(index->FindOffsetByTime(t, later), WalkOffsetByTime(c.entries, t, later))
                    << c.what << ": time " << t << ", later " << later;
        for (const int64_t p : positions)
            ASSERT_EQ(index->FindEntryByPosition(p), WalkEntryByPosition(c.entries, p))
                << c.what << ": position " << p;
    }
}

TEST(CKavFrameIndex, SeekToEntry)
{
    CTempFolder folder;
    auto kav = OpenWithIndex(folder, {{1000, 10}, {5000, 20}, {9000, 30}});
    ASSERT_TRUE(kav);
    CKavFrameIndex* index = kav->GetFrameIndex();
    EXPECT_EQ(index->SeekToEntry(0xFFFFFFFFu), 1);
    EXPECT_EQ(index->Tell(), 9000);
    EXPECT_EQ(index->SeekToEntry(3), -1);
    EXPECT_EQ(index->Tell(), 9000);  // a refused seek does not move
    EXPECT_EQ(index->SeekToEntry(1), 1);
    EXPECT_EQ(index->Tell(), 5000);
    EXPECT_EQ(index->GetEntryOffset(0xFFFFFFFFu), 9000);
    // Positions beyond the frame data are refused.
    EXPECT_EQ(index->SetPosition(kav->GetFrameDataEnd() + 1, CFileStream::FromStart), -1);
    EXPECT_EQ(index->SetPosition(-1, CFileStream::FromStart), -1);
    EXPECT_EQ(index->SetPosition(kav->GetFrameDataEnd(), CFileStream::FromStart), 1);
}

TEST(CKavSegmentList, SegmentsSnapToKeyFrames)
{
    CTempFolder folder;
    struct Case {
        uint32_t start, end, expectStart, expectEnd;
    };
    const Case cases[] = {
        {100, 200, 105, 200},  // moves to the first key frame after it
        {105, 200, 105, 200},  // a key frame at the start: unchanged
        {140, 150, 140, 150},  // after every key frame: unchanged
        {100, 102, 105, 105},  // the end follows the moved start
        {120, 110, 130, 130},  // end below start: end = start, then snapped
    };
    for (const Case& c : cases) {
        auto kav = OpenWithIndex(folder, {{0, 90}, {100, 105}, {200, 130}}, {{0, c.start, c.end}});
        ASSERT_TRUE(kav);
        const CKavSegmentList* list = kav->GetSegmentList();
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetSegments()[0].start, c.expectStart) << c.start;
        EXPECT_EQ(list->GetSegments()[0].end, c.expectEnd) << c.start;
    }
}

TEST(CKavSegmentList, ChannelByteAndLookups)
{
    CTempFolder folder;
    auto kav = OpenWithIndex(folder, {{0, 0}},
                             {{0, 0, 10}, {3, 20, 30}, {0, 40, 41}, {5, 50, 60}});
    ASSERT_TRUE(kav);
    const CKavSegmentList* list = kav->GetSegmentList();
    EXPECT_EQ(list->GetChannel(), 5);
    EXPECT_EQ(kav->GetChannelNumber(), 5);
    EXPECT_EQ(list->ContainsBoth(5, 8), 1);
    EXPECT_EQ(list->ContainsBoth(5, 25), 0);
    EXPECT_EQ(list->ContainsBoth(15, 25), 0);
    EXPECT_EQ(list->Contains(30), 1);
    EXPECT_EQ(list->Contains(31), 0);
    EXPECT_EQ(list->HasStartAt(20), 1);
    EXPECT_EQ(list->HasStartAt(21), 0);
    EXPECT_EQ(list->GetLastEnd(), 60u);
}

TEST(CKavSegmentList, CountsAreCappedAtTheBytesPresent)
{
    CTempFolder folder;
    std::vector<uint8_t> bytes;
    {
        CKavWriter w(1);
        w.AddVideo(3, 1, 0, 10, 0, 64, 64, {1, 2, 3});
        bytes = w.Build();
    }
    // The index block starts at the frame's end (63); claim a huge length.
    bytes[63] = 0xFF;
    bytes[64] = 0xFF;
    auto kav = OpenBytes(folder, bytes);
    ASSERT_TRUE(kav);
    EXPECT_LE(kav->GetFrameIndex()->GetEntryCount(), bytes.size() / 11);
}

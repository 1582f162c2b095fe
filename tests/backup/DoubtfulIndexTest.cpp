// Files whose key-frame index the frames do not bear out while the trailer is
// sound, and a cut copy whose clock went back below its first second: what
// each must keep, plain and encrypted. Then the lookups by time on an index of
// many falls, held against a plain walk of its runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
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
const char* const kPass = "doubt";

using Keys = std::vector<std::pair<int64_t, uint32_t>>;
using FrameId = std::pair<uint32_t, uint32_t>;  // time, milliseconds

// Every key frame falls two seconds below the one before it: one recording
// of two seconds a key frame, each its own segment.
std::vector<KavStamp> FallingStamps(int count)
{
    std::vector<KavStamp> stamps;
    for (int k = 0; k < count; ++k) stamps.push_back({T + 2 * uint32_t(count - k), 0});
    return stamps;
}

std::vector<KavSegmentEntry> SegmentPerKey(const std::vector<KavStamp>& stamps)
{
    std::vector<KavSegmentEntry> segments;
    for (const KavStamp& s : stamps) segments.push_back({2, s.time, s.time + 1});
    return segments;
}

struct DoubtCase {
    const char* what;
    std::vector<KavStamp> stamps;
    int perKey;
    std::vector<KavSegmentEntry> segments;
    // Changes the written index (entries in file order) before the file is built.
    std::function<void(std::vector<KavIndexEntry>&)> damageIndex;
    // Changes the built bytes: a header overwritten, a tail cut off.
    std::function<void(const CKavWriter&, std::vector<uint8_t>&)> damageBytes;
    bool trailerKept;          // false: the tail is gone and the file is scanned
    bool indexRebuilt;         // the index was found by the frames
    std::vector<size_t> lost;  // written key frames no index may name
};

size_t KeyFrameNumber(const DoubtCase& c, size_t key) { return key * size_t(c.perKey + 1); }

// A key frame's header made unreadable: its lengths reach past the file.
auto BreakHeaderOfKey(size_t key, int perKey)
{
    return [key, perKey](const CKavWriter& w, std::vector<uint8_t>& bytes) {
        const size_t at = w.FrameOffsets()[key * size_t(perKey + 1)];
        std::fill(bytes.begin() + long(at), bytes.begin() + long(at) + 53, uint8_t(0xFF));
    };
}

std::vector<DoubtCase> Cases()
{
    const std::vector<KavStamp> falling = FallingStamps(200);
    const std::vector<KavStamp> setBack = KavStamps(T, 0, 20, 1000) + KavStamps(T + 10, 0, 20, 1000);
    const std::vector<KavStamp> rising = KavStamps(T, 0, 20, 1000);
    return {
        {"200 falls, every one shown by the frames", falling, 1, SegmentPerKey(falling), nullptr,
         nullptr, true, false, {}},
        {"200 falls, the 150th's time wrong in the index", falling, 1, SegmentPerKey(falling),
         [](std::vector<KavIndexEntry>& e) { e[150].time -= 1; }, nullptr, true, true, {}},
        {"one damaged header at a fall", setBack, 4, {{2, T, T + 19}, {2, T + 10, T + 29}},
         nullptr, BreakHeaderOfKey(20, 4), true, true, {20}},
        {"damaged index, sound trailer: a time that falls", rising, 4, {{2, T, T + 19}},
         [](std::vector<KavIndexEntry>& e) { e[7].time = T - 100; }, nullptr, true, true, {}},
        {"damaged index, sound trailer: offsets that fall", rising, 4, {{2, T, T + 19}},
         [](std::vector<KavIndexEntry>& e) { std::swap(e[3].offset, e[4].offset); }, nullptr,
         true, true, {}},
        {"cut copy, clock set back 2 s below its first second",
         KavStamps(T, 0, 6, 1000) + KavStamps(T - 2, 0, 6, 1000), 4, {{2, T, T + 5}}, nullptr,
         [](const CKavWriter& w, std::vector<uint8_t>& bytes) {
             bytes.resize(w.FrameOffsets().back() + 53 + 90 + 4 + 20);
         },
         false, false, {}},
    };
}

CKavWriter Written(const DoubtCase& c, bool encrypted, std::vector<uint8_t>* bytes)
{
    CKavWriter w = ClockCorrectedWriter(c.stamps, c.perKey, c.segments, encrypted ? kPass : "");
    *bytes = w.Build();
    if (c.damageIndex) {
        std::vector<KavIndexEntry> entries;
        for (size_t k = 0; k < c.stamps.size(); ++k)
            entries.push_back({w.FrameOffsets()[KeyFrameNumber(c, k)], c.stamps[k].time});
        c.damageIndex(entries);
        w.SetIndex(entries);
        *bytes = w.Build();
    }
    if (c.damageBytes)
        c.damageBytes(w, *bytes);
    return w;
}

Keys ExpectedKeys(const CKavWriter& w, const DoubtCase& c)
{
    Keys keys;
    for (size_t k = 0; k < c.stamps.size(); ++k)
        if (std::find(c.lost.begin(), c.lost.end(), k) == c.lost.end())
            keys.push_back({int64_t(w.FrameOffsets()[KeyFrameNumber(c, k)]), c.stamps[k].time});
    return keys;
}

// The frames a reader can reach: all but the groups of pictures of lost keys.
std::vector<FrameId> ReachableFrames(const DoubtCase& c)
{
    std::vector<FrameId> frames;
    for (size_t k = 0; k < c.stamps.size(); ++k) {
        if (std::find(c.lost.begin(), c.lost.end(), k) != c.lost.end())
            continue;
        for (int j = 0; j <= c.perKey; ++j) {
            const uint32_t ms = c.stamps[k].milliseconds + uint32_t(j) * 40;
            frames.push_back({c.stamps[k].time + ms / 1000, ms % 1000});
        }
    }
    return frames;
}

void ExpectTrailerKept(CKavFile& file, bool encrypted, const std::string& what)
{
    EXPECT_EQ(file.GetDeviceName(), "Clock NVR") << what;
    EXPECT_EQ(file.GetChannelTitle(), u"Gate") << what;
    EXPECT_EQ(file.GetChannelNumber(), 3) << what;
    EXPECT_EQ(file.GetHeaderSize(), 53) << what;
    EXPECT_EQ(file.GetTimeZone().Bias, 300) << what;
    EXPECT_EQ(file.GetLensType(), 2) << what;
    EXPECT_EQ(file.GetMountType(), 2) << what;
    EXPECT_EQ(file.GetFrameIndex()->GetMaskAreaCount(), 2) << what;
    EXPECT_EQ(file.HasSignature(), 1) << what;
    EXPECT_EQ(file.HasMetadata(), 1) << what;
    EXPECT_EQ(file.IsEncrypted(), encrypted ? 1 : 0) << what;
    ASSERT_NE(file.GetMapKey(), nullptr) << what;
    EXPECT_STREQ(file.GetMapKey(), "map-key-0123") << what;
}

}  // namespace

TEST(DoubtfulIndex, OnlyTheIndexIsRebuiltAndEverySecondHeldStaysInASegment)
{
    for (const DoubtCase& c : Cases()) {
        for (const bool encrypted : {false, true}) {
            const std::string what = std::string(c.what) + (encrypted ? ", encrypted" : ", plain");
            std::vector<uint8_t> bytes;
            const CKavWriter w = Written(c, encrypted, &bytes);
            CTempFolder folder;
            auto file = std::make_unique<CKavFile>(folder.Write("doubt.kav", bytes), "doubt.kav", 1, 0);
            ASSERT_EQ(file->Open(), 1) << what;
            EXPECT_EQ(file->WasScanned(), c.indexRebuilt || !c.trailerKept) << what;
            EXPECT_EQ(file->IndexRebuilt(), c.indexRebuilt) << what;
            EXPECT_EQ(IndexKeys(*file->GetFrameIndex()), ExpectedKeys(w, c)) << what;
            if (c.trailerKept) {
                ExpectTrailerKept(*file, encrypted, what);
                EXPECT_FALSE(file->ScanFoundVersion3()) << what << ": no signature was lost";
                std::vector<std::pair<uint32_t, uint32_t>> stated;
                for (const KavSegmentEntry& s : c.segments) stated.push_back({s.start, s.end});
                EXPECT_EQ(SegmentPairs(*file), stated) << what;
            }
            // Every second a picture is held for lies in a segment.
            const std::vector<FrameId> frames = ReachableFrames(c);
            for (const FrameId& f : frames)
                EXPECT_EQ(file->GetSegmentList()->Contains(f.first), 1)
                    << what << ": T" << (f.first >= T ? "+" : "-")
                    << (f.first >= T ? f.first - T : T - f.first);

            if (encrypted) {
                ASSERT_EQ(file->CheckPassword(kPass), 1) << what;
            }
            if (c.trailerKept) {
                EXPECT_NE(file->GetMetaIndex(), nullptr) << what;
                if (file->GetMetaIndex()) {
                    EXPECT_EQ(file->GetMetaIndex()->GetFormatCount(), 1) << what;
                }
            }
            CFileGroup group(1, 0);
            group.AddFile(std::move(file));
            int32_t firstKey = 0;
            group.SeekToFrameIndex(&firstKey);
            EXPECT_EQ(ReadFrameIds(group), frames) << what;
        }
    }
}

namespace {

// The lookups as a walk over the runs of rising times, the first run in file
// order first: what the index answered before it searched a sorted copy.
struct RunWalk {
    std::vector<uint32_t> times;
    std::vector<std::pair<size_t, size_t>> runs;  // [begin, end)

    explicit RunWalk(const KeyFrameEntries& entries)
    {
        for (const KeyFrameEntry& e : entries) times.push_back(e.time);
        size_t begin = 0;
        for (size_t i = 1; i <= times.size(); ++i)
            if (i == times.size() || times[i] < times[i - 1]) {
                runs.push_back({begin, i});
                begin = i;
            }
    }
    int64_t Find(uint32_t t, int later) const
    {
        int64_t nearest = -1;
        for (const auto& [b, e] : runs) {
            if (times[b] <= t && t <= times[e - 1]) {
                size_t at = b;
                while (times[at] < t) ++at;
                return int64_t(times[at] == t || later ? at : at - 1);
            }
            if (later && times[b] > t && (nearest < 0 || times[b] < times[size_t(nearest)]))
                nearest = int64_t(b);
            if (!later && times[e - 1] < t &&
                (nearest < 0 || times[e - 1] > times[size_t(nearest)]))
                nearest = int64_t(e - 1);
        }
        return nearest < 0 && !later ? Find(t, 1) : nearest;
    }
    bool FirstFrom(uint32_t t, uint32_t* found) const
    {
        bool any = false;
        for (const uint32_t k : times)
            if (k >= t && (!any || k < *found)) {
                *found = k;
                any = true;
            }
        return any;
    }
};

// Runs of 1 to 12 key frames a second or two apart, most starting 25 to 44 s
// below where the one before ended, some up to 30 s above; some runs start
// on a time an earlier run holds.
std::vector<KavStamp> TangledStamps(uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<KavStamp> stamps;
    uint32_t t = T;
    for (int run = 0; run < 60; ++run) {
        t = run % 17 == 5   ? stamps[stamps.size() - 3].time
            : run % 4 == 3 ? t + random() % 30
                           : t - 25 - random() % 20;
        for (uint32_t n = 1 + random() % 12; n > 0; --n, t += 1 + random() % 2)
            stamps.push_back({t, 0});
    }
    return stamps;
}

// Opens a file of the stamps and holds every lookup by time at each time
// that probe names (given the walk and its earliest and latest times)
// against the walk.
void ExpectLookupsAsTheWalk(const std::vector<KavStamp>& stamps, uint32_t seed,
                            const std::function<void(const RunWalk&, uint32_t, uint32_t,
                                                     const std::function<void(uint32_t)>&)>& probe)
{
    CTempFolder folder;
    auto file = OpenWriter(folder, ClockCorrectedWriter(stamps, 0, {{2, T - 5, T + 5}}));
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->WasScanned()) << seed;
    const CKavFrameIndex& index = *file->GetFrameIndex();
    ASSERT_GT(index.GetFalls().size(), 40u) << seed;
    const RunWalk walk(index.GetEntries());
    const auto [lowAt, highAt] = std::minmax_element(walk.times.begin(), walk.times.end());
    const uint32_t low = *lowAt, high = *highAt;
    probe(walk, low, high, [&](uint32_t t) {
        for (const int later : {0, 1}) {
            const int64_t expect = walk.Find(t, later);
            EXPECT_EQ(index.FindEntryByTime(t, later), expect)
                << "seed " << seed << ", T+" << int64_t(t) - T << ", later " << later;
            const int32_t offset =
                t > high || expect < 0 ? -1 : int32_t(index.GetEntries()[size_t(expect)].offset);
            EXPECT_EQ(index.FindOffsetByTime(t, later), offset) << seed;
        }
        uint32_t found = 0, expectFound = 0;
        EXPECT_EQ(index.FirstTimeFrom(t, &found), walk.FirstFrom(t, &expectFound)) << seed;
        EXPECT_EQ(found, expectFound) << "seed " << seed << ", T+" << int64_t(t) - T;
        EXPECT_EQ(index.CompareTime(t), t < low ? -1 : t > high ? 1 : 0) << seed;
    });
}

}  // namespace

TEST(DoubtfulIndex, LookupsOnManyFallsAnswerAsAWalkOverTheRuns)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        ExpectLookupsAsTheWalk(TangledStamps(seed), seed,
                               [](const RunWalk&, uint32_t low, uint32_t high, const auto& at) {
                                   for (uint32_t t = low - 3; t <= high + 3; ++t) at(t);
                               });
    }
}

// The same runs with their times a thousand times further apart (a key frame
// every quarter of an hour or more, clocks set back by hours): times spread
// far wider than their number are sorted otherwise than close ones.
TEST(DoubtfulIndex, LookupsOnFallsFarApartAnswerAsAWalkOverTheRuns)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        std::vector<KavStamp> stamps = TangledStamps(seed);
        for (KavStamp& s : stamps) s.time = T + (s.time - T) * 1000;
        // Around every key time, and between key times.
        ExpectLookupsAsTheWalk(stamps, seed,
                               [](const RunWalk& walk, uint32_t, uint32_t, const auto& at) {
                                   for (const uint32_t key : walk.times)
                                       for (const int64_t d : {-600, -2, -1, 0, 1, 2, 600})
                                           at(uint32_t(int64_t(key) + d));
                               });
    }
}

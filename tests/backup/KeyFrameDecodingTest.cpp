// The key-frame index decodings (plain and the vector ones this processor can
// run): the same entries and the same order verdict from the same bytes. The
// blocks are exactly count x 11 bytes, so that a read past them shows under
// ASan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/KavCoding.h"
#include "backup/KavEntryBlock.h"
#include "support/KavEncoding.h"

namespace {

struct Entry {
    uint32_t offset, time;
};

std::vector<uint8_t> Block(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> raw;
    for (const Entry& e : entries) {
        raw.push_back(0);
        kavwrite::PutOffset(raw, e.offset);
        kavwrite::PutMarker(raw, e.time);
    }
    return raw;
}

// Offsets are signed 32-bit values in the file; times unsigned.
bool Rises(const std::vector<Entry>& entries)
{
    for (size_t i = 1; i < entries.size(); ++i)
        if (int32_t(entries[i].offset) <= int32_t(entries[i - 1].offset) ||
            entries[i].time < entries[i - 1].time)
            return false;
    return true;
}

// The rise every time makes from the one before, in whole numbers, where all
// make the same; -1 where they do not or there are fewer than two.
int64_t EvenRise(const std::vector<uint8_t>& raw)
{
    const size_t count = raw.size() / kEntryBlockEntrySize;
    int64_t rise = -1;
    for (size_t i = 1; i < count; ++i) {
        const int64_t r = int64_t(kav::DecodeMarker(raw.data() + i * kEntryBlockEntrySize + 6)) -
                          int64_t(kav::DecodeMarker(raw.data() + (i - 1) * kEntryBlockEntrySize + 6));
        if (r < 0 || (i > 1 && r != rise))
            return -1;
        rise = r;
    }
    return rise;
}

// Runs every decoding over raw; each entry must equal the five-byte codings
// at 1 and 6, the verdict must be expect and the even rise the one the times
// make.
void ExpectAllDecode(const std::vector<uint8_t>& raw, bool expect, const std::string& what)
{
    const size_t count = raw.size() / kEntryBlockEntrySize;
    for (const NamedKeyFrameDecoder& d : KeyFrameDecoders()) {
        std::vector<KeyFrameEntry> out(count + 1, KeyFrameEntry{-7, 7});
        std::vector<uint32_t> seconds(count + 1, 7);
        const std::vector<uint8_t> block(raw.begin(), raw.end());  // exact size
        int64_t evenRise = -7;
        ASSERT_EQ(d.decode(block.data(), count, out.data(), seconds.data(), &evenRise), expect)
            << d.name << ": " << what;
        ASSERT_EQ(evenRise, EvenRise(raw)) << d.name << ": " << what;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = raw.data() + i * kEntryBlockEntrySize;
            ASSERT_EQ(out[i].offset, int64_t(int32_t(kav::DecodeOffset(e + 1))))
                << d.name << ": " << what << ", entry " << i;
            ASSERT_EQ(out[i].time, kav::DecodeMarker(e + 6))
                << d.name << ": " << what << ", entry " << i;
            ASSERT_EQ(seconds[i], out[i].time) << d.name << ": " << what << ", second " << i;
        }
        ASSERT_EQ(out[count].offset, -7) << d.name << ": " << what << " wrote past the last entry";
        ASSERT_EQ(seconds[count], 7u) << d.name << ": " << what << " wrote past the last second";
    }
}

std::vector<Entry> RisingEntries(size_t count, uint32_t offset, uint32_t time)
{
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back({offset + uint32_t(i) * 977u, time + uint32_t(i / 2)});
    return entries;
}

}  // namespace

TEST(KeyFrameDecoding, RandomBytesAtEveryLength)
{
    // Every bit random, marker bits too; lengths that end a vector step
    // anywhere, and an hour's index.
    uint32_t seed = 11;
    for (size_t count :
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 25, 33, 40, 3600}) {
        std::vector<uint8_t> raw(count * kEntryBlockEntrySize);
        for (uint8_t& b : raw) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        std::vector<Entry> entries;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = raw.data() + i * kEntryBlockEntrySize;
            entries.push_back({kav::DecodeOffset(e + 1), kav::DecodeMarker(e + 6)});
        }
        ExpectAllDecode(raw, Rises(entries), std::to_string(count) + " random entries");
    }
}

// A rising index stays rising with equal times; one entry out of order, at
// any place (first, inside a step, across steps, in the rest done after the
// steps), makes it not rise. The lengths leave every size of rest after the
// steps of each decoding, and some are shorter than one step.
TEST(KeyFrameDecoding, OneEntryOutOfOrderAnywhere)
{
    const struct {
        const char* what;
        void (*spoil)(std::vector<Entry>&, size_t);
    } faults[] = {
        {"offset repeated", [](std::vector<Entry>& e, size_t i) { e[i].offset = e[i - 1].offset; }},
        {"offset falls",
         [](std::vector<Entry>& e, size_t i) { e[i].offset = e[i - 1].offset - 1; }},
        {"time falls", [](std::vector<Entry>& e, size_t i) { e[i].time = e[i - 1].time - 1; }},
    };
    for (size_t count : {2, 3, 4, 5, 6, 7, 8, 9, 10, 33, 34, 35, 36, 37, 38, 39, 40, 41}) {
        const std::string length = std::to_string(count) + " entries, ";
        ExpectAllDecode(Block(RisingEntries(count, 100, 1000)), true, length + "rising");
        for (const auto& f : faults) {
            for (size_t at = 1; at < count; ++at) {
                std::vector<Entry> entries = RisingEntries(count, 100, 1000);
                f.spoil(entries, at);
                ASSERT_FALSE(Rises(entries));
                ExpectAllDecode(Block(entries), false,
                                length + f.what + " at " + std::to_string(at));
            }
        }
    }
}

// Offsets compare as signed values, times as unsigned: offsets that pass
// 0x7FFFFFFF fall, times that pass it rise.
TEST(KeyFrameDecoding, TopBitOfOffsetsAndTimes)
{
    constexpr size_t kCount = 29;
    const struct {
        const char* what;
        uint32_t offset, time;
        bool rises;
    } cases[] = {
        {"offsets cross the sign", 0x7FFFFFFFu - 977u * 12u, 5, false},
        {"offsets all negative", 0x80000000u, 5, true},
        {"times cross the top bit", 100, 0x7FFFFFFFu - 6u, true},
        {"times near the top", 100, 0xFFFFFFFFu - 14u, true},
    };
    for (const auto& c : cases) {
        const std::vector<Entry> entries = RisingEntries(kCount, c.offset, c.time);
        ASSERT_EQ(Rises(entries), c.rises) << c.what;
        ExpectAllDecode(Block(entries), c.rises, c.what);
    }
}

// Times rising by one step throughout give that step as the even rise; one
// time anywhere that rises otherwise, or falls, gives none. Steps of 0, 1, 2
// and of the whole range (0 to 4294967295), from near the top too.
TEST(KeyFrameDecoding, EvenRiseIsTheOneStepOfEveryTime)
{
    const struct {
        uint32_t first, step;
        size_t longest;
    } runs[] = {{1000, 0, 41}, {1000, 1, 41}, {1000, 2, 41}, {0xFFFFFFFFu - 80, 2, 41}, {0, 0xFFFFFFFFu, 2}};
    const int64_t odds[] = {1, 3, -1, -1000};
    for (const auto& run : runs)
        for (size_t count = 0; count <= run.longest; ++count) {
            std::vector<Entry> entries;
            for (size_t i = 0; i < count; ++i)
                entries.push_back({100 + uint32_t(i) * 977u, run.first + uint32_t(i) * run.step});
            const std::string length = "step " + std::to_string(run.step) + ", " +
                                       std::to_string(count) + " entries";
            ExpectAllDecode(Block(entries), true, length);
            for (const int64_t odd : odds)
                for (size_t at = 1; at < count; ++at) {
                    std::vector<Entry> spoilt = entries;
                    for (size_t i = at; i < count; ++i)
                        spoilt[i].time = uint32_t(int64_t(spoilt[i].time) + odd - int64_t(run.step));
                    if (odd == int64_t(run.step))
                        continue;
                    ExpectAllDecode(Block(spoilt), Rises(spoilt),
                                    length + ", rise " + std::to_string(odd) + " at " + std::to_string(at));
                }
        }
}

// Byte fixtures assembled by hand from the format's own examples, so that the
// reader is checked against bytes the test writer did not make.
#include <gtest/gtest.h>

#include <array>

#include "KavTestFiles.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/KavCoding.h"
#include "backup/KavFrameHeader.h"
#include "backup/TextCoding.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }

Bytes Text(const char* text, size_t field)
{
    Bytes out(text, text + strlen(text));
    out.resize(field, 0);
    return out;
}

// One frame of 1000 s with the 4-byte payload "ABCD"; the key-frame index
// block (one entry at offset 0, 1000 s) and a segment block (channel byte 2,
// 1000-1000) follow at the offsets the callers give in the tail.
const Bytes kTime1000 = {0x80, 0x00, 0x80, 0xFA, 0x1F};  // marker bits set
const Bytes kZeroMarker = {0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kPayload = {'A', 'B', 'C', 'D'};
const Bytes kIndexBlock = {0x00, 0x00, 0x00, 0x02, 0x60,   // L = 11
                           0xEE, 0x00, 0x00, 0x00, 0x00, 0x00,  // offset 0
                           0x00, 0x00, 0x00, 0xFA, 0x00};  // 1000 s
const Bytes kSegmentBlock = {0x00, 0x00, 0x00, 0x02, 0x60,  // L = 11
                             0x02, 0x00, 0x00, 0x00, 0x03, 0xE8,  // channel 2, start 1000
                             0x00, 0x00, 0x00, 0xFA, 0x00};  // end 1000

}  // namespace

TEST(KavCoding, ExamplesOfBothCodings)
{
    const uint8_t marker3[] = {0x80, 0x00, 0x80, 0x00, 0x60};
    const uint8_t marker1025[] = {0x00, 0x00, 0x01, 0x00, 0x20};
    const uint8_t all[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(kav::DecodeMarker(marker3), 3u);
    EXPECT_EQ(kav::DecodeMarker(marker1025), 1025u);
    EXPECT_EQ(kav::DecodeMarker(all), 4294967295u);
    const uint8_t offsetA[] = {0x00, 0x01, 0x00, 0x00, 0x10};
    const uint8_t offsetB[] = {0x20, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(kav::DecodeOffset(offsetA), 8388624u);
    EXPECT_EQ(kav::DecodeOffset(offsetB), 1073741824u);
}

TEST(KavCoding, IndexEntryDecodingMatchesBothCodings)
{
    // Every bit of an entry set in turn, then random entries: the offset at 1
    // and the marker at 6, whatever the bytes around them hold.
    std::vector<std::array<uint8_t, 11>> entries;
    for (int bit = 0; bit < 88; ++bit) {
        std::array<uint8_t, 11> e{};
        e[size_t(bit / 8)] = uint8_t(1 << (bit % 8));
        entries.push_back(e);
    }
    uint32_t seed = 7;
    for (int i = 0; i < 2000; ++i) {
        std::array<uint8_t, 11> e;
        for (uint8_t& b : e)
            b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        entries.push_back(e);
    }
    for (const auto& e : entries) {
        ASSERT_EQ(kav::DecodeEntryOffset(e.data()), kav::DecodeOffset(e.data() + 1));
        ASSERT_EQ(kav::DecodeEntryMarker(e.data()), kav::DecodeMarker(e.data() + 6));
    }
}

TEST(KavFixture, Version1FileHasSixtyByteHeadersAndDefaultTitle)
{
    const Bytes frame = Cat({{0x00, 0xE0, 0x00, 0x03, 0x01, 17}, kTime1000, kZeroMarker, Zeros(5),
                             {0x00, 0x00, 0x40}, Zeros(20), Zeros(16), kPayload});
    ASSERT_EQ(frame.size(), 64u);
    // Index at 64, segments at 80, tail at 96: the segment block ends at the tail.
    const Bytes file = Cat({frame, kIndexBlock, kSegmentBlock, {0x00, 0x00, 0x00, 0x14, 0x00},
                            {0x00, 0x00, 0x00, 0x10, 0x00}});
    CTempFolder folder;
    auto kav = OpenBytes(folder, file, 3);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->GetHeaderSize(), 60);
    EXPECT_EQ(kav->HasVersion2Trailer(), 0);
    EXPECT_EQ(kav->IsAesEra(), 0);
    EXPECT_EQ(Utf16ToUtf8(kav->GetChannelTitle()), "Channel 03");
    EXPECT_EQ(kav->GetChannelNumber(), 2);
    EXPECT_EQ(kav->GetFrameDataEnd(), 64);

    CKavFrameIndex* index = kav->GetFrameIndex();
    ASSERT_EQ(index->GetEntryCount(), 1u);
    EXPECT_EQ(index->GetFirstFrameWidth(), 320);
    EXPECT_EQ(index->GetFirstFrameHeight(), 180);
    EXPECT_EQ(index->GetFirstFrameCodec(), codec::H264);
    auto media = index->ReadFrame();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->GetInfo().time, 1000u);
    EXPECT_EQ(media->GetPayloadLength(), 4);
    EXPECT_EQ(Bytes(media->GetPayload(), media->GetPayload() + 4), kPayload);
    EXPECT_FALSE(index->ReadFrame());
    EXPECT_EQ(kav->GetSegmentList()->GetCount(), 1);
}

TEST(KavFixture, Version2FileHasFortyEightByteHeaders)
{
    const Bytes frame = Cat({{0x00, 0xE0, 0x00, 0x03, 0x01, 0x00}, kTime1000, kZeroMarker,
                             Zeros(5), {0x00, 0x00, 0x34}, {0x00, 0x00, 0x02, 0xC0},
                             {0x00, 0x00, 0x01, 0xE0}, Zeros(16), kPayload});
    ASSERT_EQ(frame.size(), 52u);
    const Bytes trailer = Cat({Zeros(256), Zeros(256), Text("fallback", 20), Text("DVR", 20)});
    // Index at 52, segments at 68.
    const Bytes file = Cat({frame, kIndexBlock, kSegmentBlock, trailer,
                            {0x00, 0x00, 0x00, 0x11, 0x00}, {0x00, 0x00, 0x00, 0x0D, 0x00}});
    CTempFolder folder;
    auto kav = OpenBytes(folder, file, 3);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->GetHeaderSize(), 48);
    EXPECT_EQ(kav->HasVersion2Trailer(), 1);
    EXPECT_EQ(kav->IsAesEra(), 0);
    EXPECT_TRUE(kav->GetChannelTitle().empty());
    EXPECT_EQ(kav->GetDeviceName(), "DVR");
    EXPECT_EQ(kav->GetChannelNumber(), 3);  // channel byte 2, plus 1 for "DVR"
    FrameInfo info;
    ASSERT_EQ(kav->GetFrameIndex()->GetFrameHeader(&info), 1);
    EXPECT_EQ(info.width, 704);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.plainLength, 4);
}

TEST(KavFixture, Version3TrailerEndingAfterEncryptionByteZero)
{
    const Bytes frame = Cat({{0x00, 0xE0, 0x00, 0x03, 0x01, 0x00}, kTime1000, kZeroMarker,
                             Zeros(5), {0x00, 0x00, 0x00, 0x39}, {0x00, 0x00, 0x02, 0xC0},
                             {0x00, 0x00, 0x01, 0xE0}, Zeros(16), {0x00, 0x00, 0x00, 0x04},
                             kPayload});
    ASSERT_EQ(frame.size(), 57u);
    const Bytes trailer = Cat({Zeros(256), Text("Gate", 256), Zeros(20), Text("NVR", 20),
                               {0x00, 0xFF, 0xFF, 0xFF, 0xFF}});
    // Index at 57 (0x39), segments at 73 (0x49).
    const Bytes file = Cat({frame, kIndexBlock, kSegmentBlock, trailer,
                            {0x00, 0x00, 0x00, 0x12, 0x20}, {0x00, 0x00, 0x00, 0x0E, 0x20}});
    CTempFolder folder;
    auto kav = OpenBytes(folder, file, 3);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->GetHeaderSize(), 53);
    EXPECT_EQ(kav->IsAesEra(), 1);
    EXPECT_EQ(kav->IsEncrypted(), 0);
    EXPECT_EQ(Utf16ToUtf8(kav->GetChannelTitle()), "Gate");
    EXPECT_EQ(kav->GetDeviceName(), "NVR");
    EXPECT_EQ(kav->GetViewIndex(), 0);
    EXPECT_EQ(kav->GetMountType(), 1);
    EXPECT_EQ(kav->GetMapKey(), nullptr);
    auto media = kav->GetFrameIndex()->ReadFrame();
    ASSERT_TRUE(media);
    EXPECT_EQ(Bytes(media->GetPayload(), media->GetPayload() + 4), kPayload);
}

TEST(KavFixture, FiftyThreeByteHeaderUsesFourByteLengths)
{
    Bytes header = Cat({{0x00, 0xE0, 0x00, 0x03, 0x01, 0x00}, kTime1000, kZeroMarker, Zeros(5),
                        {0x01, 0x00, 0x00, 0x40}, Zeros(8), Zeros(16), {0x01, 0x00, 0x00, 0x05}});
    ASSERT_EQ(header.size(), 53u);
    FrameInfo info{};
    ASSERT_TRUE(ParseFrameHeader(header.data(), 53, true, &info));
    EXPECT_EQ(info.storedLength, 0x01000040 - 53);
    EXPECT_EQ(info.plainLength, 0x01000005);
    // Without encryption the plain and stored lengths must agree exactly.
    EXPECT_FALSE(ParseFrameHeader(header.data(), 53, false, &info));
    header[52] = 0x0B;
    EXPECT_TRUE(ParseFrameHeader(header.data(), 53, false, &info));
    // A plain length above the stored one is refused in either case.
    header[52] = 0x0E;
    EXPECT_FALSE(ParseFrameHeader(header.data(), 53, true, &info));
    // So is a total below the header size.
    header[21] = header[22] = header[23] = 0;
    header[24] = 52;
    EXPECT_FALSE(ParseFrameHeader(header.data(), 53, true, &info));
}

// CKavFile: trailer blocks, versions, texts, lens fields, time zone, map key,
// and the bounds that keep a damaged trailer from steering the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "KavTestFiles.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/KavText.h"
#include "backup/TimeZone.h"

namespace {

CKavWriter OneFrameWriter(int version)
{
    CKavWriter w(version);
    w.AddVideo(3, 1, 0, 1000, 0, 704, 576, std::vector<uint8_t>(100, 7));
    return w;
}

}  // namespace

TEST(CKavFile, MissingOrIrregularPathDoesNotOpen)
{
    CTempFolder folder;
    CKavFile missing(folder.Path() + "/none.kav", "none", 1, 0);
    EXPECT_EQ(missing.Open(), 0);
    // After a failed Open the index object still exists and is empty, so it can be asked for its
    // count.
    EXPECT_EQ(missing.GetFrameIndex()->GetEntryCount(), 0u);
    CKavFile directory(folder.Path(), "dir", 1, 0);
    EXPECT_EQ(directory.Open(), 0);
}

TEST(CKavFile, DeviceNameFallsBackToTypeThenFallbackName)
{
    struct Case {
        const char* device;
        const char* type;
        const char* fallback;
        uint8_t channelByte;
        const char* expectName;
        int expectChannel;
    };
    // The device name wins, then the type, then the fallback name. The channel is the byte plus
    // one when the type is NVR or DVR, so 4 gives 5; otherwise it is the byte itself. The device
    // name has no say in that.
    const Case cases[] = {
        {"Lobby", "NVR", "fb", 4, "Lobby", 5},
        {"", "NVR", "fb", 4, "NVR", 5},
        {"", "", "fb", 4, "fb", 4},
        {"", "DVR", "", 0, "DVR", 1},
        {"", "dvr", "", 0, "dvr", 0},  // the type compares case-sensitively
    };
    CTempFolder folder;
    for (const Case& c : cases) {
        CKavWriter w = OneFrameWriter(2);
        w.deviceName = c.device;
        w.deviceType = c.type;
        w.fallbackName = c.fallback;
        w.channelByte = c.channelByte;
        auto kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav);
        EXPECT_EQ(kav->GetDeviceName(), c.expectName) << c.device << "/" << c.type;
        EXPECT_EQ(kav->GetChannelNumber(), c.expectChannel) << c.type;
    }
}

TEST(CKavFile, FullVersion3Trailer)
{
    CKavWriter w = OneFrameWriter(3);
    // The sign takes three UTF-8 bytes in the file and has to come back as one UTF-16 unit.
    w.channelTitle = "Kasse \xE2\x82\xAC";  // a euro sign
    w.extraTitle = "extra";
    w.lensType = 2;
    w.mountType = 2;
    w.viewIndex = 4;
    w.viewPositionCount = 3;
    w.viewPositions[1][0] = 12.5f;
    w.sourceWidth = 2560;
    w.sourceHeight = 2048;
    w.signature = {1, 2, 3};
    w.secondBlock = {9, 9};
    w.timeZone = {300, -60, {3, 2, 0, 2}, {11, 1, 0, 2}};
    w.mapKey = "map-key-123";
    // These bytes must not leak into the map key, which is compared whole below.
    w.spareBytes = 7;
    CTempFolder folder;
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->GetHeaderSize(), 53);
    EXPECT_EQ(kav->GetChannelTitle(), u"Kasse \u20AC");
    EXPECT_EQ(kav->GetExtraTitle(), "extra");
    EXPECT_EQ(kav->GetMountType(), 2);
    EXPECT_EQ(kav->GetViewIndex(), 4);
    EXPECT_EQ(kav->GetViewPositionCount(), 3);
    float pan;
    // The getter gives raw bytes, and the first value of position 1 lies 20 + 8 = 28 bytes in.
    // Copying it out avoids reading a float through a pointer that may not be aligned for it.
    std::memcpy(&pan, kav->GetViewPositions() + 20 + 8, 4);
    EXPECT_EQ(pan, 12.5f);
    EXPECT_EQ(kav->GetLensId(), 2);  // lens 2 with a 2560 x 2048 source
    EXPECT_EQ(kav->HasSignature(), 1);
    EXPECT_EQ(kav->GetTimeZone().Bias, 300);
    EXPECT_EQ(kav->GetTimeZone().DaylightDate.wMonth, 3);
    EXPECT_EQ(HasDaylightRule(kav->GetTimeZone()), 1);
    ASSERT_NE(kav->GetMapKey(), nullptr);
    EXPECT_STREQ(kav->GetMapKey(), "map-key-123");
}

TEST(CKavFile, Version3TrailerMayEndAfterAnyOfItsBlocks)
{
    CTempFolder folder;
    // The writer stops after the block with this number, and a field whose block is left out must
    // keep its default. With 10, the view index from block 7 and the extra title are read, while
    // the mask count, source width and time zone bias stay 0 and the map key is null.
    for (int last : {5, 7, 10, 11, 12, 14, 15, 16}) {
        CKavWriter w = OneFrameWriter(3);
        w.lastBlock = last;
        w.viewIndex = 3;
        w.extraTitle = "x";
        w.maskAreas.push_back({1, 1, 0, 0, 0, 0, 160, 120});
        w.sourceWidth = 640;
        w.signature = {1};
        w.timeZone.bias = -540;
        w.mapKey = "k";
        auto kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav) << last;
        EXPECT_EQ(kav->GetHeaderSize(), 53) << last;
        EXPECT_EQ(kav->GetViewIndex(), last >= 7 ? 3 : 0) << last;
        EXPECT_EQ(kav->GetExtraTitle(), last >= 10 ? "x" : "") << last;
        EXPECT_EQ(kav->GetFrameIndex()->GetMaskAreaCount(), last >= 11 ? 1 : 0) << last;
        EXPECT_EQ(kav->GetSourceWidth(), last >= 12 ? 640 : 0) << last;
        EXPECT_EQ(kav->HasSignature(), last >= 14 ? 1 : 0) << last;
        EXPECT_EQ(kav->GetTimeZone().Bias, last >= 15 ? -540 : 0) << last;
        EXPECT_EQ(kav->GetMapKey() != nullptr, last >= 16) << last;
        // The one frame reads back whole whatever the trailer held.
        EXPECT_TRUE(kav->GetFrameIndex()->ReadFrame()) << last;
    }
}

TEST(CKavFile, MapKeyNeedsMoreThanFourBytesBeforeTheTail)
{
    CTempFolder folder;
    CKavWriter w = OneFrameWriter(3);
    // Without a map key block, four spare bytes are too few to be taken for one.
    w.lastBlock = 15;
    w.spareBytes = 4;
    EXPECT_EQ(OpenWriter(folder, w)->GetMapKey(), nullptr);
    w.lastBlock = 16;
    w.spareBytes = 0;
    // A length of zero gives a null pointer and not an empty string.
    w.mapKeyLengthOverride = 0;
    EXPECT_EQ(OpenWriter(folder, w)->GetMapKey(), nullptr);
    w.mapKey = std::string(300, 'k');  // longer than kept: the first 256 bytes
    w.mapKeyLengthOverride.reset();
    // The opened file is a temporary that is gone after this statement, so the key is copied into
    // a string within it. Do not keep the bare pointer.
    EXPECT_EQ(std::string(OpenWriter(folder, w)->GetMapKey()), std::string(256, 'k'));
}

TEST(CKavFile, LensIdTable)
{
    struct Case {
        int32_t lens, srcW, srcH, frameW, frameH, expect;
    };
    // Lenses 1 and 2 depend on the picture size, and a source size, where given, goes before the
    // frame's: lens 1 with a 2560 x 2048 source gives 2 although the frame is 640 x 480. Lenses 3,
    // 4 and 8 give 1, 5 and 9 here, and the unknown values 0 and 9 give 3.
    const Case cases[] = {
        {1, 0, 0, 2560, 2048, 2}, {1, 2560, 2048, 640, 480, 2}, {1, 0, 0, 640, 480, 3},
        {2, 0, 0, 1024, 1024, 1}, {2, 0, 0, 2944, 2208, 1},     {2, 0, 0, 640, 480, 3},
        {3, 0, 0, 640, 480, 1},   {4, 0, 0, 640, 480, 5},       {8, 0, 0, 640, 480, 9},
        {0, 0, 0, 640, 480, 3},   {9, 0, 0, 640, 480, 3},
    };
    CTempFolder folder;
    for (const Case& c : cases) {
        CKavWriter w(3);
        w.AddVideo(3, 1, 0, 1000, 0, c.frameW, c.frameH, {1, 2, 3});
        w.lensType = c.lens;
        w.sourceWidth = c.srcW;
        w.sourceHeight = c.srcH;
        auto kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav);
        EXPECT_EQ(kav->GetLensId(), c.expect) << c.lens << " " << c.frameW;
    }
}

TEST(CKavFile, DamagedTrailerValuesAreBounded)
{
    CTempFolder folder;
    CKavWriter w = OneFrameWriter(3);
    w.viewPositionCount = 1000;
    w.timeZone = {60, -60, {13, 2, 0, 2}, {10, 5, 0, 3}};  // month 13: no rule
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    // The count is held between 0 and 9, so 1000 becomes 9 and the -5 below becomes 0. A bad
    // daylight rule is dropped on its own and the plain bias of 60 stays.
    EXPECT_EQ(kav->GetViewPositionCount(), 9);
    EXPECT_EQ(HasDaylightRule(kav->GetTimeZone()), 0);
    EXPECT_EQ(kav->GetTimeZone().Bias, 60);

    w.viewPositionCount = -5;
    w.timeZone = {60, -60, {3, 2, 7, 2}, {10, 5, 0, 3}};  // weekday 7
    kav = OpenWriter(folder, w);
    EXPECT_EQ(kav->GetViewPositionCount(), 0);
    // This moment falls in summer, between months 3 and 10, so it would count as daylight time if
    // the rule with weekday 7 were accepted.
    EXPECT_EQ(IsDaylightTime(1625000000, kav->GetTimeZone()), 0);

    // A signature length far beyond the file ends the trailer there.
    CKavWriter big = OneFrameWriter(3);
    big.signature = {1, 2};
    big.timeZone.bias = 120;
    std::vector<uint8_t> bytes = big.Build();
    // The signature is stored as a four-byte length, high byte first, and then its bytes 1 and 2.
    // The explicit size of 6 is needed because the text starts with zero bytes.
    const std::string pattern = std::string("\x00\x00\x00\x02\x01\x02", 6);
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, bytes.end());
    // Changing the high byte turns the length 2 into 0x7F000002. The time zone comes after the
    // signature, so its bias of 120 is lost too and reads as 0.
    at[0] = 0x7F;
    kav = OpenBytes(folder, bytes);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->HasSignature(), 0);
    EXPECT_EQ(kav->GetTimeZone().Bias, 0);
    EXPECT_TRUE(kav->GetFrameIndex()->ReadFrame());
}

TEST(CKavFile, MaskTableKeepsFiftyAndFindsTheLaterBlocks)
{
    CTempFolder folder;
    CKavWriter w = OneFrameWriter(3);
    // The table holds 60 areas and 50 are kept, but the reader still has to step over all 60, or
    // the source width and map key behind it would be read from the wrong place.
    for (int i = 0; i < 60; ++i)
        w.maskAreas.push_back({1, 0, 0, 0, int16_t(i), 0, int16_t(i + 10), 10});
    w.sourceWidth = 1234;
    w.mapKey = "after";
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->GetFrameIndex()->GetMaskAreaCount(), 50);
    EXPECT_EQ(kav->GetSourceWidth(), 1234);
    EXPECT_STREQ(kav->GetMapKey(), "after");

    // A count that claims more entries than the file holds ends the trailer.
    w.maskCountOverride = 0x7FFFFFFF;
    kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    // No part of such a table is kept, and the source width behind it stays 0 as well.
    EXPECT_EQ(kav->GetFrameIndex()->GetMaskAreaCount(), 0);
    EXPECT_EQ(kav->GetSourceWidth(), 0);
}

TEST(CKavFile, TailOffsetsOutsideTheFileAreNotUsed)
{
    CTempFolder folder;
    std::vector<uint8_t> bytes = OneFrameWriter(3).Build();
    // This overwrites the file's last ten bytes, where the tail offsets lie, and leaves the frames
    // as they were.
    for (size_t i = bytes.size() - 10; i < bytes.size(); ++i)
        bytes[i] = 0xFF;
    auto kav = OpenBytes(folder, bytes);
    ASSERT_TRUE(kav);
    // No trailer is read; the frames are found from the start instead.
    EXPECT_TRUE(kav->WasScanned());
    EXPECT_EQ(kav->GetDeviceName(), "");
    EXPECT_EQ(kav->GetFrameIndex()->GetEntryCount(), 1u);
    // No segment was added to the writer, so this one comes from the frames that the scan found.
    EXPECT_EQ(kav->GetSegmentList()->GetCount(), 1);
    EXPECT_EQ(kav->GetHeaderSize(), 53);
    EXPECT_EQ(kav->GetFrameIndex()->SeekToEntry(0), 1);
    EXPECT_NE(kav->GetFrameIndex()->ReadFrame(), nullptr);
}

TEST(CKavFile, IndexBlocksOfEverySizeAreReadWhole)
{
    // Key frames whose index lies within the tail's window, beyond it, and
    // beyond the stream's buffer.
    CTempFolder folder;
    for (const int keys : {3, 1000, 10000, 100000}) {
        CKavWriter w(3);
        for (int i = 0; i < keys; ++i)
            w.AddVideo(3, 1, 0, 1000 + uint32_t(i), 0, 704, 576,
                       std::vector<uint8_t>(1, uint8_t(i)));
        w.deviceName = "recorder";
        w.mapKey = "map";
        auto kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav) << keys;
        EXPECT_FALSE(kav->WasScanned()) << keys;
        // The index belongs to kav and must not be used once kav is assigned again further down.
        const CKavFrameIndex* index = kav->GetFrameIndex();
        const std::vector<uint32_t>& at = w.FrameOffsets();
        ASSERT_EQ(index->GetEntryCount(), uint32_t(keys));
        EXPECT_EQ(index->GetEntries().front().offset, int64_t(at.front())) << keys;
        EXPECT_EQ(index->GetEntries().back().offset, int64_t(at.back())) << keys;
        EXPECT_EQ(index->GetEntries().back().time, 1000u + uint32_t(keys) - 1) << keys;
        ASSERT_EQ(index->GetSeconds().size(), size_t(keys));
        // The assertion stops at the first wrong second, so a shifted index does not report up to
        // 100000 failures.
        for (size_t i = 0; i < size_t(keys); ++i)
            ASSERT_EQ(index->GetSeconds()[i], 1000u + uint32_t(i)) << keys << " keys, second " << i;
        // A position one byte into a frame still belongs to that frame's entry; with 3 keys this
        // is entry 1.
        EXPECT_EQ(index->FindEntryByPosition(at[size_t(keys) / 2] + 1), uint32_t(keys) / 2);
        EXPECT_EQ(kav->GetSegmentList()->GetCount(), 1) << keys;
        EXPECT_EQ(kav->GetDeviceName(), "recorder") << keys;
        EXPECT_STREQ(kav->GetMapKey(), "map") << keys;
        EXPECT_EQ(index->GetFirstFrameWidth(), 704) << keys;

        // One time that falls, deep in the index: the tail is not used.
        std::vector<KavIndexEntry> entries;
        for (int i = 0; i < keys; ++i)
            entries.push_back({at[size_t(i)], 1000 + uint32_t(i)});
        // True times start at 1000, so 999 is a fall wherever it stands after the first entry. It
        // lands on entry 2 of 3 and on entry 66666 of 100000, so a check of the first entries
        // alone would miss it.
        entries[size_t(keys) * 2 / 3].time = 999;
        w.SetIndex(entries);
        kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav) << keys;
        EXPECT_TRUE(kav->WasScanned()) << keys;
    }
}

TEST(CKavFile, MetadataRegionMovesTheFrameDataEnd)
{
    CTempFolder folder;
    CKavWriter w = OneFrameWriter(3);
    w.AddMetadata(1, 1000, "<content>a\nb</content>");
    const std::vector<uint8_t> bytes = w.Build();
    auto kav = OpenBytes(folder, bytes);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->HasMetadata(), 1);
    // The 53 header bytes and the 100-byte payload come first, and the metadata starts right after
    // them.
    EXPECT_EQ(kav->GetFrameDataEnd(), 53 + 100);
    EXPECT_GT(kav->GetMetadataEnd(), kav->GetFrameDataEnd());
    CKavFrameIndex* index = kav->GetFrameIndex();
    EXPECT_TRUE(index->ReadFrame());
    EXPECT_FALSE(index->ReadFrame());  // the metadata frame is not frame data

    // With the start out of range, the metadata is ignored and the file still opens.
    w.metadataStartOverride = 0x7FFFFFF0;  // beyond the index: no region
    kav = OpenWriter(folder, w);
    EXPECT_EQ(kav->HasMetadata(), 0);
}

TEST(CKavFile, CloseEmptiesTitleAndChannel)
{
    CTempFolder folder;
    CKavWriter w = OneFrameWriter(3);
    w.channelTitle = "t";
    w.channelByte = 6;
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    // No device type is set here, so the channel byte is used as it stands.
    EXPECT_EQ(kav->GetChannelNumber(), 6);
    kav->Close();
    EXPECT_TRUE(kav->GetChannelTitle().empty());
    EXPECT_EQ(kav->GetChannelNumber(), 0);
}

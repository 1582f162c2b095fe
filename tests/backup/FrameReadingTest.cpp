// Frame headers of all three forms, payloads, mask boxes, mask records and the
// checks that keep a damaged frame from misleading the reader.
#include <gtest/gtest.h>

#include <cstring>

#include "KavTestFiles.h"
#include "backup/CKavFrameIndex.h"
#include "backup/FrameDigest.h"
#include "support/CTestVideoEncoder.h"

namespace {

// Each byte is 7 above the one before, wrapping at 256, and the first byte is the seed: Payload(3,
// 5) gives 5, 12, 19. Payloads with different seeds therefore differ from byte 0 on, so a check of
// the first byte is enough to tell which frame was read.
std::vector<uint8_t> Payload(size_t n, uint8_t seed)
{
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(seed + i * 7);
    return p;
}

}  // namespace

TEST(FrameReading, EveryHeaderFormReadsBackItsFrames)
{
    CTempFolder folder;
    for (int version : {1, 2, 3}) {
        CKavWriter w(version);
        // The third argument, 20, is the resolution code from which a version 1 header gives its
        // picture size. In the mask record tests below the same argument is the aux flag.
        w.AddVideo(3, 1, 20, 1000, 40, 1920, 1080, Payload(500, 1));
        w.AddAudio(2, 1, 16, 8, 1000, 80, Payload(320, 2));
        w.AddVideo(10, 0, 0, 1001, 0, 1920, 1080, Payload(0, 0));
        w.AddVideo(7, 0, 0, 1001, 120, 1920, 1080, Payload(33, 3));
        auto kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav);
        CKavFrameIndex* index = kav->GetFrameIndex();

        auto video = index->ReadFrame();
        ASSERT_TRUE(video) << version;
        const FrameInfo& v = video->GetInfo();
        EXPECT_EQ(v.streamType, STREAM_TYPE_VIDEO);
        EXPECT_EQ(v.codec, codec::H264);
        EXPECT_EQ(v.kind, FRAME_KIND_KEY);
        EXPECT_EQ(v.time, 1000u);
        EXPECT_EQ(v.milliseconds, 40u);
        EXPECT_EQ(v.headerPosition, 0);
        EXPECT_EQ(v.width, 1920);  // version 1: resolution code 20
        EXPECT_EQ(v.height, 1080);
        EXPECT_EQ(v.plainLength, 500);
        EXPECT_EQ(video->GetGroupOrdinal(), 7);
        EXPECT_EQ(std::vector<uint8_t>(video->GetPayload(), video->GetPayload() + 500),
                  Payload(500, 1));
        // The buffer runs on past the payload, and those extra bytes must be zero, so a decoder
        // that reads a little beyond the end meets zeros and not leftover memory.
        for (size_t i = 0; i < kPayloadPadding; ++i)
            ASSERT_EQ(video->GetPayload()[500 + i], 0);

        auto audio = index->ReadFrame();
        ASSERT_TRUE(audio) << version;
        EXPECT_EQ(audio->GetInfo().streamType, STREAM_TYPE_AUDIO);
        EXPECT_EQ(audio->GetInfo().codec, codec::G711_CAM);
        EXPECT_EQ(audio->GetInfo().auxFlag, 0);
        // A version 1 header yields no sample rate or sample size, so both read as 0 there. In the
        // other two forms rate code 8 comes back as 8000 for this codec.
        EXPECT_EQ(audio->GetInfo().audioSampleRate, version == 1 ? 0 : 8000);
        EXPECT_EQ(audio->GetInfo().audioBits, version == 1 ? 0 : 16);

        auto empty = index->ReadFrame();
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetInfo().codec, codec::H265);
        // A frame of length 0 still counts as having a payload: an empty payload and one that was
        // not read are different states.
        EXPECT_EQ(empty->HasPayload(), 1);
        EXPECT_EQ(empty->GetPayloadLength(), 0);

        auto last = index->ReadFrame();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->GetInfo().codec, codec::MPEG4);
        EXPECT_FALSE(index->ReadFrame());
    }
}

TEST(FrameReading, AudioSampleRatesOfTheFiftyThreeByteForm)
{
    struct Case {
        uint8_t code;
        int32_t rateCode;
        int32_t expect;
    };
    // Only code 12 takes its rate from the rate code: 0, 4 and 8 give 96000, 44100 and 16000, as
    // in the MPEG-4 sampling frequency table, while 13 and 15 fall back to 16000. Codes 1 and 13
    // turn the same rate code 8 into 8000.
    const Case cases[] = {{12, 4, 44100}, {12, 8, 16000}, {12, 13, 16000}, {12, 15, 16000},
                          {12, 0, 96000}, {1, 8, 8000},   {13, 8, 8000}};
    CTempFolder folder;
    for (const Case& c : cases) {
        CKavWriter w(3);
        w.AddVideo(3, 1, 0, 5, 0, 64, 64, {1});
        w.AddAudio(c.code, 1, 16, c.rateCode, 5, 0, {1, 2});
        auto kav = OpenWriter(folder, w);
        ASSERT_TRUE(kav);
        ASSERT_TRUE(kav->GetFrameIndex()->ReadFrame());
        auto audio = kav->GetFrameIndex()->ReadFrame();
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->GetInfo().audioSampleRate, c.expect) << int(c.code) << "/" << c.rateCode;
        // An unknown audio code does not make the reader refuse the frame; it comes back with
        // codec 0, and its rate is still filled in.
        if (c.code == 13) {
            EXPECT_EQ(audio->GetInfo().codec, 0u);  // no such audio codec
        }
    }
}

TEST(FrameReading, MaskBoxesScaleClampAndDrop)
{
    CTempFolder folder;
    CKavWriter w(3);
    // Areas are given on a grid of 320 by 240 and scaled to the picture, here by 6 across and 4.5
    // down: 160, 120 becomes 960, 540. The second area's corner 400, 300 would land on 2400, 1350
    // and is held to 1920, 1080. Five areas go in and three boxes come out, as the empty one and
    // the one starting at 330 are dropped.
    w.maskAreas = {
        {0, 1, 100, 200, 0, 0, 160, 120},       // from 100 to 200 s
        {1, 2, 0, 0, 300, 200, 400, 300},       // always; reaches past the picture
        {1, 2, 0, 0, -50, -50, 10, 10},         // always; starts before it
        {1, 2, 0, 0, 20, 20, 20, 40},           // always; empty
        {1, 2, 0, 0, 330, 0, 400, 100},         // always; entirely outside
    };
    // 150 lies inside the first area's 100 to 200 s, and 201 is the first second past its end.
    for (uint32_t t : {150u, 201u})
        w.AddVideo(3, 1, 0, t, 0, 1920, 1080, {1, 2, 3});
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    FrameInfo info;
    ASSERT_EQ(kav->GetFrameIndex()->GetFrameHeader(&info), 1);
    ASSERT_EQ(info.maskBoxCount, 3);
    const MaskBox& a = info.maskBoxes[0];
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.x1, 0);
    EXPECT_EQ(a.y1, 0);
    EXPECT_EQ(a.x2, 960);
    EXPECT_EQ(a.y2, 540);
    const MaskBox& b = info.maskBoxes[1];
    EXPECT_EQ(b.x1, 1800);
    EXPECT_EQ(b.y1, 900);
    EXPECT_EQ(b.x2, 1920);
    EXPECT_EQ(b.y2, 1080);
    const MaskBox& c = info.maskBoxes[2];
    EXPECT_EQ(c.x1, 0);
    EXPECT_EQ(c.y1, 0);
    EXPECT_EQ(c.x2, 60);
    EXPECT_EQ(c.y2, 45);

    // GetFrameHeader does not skip the payload, so the test steps over the 53-byte header and the
    // 3 payload bytes itself to reach the second frame.
    kav->GetFrameIndex()->SetPosition(info.headerPosition + 53 + 3, CFileStream::FromStart);
    ASSERT_EQ(kav->GetFrameIndex()->GetFrameHeader(&info), 1);
    EXPECT_EQ(info.time, 201u);
    EXPECT_EQ(info.maskBoxCount, 2);  // the timed box no longer applies
}

// The play path's watermark covers the mask record attached to a frame: the
// record carries a digest of its own.
TEST(FrameReading, AnAlteredMaskRecordFailsItsFramesDigestCheck)
{
    CTempFolder folder;
    CKavWriter w(3);
    w.AddVideo(3, 1, 1, 10, 0, 640, 480, Payload(300, 5));
    w.AddMaskRecord(10, 0, {{1, 10, 20, 30, 40}});
    const std::vector<uint8_t> genuine = w.Build();
    // The mask record has a frame offset of its own, so this is the first byte after its header.
    // Adding 9 lands in the third 32-bit number of the 24-byte record, the box's left edge.
    const size_t mask = w.FrameOffsets()[1] + size_t(w.HeaderSize());
    struct Case {
        const char* what;
        // Offset 0 can stand for "none" because no case needs to damage the first byte of the
        // file.
        size_t at;  // the byte flipped, 0 for none
        int expected;
    } cases[] = {
        {"unchanged", 0, 1},
        {"a mask record payload byte", mask + 9, 0},
        {"a mask record digest byte", w.FrameOffsets()[1] + 33 + 4, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = genuine;
        if (c.at)
            bytes[c.at] ^= 0x10;
        auto kav = OpenBytes(folder, bytes);
        ASSERT_TRUE(kav);
        auto frame = kav->GetFrameIndex()->ReadFrame();
        ASSERT_TRUE(frame);
        // The damaged record must still be attached at its full length. Otherwise the check below
        // could fail for want of a record and would say nothing about the digest.
        ASSERT_EQ(frame->GetMaskDataLength(), 24) << c.what;
        EXPECT_EQ(CheckFrameDigest(*frame), c.expected) << c.what;
    }
}

// A set aux flag makes the reader look at the next header. A mask record there is attached to the
// frame; anything else must be left for the next ReadFrame, or a picture would be lost.
TEST(FrameReading, MaskRecordAttachesOrTheReaderStepsBack)
{
    CTempFolder folder;
    CKavWriter w(3);
    w.AddVideo(3, 1, 1, 10, 0, 640, 480, {1, 1});
    w.AddMaskRecord(10, 0, {{1, 10, 20, 30, 40}, {0, 1, 2, 3, 4}});
    w.AddVideo(3, 0, 1, 10, 40, 640, 480, {2, 2});
    w.AddVideo(3, 0, 0, 10, 80, 640, 480, {3, 3});
    w.AddVideo(3, 0, 1, 10, 120, 640, 480, {4, 4});  // aux set, and nothing follows
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    CKavFrameIndex* index = kav->GetFrameIndex();

    auto first = index->ReadFrame();
    ASSERT_TRUE(first);
    // One box takes six 32-bit numbers, 24 bytes, so two boxes make 48. The corners are the last
    // four numbers, which is why 10 is found at record[2] and 40 at record[5].
    ASSERT_EQ(first->GetMaskDataLength(), 48);
    int32_t record[6];
    std::memcpy(record, first->GetMaskData(), sizeof record);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[2], 10);
    EXPECT_EQ(record[5], 40);

    auto second = index->ReadFrame();  // the one after the mask record
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetPayload()[0], 2);
    EXPECT_EQ(second->GetMaskDataLength(), 0);

    auto third = index->ReadFrame();  // came back through the step back
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetPayload()[0], 3);

    auto fourth = index->ReadFrame();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->GetPayload()[0], 4);
    EXPECT_FALSE(index->ReadFrame());
}

// ReadPayload takes its bytes from where the stream stands, so it has to refuse when that is not
// just behind the header described by info. Otherwise it would hand out another frame's bytes as
// this one's.
TEST(FrameReading, PayloadIsReadOnlyRightAfterItsHeader)
{
    CTempFolder folder;
    CKavWriter w(3);
    w.AddVideo(3, 1, 0, 10, 0, 64, 64, Payload(40, 9));
    w.AddVideo(3, 1, 0, 11, 0, 64, 64, Payload(40, 10));
    auto kav = OpenWriter(folder, w);
    CKavFrameIndex* index = kav->GetFrameIndex();
    FrameInfo info;
    ASSERT_EQ(index->GetFrameHeader(&info), 1);
    uint8_t buffer[40];
    EXPECT_EQ(index->ReadPayload(info, buffer, 39), 0);  // too short
    EXPECT_EQ(index->ReadPayload(info, nullptr, 40), 0);
    ASSERT_EQ(index->SeekToEntry(1), 1);
    EXPECT_EQ(index->ReadPayload(info, buffer, 40), 0);  // moved away by a seek
    // Seeking back is not enough: the header must be read again to bring the stream to the start
    // of the payload. The 9 below is the first frame's seed; the second frame would give 10.
    ASSERT_EQ(index->SeekToEntry(0), 1);
    ASSERT_EQ(index->GetFrameHeader(&info), 1);
    EXPECT_EQ(index->ReadPayload(info, buffer, 40), 1);
    EXPECT_EQ(buffer[0], 9);
}

TEST(FrameReading, LengthsThatDoNotFitEndTheData)
{
    CTempFolder folder;
    CKavWriter w(2);
    w.AddVideo(3, 1, 0, 10, 0, 64, 64, Payload(40, 9));
    w.AddVideo(3, 1, 0, 11, 0, 64, 64, Payload(40, 10));
    std::vector<uint8_t> bytes = w.Build();
    const size_t second = w.FrameOffsets()[1];

    // A total below the header size.
    std::vector<uint8_t> low = bytes;
    // The total length is stored with its highest byte first, so these three bytes make it 10,
    // less than a header alone.
    low[second + 21] = 0;
    low[second + 22] = 0;
    low[second + 23] = 10;
    // A total reaching past the frame data into the index.
    std::vector<uint8_t> high = bytes;
    // The second frame is the last one, so a single byte more already runs past the frame data.
    high[second + 23] = uint8_t(high[second + 23] + 1);

    for (const auto& damaged : {low, high}) {
        auto kav = OpenBytes(folder, damaged);
        ASSERT_TRUE(kav);
        CKavFrameIndex* index = kav->GetFrameIndex();
        EXPECT_TRUE(index->ReadFrame());
        const int64_t at = index->Tell();
        EXPECT_FALSE(index->ReadFrame());
        EXPECT_EQ(index->Tell(), at);  // the stream stays at the bad header
    }
}

TEST(FrameReading, EncryptedPayloadCannotBeReadWithoutAKey)
{
    CTempFolder folder;
    CKavWriter w(3);
    w.encryptedFlag = true;
    // The check block is filler, and no password is offered in this test, so the reader has no key
    // when ReadPayload is called.
    w.checkBlockOverride = std::vector<uint8_t>(32, 0x55);
    w.AddVideo(3, 1, 0, 10, 0, 64, 64, Payload(48, 1));
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    EXPECT_EQ(kav->IsEncrypted(), 1);
    EXPECT_EQ(kav->GetCheckBlock().size(), 32u);
    FrameInfo info;
    ASSERT_EQ(kav->GetFrameIndex()->GetFrameHeader(&info), 1);
    std::vector<uint8_t> buffer(48);
    EXPECT_EQ(kav->GetFrameIndex()->ReadPayload(info, buffer.data(), 48), 0);
    // The reader still moved on to where the next header would stand.
    EXPECT_EQ(kav->GetFrameIndex()->Tell(), 53 + 48);
}

TEST(FrameReading, FileCutShortAtAnyByteOpensOrFailsCleanly)
{
    CTempFolder folder;
    CKavWriter w(3);
    // Title, mask area, time zone and map key are all filled in so that cuts can fall inside these
    // optional parts too, not just inside frames.
    w.channelTitle = "cut";
    w.maskAreas.push_back({1, 1, 0, 0, 0, 0, 100, 100});
    w.timeZone = {60, -60, {3, 5, 0, 2}, {10, 5, 0, 3}};
    w.mapKey = "key";
    w.AddVideo(3, 1, 1, 10, 0, 64, 64, Payload(30, 1));
    w.AddMaskRecord(10, 0, {{1, 1, 1, 5, 5}});
    w.AddAudio(2, 1, 16, 8, 10, 0, Payload(20, 2));
    w.AddVideo(3, 1, 0, 11, 0, 64, 64, Payload(30, 3));
    const std::vector<uint8_t> bytes = w.Build();
    // The sizes run from an empty file to the whole one. For the shorter ones the frame count is
    // left open; what is required is that reading ends and that no frame claims more than 30
    // bytes, the longest payload written.
    for (size_t size = 0; size <= bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
        auto kav = OpenBytes(folder, cut);
        ASSERT_TRUE(kav) << size;
        CKavFrameIndex* index = kav->GetFrameIndex();
        int frames = 0;
        for (uint32_t e = 0; e < index->GetEntryCount(); ++e) {
            if (index->SeekToEntry(e) != 1)
                continue;
            // Reading runs from each key frame to the end of the data, so later frames are counted
            // again for each entry. The mask record adds nothing to the count, being attached to
            // the first picture.
            while (auto frame = index->ReadFrame()) {
                ASSERT_LE(frame->GetPayloadLength(), 30);
                ++frames;
            }
        }
        if (size == bytes.size()) {
            EXPECT_EQ(frames, 3 + 1);  // three from the first key frame, one from the second
        }
    }
}

TEST(FrameReading, RealH264PayloadsSurviveTheRoundTrip)
{
    CTestVideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(160, 120, 25, 5));
    CKavWriter w(3);
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 10; ++i) {
        EncodedPicture picture;
        ASSERT_TRUE(encoder.Encode(&picture));
        // A key frame is due at pictures 0 and 5, which is where the two index entries expected
        // below come from.
        EXPECT_EQ(picture.key, i % 5 == 0);
        // At 25 pictures a second each lasts 40 ms, so the ten run from 0 to 360 ms within second
        // 100. From 25 pictures on, the milliseconds would pass 999 and need wrapping.
        w.AddVideo(3, picture.key ? 1 : 0, 0, 100 + uint32_t(i) / 25, uint32_t(i) * 40, 160, 120,
                   picture.data);
        pictures.push_back(picture.data);
    }
    CTempFolder folder;
    auto kav = OpenWriter(folder, w);
    ASSERT_TRUE(kav);
    CKavFrameIndex* index = kav->GetFrameIndex();
    EXPECT_EQ(index->GetEntryCount(), 2u);
    EXPECT_EQ(index->GetFirstFrameCodec(), codec::H264);
    for (const auto& expected : pictures) {
        auto frame = index->ReadFrame();
        ASSERT_TRUE(frame);
        ASSERT_EQ(std::vector<uint8_t>(frame->GetPayload(),
                                       frame->GetPayload() + frame->GetPayloadLength()),
                  expected);
    }
}

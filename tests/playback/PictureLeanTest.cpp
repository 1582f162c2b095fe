// What a coded picture leans on, read from its first picture header: crafted
// headers for each case and damaged input, then the packets of real MPEG-4
// and H.265 encoders with B-frames, whose leading pictures follow each key
// frame in decoding order.
#include <gtest/gtest.h>

#include <vector>

#include "playback/PictureLean.h"
#include "support/CTestVideoEncoder.h"

namespace {

struct Case {
    const char* name;
    CodecFlag codec;
    std::vector<uint8_t> bytes;
    PictureLean lean;
};

// An H.265 NAL unit header of this type after a start code.
std::vector<uint8_t> H265Nal(int type) { return {0, 0, 0, 1, uint8_t(type << 1), 1, 0xAF}; }

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PictureLeanTest, HeadersAreReadAndAnythingUnclearIsUnknown)
{
    // MPEG-4: visual object sequence and object layer headers first, then the
    // VOP start code and its coding type in the top two bits.
    const std::vector<uint8_t> vol = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0x20, 0x08, 0xC8};
    const Case cases[] = {
        {"mpeg4 I-VOP after VOL", codec::MPEG4, Join(vol, {0, 0, 1, 0xB6, 0x10}),
         PictureLean::Onward},
        {"mpeg4 P-VOP", codec::MPEG4, {0, 0, 1, 0xB6, 0x50}, PictureLean::Onward},
        {"mpeg4 B-VOP", codec::MPEG4, {0, 0, 1, 0xB6, 0x90}, PictureLean::BothWays},
        {"mpeg4 S-VOP", codec::MPEG4, {0, 0, 1, 0xB6, 0xD0}, PictureLean::Onward},
        {"mpeg4 VOP code with nothing after it", codec::MPEG4, {0, 0, 1, 0xB6},
         PictureLean::Unknown},
        {"mpeg4 no VOP", codec::MPEG4, vol, PictureLean::Unknown},
        {"mpeg4 start code cut short", codec::MPEG4, {0, 0}, PictureLean::Unknown},
        {"h265 trailing after parameter sets", codec::H265,
         Join(Join(H265Nal(32), H265Nal(33)), Join(H265Nal(34), H265Nal(1))),
         PictureLean::Onward},
        {"h265 CRA", codec::H265, H265Nal(21), PictureLean::Onward},
        {"h265 IDR", codec::H265, H265Nal(19), PictureLean::Onward},
        {"h265 RADL_N", codec::H265, H265Nal(6), PictureLean::LeadingOnKey},
        {"h265 RADL_R", codec::H265, H265Nal(7), PictureLean::LeadingOnKey},
        {"h265 RASL_N after SEI", codec::H265, Join(H265Nal(39), H265Nal(8)),
         PictureLean::LeadingBeforeKey},
        {"h265 RASL_R", codec::H265, H265Nal(9), PictureLean::LeadingBeforeKey},
        {"h265 reserved slice type", codec::H265, H265Nal(22), PictureLean::Unknown},
        {"h265 parameter sets only", codec::H265, Join(H265Nal(32), H265Nal(33)),
         PictureLean::Unknown},
        {"h265 start code at the very end", codec::H265, {0, 0, 1}, PictureLean::Unknown},
        {"h264 is not read", codec::H264, {0, 0, 0, 1, 0x01, 0x9A}, PictureLean::Unknown},
        {"empty", codec::MPEG4, {}, PictureLean::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadPictureLean(c.codec, c.bytes.data(), c.bytes.size()), c.lean) << c.name;
    EXPECT_EQ(ReadPictureLean(codec::H265, nullptr, 16), PictureLean::Unknown);
}

// Packets in decoding order: a picture shown before the key frame decoded
// just before it (a smaller presentation index) is a leading picture.
struct Encoded {
    std::vector<EncodedPicture> packets;
    std::vector<PictureLean> leans;
};

Encoded EncodeWithBFrames(const char* encoder, CodecFlag codec)
{
    Encoded e;
    CTestVideoEncoder video;
    video.SetEncoder(encoder);
    if (!video.Open(160, 120, 5, 5, 0, 2) || !video.EncodeAll(20, &e.packets))
        return e;
    for (const EncodedPicture& p : e.packets)
        e.leans.push_back(ReadPictureLean(codec, p.data.data(), p.data.size()));
    return e;
}

TEST(PictureLeanTest, RealEncodersMarkThePicturesThatLeanBeforeTheirKeyFrame)
{
    for (const auto& [encoder, codec] :
         {std::pair{"mpeg4", codec::MPEG4}, std::pair{"libx265", codec::H265}}) {
        const Encoded e = EncodeWithBFrames(encoder, codec);
        ASSERT_EQ(e.packets.size(), 20u) << encoder;
        int leading = 0;
        int64_t keyIndex = -1;
        bool pastKey = false;
        for (size_t i = 0; i < e.packets.size(); ++i) {
            const EncodedPicture& p = e.packets[i];
            EXPECT_NE(e.leans[i], PictureLean::Unknown) << encoder << " packet " << i;
            if (p.key) {
                pastKey = keyIndex >= 0;
                keyIndex = p.index;
                EXPECT_EQ(e.leans[i], PictureLean::Onward) << encoder << " key packet " << i;
                continue;
            }
            const bool before = pastKey && p.index < keyIndex;
            if (before)
                ++leading;
            if (codec == codec::H265) {
                // Open groups: only the pictures shown before a later key
                // frame lean on the group before it.
                EXPECT_EQ(e.leans[i] == PictureLean::LeadingBeforeKey, before)
                    << encoder << " packet " << i << " index " << p.index;
            } else if (before) {
                EXPECT_EQ(e.leans[i], PictureLean::BothWays)
                    << encoder << " packet " << i << " index " << p.index;
            }
        }
        // The pattern must hold leading pictures at all, or nothing was shown.
        EXPECT_GT(leading, 0) << encoder;
    }
}

}  // namespace

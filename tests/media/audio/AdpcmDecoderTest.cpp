// The header ADPCM decoder has no public reference: vectors worked out by hand
// from its step rule (index first, then the step, difference in one division).
#include <gtest/gtest.h>

#include "media/audio/CADPCMDecoder.h"
#include "media/audio/OracleFiles.h"

namespace {

using audiotest::Bytes;

Bytes FrameWith(int headerSize, int16_t predictor, uint8_t index, const Bytes& payload)
{
    Bytes frame(headerSize, 0xEE);  // header bytes before the state are not read
    frame[headerSize - 4] = static_cast<uint8_t>(predictor & 0xFF);
    frame[headerSize - 3] = static_cast<uint8_t>((predictor >> 8) & 0xFF);
    frame[headerSize - 2] = index;
    frame[headerSize - 1] = 0xEE;
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

int DecodeFrame(CADPCMDecoder& decoder, const Bytes& frame, Bytes* out)
{
    out->assign(frame.size() * 12, 0xAB);
    int written = -1;
    const int result = decoder.Decode(frame.data(), static_cast<int>(frame.size()), out->data(),
                                      static_cast<int>(out->size()), &written);
    out->resize(result == 0 ? written : 0);
    return result;
}

TEST(CADPCMDecoder, HandComputedVectors)
{
    struct Case {
        const char* what;
        int16_t predictor;
        uint8_t index;
        Bytes payload;
        std::vector<int16_t> samples;
    };
    const Case cases[] = {
        // 0x07: nibble 7: index 0+8=8, step 16, diff 16*15/8=30 -> 1030; nibble 0: index 7,
        // step 14, diff 14/8=1 -> 1031. 0x8F: nibble 15: index 15, step 31, diff 465/8=58
        // -> 973; nibble 8: index 14, step 28, diff 28/8=3 -> 970.
        {"steps both ways", 1000, 0, {0x07, 0x8F}, {1030, 1031, 973, 970}},
        // A header index of 200 is limited to 88 by the first step: step 32767, diff
        // 32767/8=4095; then index 87, step 29794, diff 3724 -> 7819.
        {"index above the table", 0, 200, {0x00}, {4095, 7819}},
        // Near the top the predictor stops at 32767; near the bottom at -32768.
        {"upper limit", 32000, 88, {0x07}, {32767, 32767}},
        {"lower limit", -32000, 88, {0x8F}, {-32768, -32768}},
    };
    for (const Case& c : cases) {
        for (int headerSize : {32, 64}) {
            CADPCMDecoder decoder(headerSize);
            ASSERT_EQ(decoder.Init(), 0);
            Bytes out;
            ASSERT_EQ(
                DecodeFrame(decoder, FrameWith(headerSize, c.predictor, c.index, c.payload), &out),
                0)
                << c.what;
            EXPECT_EQ(audiotest::Samples(out), c.samples) << c.what << ", header " << headerSize;
        }
    }
}

TEST(CADPCMDecoder, ByteCountsAndShortFrames)
{
    CADPCMDecoder decoder(64);
    decoder.Init();
    Bytes out;
    ASSERT_EQ(DecodeFrame(decoder, FrameWith(64, 0, 10, Bytes(64, 0x5A)), &out), 0);
    EXPECT_EQ(out.size(), 256u) << "64 payload bytes give 128 samples";

    // A partial group of 8 still gives two samples per byte.
    ASSERT_EQ(DecodeFrame(decoder, FrameWith(64, 0, 10, Bytes(3, 0x5A)), &out), 0);
    EXPECT_EQ(out.size(), 12u);

    // A frame no longer than its header carries nothing: 4, and no byte written.
    for (int length : {1, 30, 63, 64}) {
        Bytes frame = FrameWith(64, 0, 10, {});
        frame.resize(length);
        Bytes buffer(64, 0xAB);
        int written = -1;
        EXPECT_EQ(decoder.Decode(frame.data(), length, buffer.data(), 64, &written), 4) << length;
        EXPECT_EQ(written, 0);
        EXPECT_EQ(buffer, Bytes(64, 0xAB));
    }
}

TEST(CADPCMDecoder, HeaderBelowEightBecomesEight)
{
    CADPCMDecoder decoder(2);
    EXPECT_EQ(decoder.Init(), 0);
    EXPECT_EQ(decoder.HeaderSize(), 8);
    Bytes out;
    ASSERT_EQ(DecodeFrame(decoder, FrameWith(8, 1000, 0, {0x07}), &out), 0);
    EXPECT_EQ(audiotest::Samples(out), (std::vector<int16_t>{1030, 1031}));
}

}  // namespace

// The walk over voice frames of the DVI4 and µ-law voice decoders.
#include <gtest/gtest.h>

#include "media/audio/CDVIADPCMDecoder.h"
#include "media/audio/CG711UDecoder.h"
#include "media/audio/OracleFiles.h"
#include "kits/voice/G711MuLaw.h"

namespace {

using audiotest::Bytes;

void AppendFrame(Bytes& input, int words, uint8_t fill)
{
    input.push_back(0x00);
    input.push_back(0x01);
    input.push_back(static_cast<uint8_t>(words));
    input.push_back(0x00);
    for (int i = 0; i < 2 * words; ++i) {
        input.push_back(static_cast<uint8_t>(fill + i));
    }
}

struct Result {
    int code;
    int bytes;
    Bytes out;
};

Result DecodeAll(CAudioDecoder& decoder, const Bytes& input, int capacity)
{
    Result r{0, -1, Bytes(capacity + 16, 0xAB)};
    r.code = decoder.Decode(input.data(), static_cast<int>(input.size()), r.out.data(), capacity,
                            &r.bytes);
    return r;
}

TEST(VoiceFrameDecoder, WalksFramesAndStopsAtTruncatedOnes)
{
    Bytes threeFrames;
    AppendFrame(threeFrames, 0, 0);  // an empty frame consumes its 4 header bytes
    AppendFrame(threeFrames, 3, 0x10);
    AppendFrame(threeFrames, 2, 0x40);
    struct Case {
        const char* what;
        size_t cut;  // input length used
        int samples;
    };
    const Case cases[] = {
        {"all three frames", threeFrames.size(), 10},
        {"three bytes left: fewer than a header", threeFrames.size() + 3, 10},
        {"last frame declared longer than what is left", threeFrames.size() - 1, 6},
        {"only the empty frame", 4, 0},
    };
    for (const Case& c : cases) {
        Bytes input = threeFrames;
        input.resize(c.cut, 0x00);
        CG711UDecoder decoder;
        const Result r = DecodeAll(decoder, input, static_cast<int>(input.size()) * 12);
        EXPECT_EQ(r.code, 0) << c.what;
        EXPECT_EQ(r.bytes, 2 * c.samples) << c.what;
    }
    // The samples are the payload bytes expanded, in order.
    CG711UDecoder decoder;
    const Result r = DecodeAll(decoder, threeFrames, 512);
    const std::vector<int16_t> samples =
        audiotest::Samples(Bytes(r.out.begin(), r.out.begin() + r.bytes));
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_EQ(samples[0], voice::kMuLawToLinear[0x10]);
    EXPECT_EQ(samples[5], voice::kMuLawToLinear[0x15]);
    EXPECT_EQ(samples[6], voice::kMuLawToLinear[0x40]);
}

TEST(VoiceFrameDecoder, OutputIsBoundedByTheBuffer)
{
    Bytes input;
    AppendFrame(input, 4, 0x20);  // 8 samples
    AppendFrame(input, 4, 0x30);  // 8 more
    CG711UDecoder decoder;
    // Room for 12 samples: the second frame does not fit and is not started.
    const Result r = DecodeAll(decoder, input, 24);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.bytes, 16);
    EXPECT_EQ(Bytes(r.out.begin() + 24, r.out.end()), Bytes(16, 0xAB))
        << "nothing past the capacity";
}

TEST(VoiceFrameDecoder, CountsPastTheSixteenBitLimit)
{
    // 200 frames of 255 words: 102,000 samples, 204,000 bytes in one call.
    Bytes input;
    for (int i = 0; i < 200; ++i) {
        AppendFrame(input, 255, static_cast<uint8_t>(i));
    }
    CG711UDecoder decoder;
    const Result r = DecodeAll(decoder, input, static_cast<int>(input.size()) * 12);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.bytes, 204000);
}

TEST(VoiceFrameDecoder, DviFramesAndLibraryFailures)
{
    Bytes input;
    AppendFrame(input, 0, 0);
    AppendFrame(input, 6, 0x00);  // state: predictor 0x0001, index 2; then 8 bytes: 16 samples
    CDVIADPCMDecoder decoder;
    Result r = DecodeAll(decoder, input, 1024);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.bytes, 32);

    // A one-word DVI4 frame cannot hold its state: the library fails, the call answers 4.
    AppendFrame(input, 1, 0x00);
    r = DecodeAll(decoder, input, 1024);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.bytes, 0);
}

}  // namespace

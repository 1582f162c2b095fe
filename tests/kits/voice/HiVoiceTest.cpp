// The voice-library stand-in: its two calls, their results, and DVI4 payloads
// compared with spandsp's RFC 3551 DVI4 decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

extern "C" {
#include <spandsp.h>
}

#include "kits/voice/G711MuLaw.h"
#include "kits/voice/HiVoice.h"

namespace {

// Builds one voice frame as the decoder expects it: a 4-byte header, then the payload. Byte 1 is
// 0x01 and byte 2 holds the payload length in 16-bit words, so a 4-byte payload stores 2. Payloads
// need an even length of at most 510 bytes, because the halving drops an odd byte and the count
// must fit in 8 bits.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame(4 + payload.size());
    frame[1] = 0x01;
    frame[2] = static_cast<uint8_t>(payload.size() / 2);
    for (size_t i = 0; i < payload.size(); ++i) {
        frame[4 + i] = payload[i];
    }
    return frame;
}

TEST(HiVoice, ResetAcceptsOnlyItsTwoCodecs)
{
    HI_VOICE_DEC_STATE state{};
    EXPECT_EQ(HI_VOICE_DecReset(nullptr, HI_VOICE_CODEC_G711U), -1);
    EXPECT_EQ(HI_VOICE_DecReset(&state, 1), -1);
    const std::vector<uint8_t> frame = Frame({0x10, 0x20});
    int16_t samples[4];
    // The count goes in as the number of payload words and comes back as the number of samples.
    // One word matches the two-byte payload, so the refusal comes from the state and not from the
    // length.
    int count = 1;
    EXPECT_EQ(HI_VOICE_DecodeFrame(&state, frame.data(), samples, &count), -1)
        << "a failed reset leaves the state unusable";
    HI_VOICE_DEC_STATE fresh{};
    count = 1;
    EXPECT_EQ(HI_VOICE_DecodeFrame(&fresh, frame.data(), samples, &count), -1) << "never reset";
    EXPECT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_CODEC_G711U), 0);
    EXPECT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_CODEC_DVI4), 0);
    EXPECT_EQ(sizeof(HI_VOICE_DEC_STATE), 16u);
}

TEST(HiVoice, MuLawFrameGivesOneSamplePerByte)
{
    HI_VOICE_DEC_STATE state{};
    ASSERT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_CODEC_G711U), 0);
    const std::vector<uint8_t> frame = Frame({0xFF, 0x00, 0x80, 0x35});
    int16_t samples[4] = {};
    // Two words in, four samples out.
    int count = 2;
    ASSERT_EQ(HI_VOICE_DecodeFrame(&state, frame.data(), samples, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(samples[0], 0);
    // Mu-law bytes are stored inverted: 0x00 becomes 0xFF, which is sign set, exponent 7, mantissa
    // 15, so the magnitude is ((15 * 8 + 132) << 7) - 132 = 32124.
    EXPECT_EQ(samples[1], -32124);
    EXPECT_EQ(samples[2], 32124);
    EXPECT_EQ(samples[3], voice::kMuLawToLinear[0x35]);
}

TEST(HiVoice, EmptyAndMalformedFrames)
{
    HI_VOICE_DEC_STATE state{};
    int16_t samples[8];
    for (int codec : {HI_VOICE_CODEC_G711U, HI_VOICE_CODEC_DVI4}) {
        ASSERT_EQ(HI_VOICE_DecReset(&state, codec), 0);
        const std::vector<uint8_t> empty = Frame({});
        // A frame of zero words is valid and yields zero samples, while a negative count is an
        // error.
        int count = 0;
        EXPECT_EQ(HI_VOICE_DecodeFrame(&state, empty.data(), samples, &count), 0);
        EXPECT_EQ(count, 0);
        count = -1;
        EXPECT_EQ(HI_VOICE_DecodeFrame(&state, empty.data(), samples, &count), -1);
        EXPECT_EQ(HI_VOICE_DecodeFrame(&state, empty.data(), samples, nullptr), -1);
        EXPECT_EQ(HI_VOICE_DecodeFrame(&state, nullptr, samples, &count), -1);
    }
    // One word cannot hold the 4-byte DVI4 state.
    const std::vector<uint8_t> shortDvi = Frame({0x01, 0x02});
    // The state is still set to DVI4 here, because that codec comes last in the loop above.
    int count = 1;
    EXPECT_EQ(HI_VOICE_DecodeFrame(&state, shortDvi.data(), samples, &count), -1);

    EXPECT_EQ(HI_VOICE_FrameSamples(HI_VOICE_CODEC_G711U, 10), 20);
    // Ten words are 20 bytes; the 4 state bytes leave 16, at two samples each. An unknown codec or
    // a frame too short for the state gives 0.
    EXPECT_EQ(HI_VOICE_FrameSamples(HI_VOICE_CODEC_DVI4, 10), 32);
    EXPECT_EQ(HI_VOICE_FrameSamples(HI_VOICE_CODEC_DVI4, 1), 0);
    EXPECT_EQ(HI_VOICE_FrameSamples(HI_VOICE_CODEC_DVI4, 0), 0);
    EXPECT_EQ(HI_VOICE_FrameSamples(7, 10), 0);
}

TEST(HiVoice, DviFramesMatchSpandsp)
{
    // spandsp's DVI4 encoder writes one RFC 3551 block (state, then nibbles) per call.
    ima_adpcm_state_t* encoder = ima_adpcm_init(nullptr, IMA_ADPCM_DVI4, 0);
    HI_VOICE_DEC_STATE state{};
    ASSERT_EQ(HI_VOICE_DecReset(&state, HI_VOICE_CODEC_DVI4), 0);
    for (int block = 0; block < 20; ++block) {
        std::vector<int16_t> pcm(160);
        for (size_t i = 0; i < pcm.size(); ++i) {
            // Time runs on across blocks, so the signal has no jump at a block edge. The two
            // amplitudes sum to at most 25000, which fits 16 bits.
            const double t = (block * 160 + static_cast<double>(i)) / 8000.0;
            pcm[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 350 * t) * std::sin(9 * t) +
                                          5000 * std::sin(2 * M_PI * 2100 * t));
        }
        std::vector<uint8_t> payload(4 + pcm.size() / 2);
        ASSERT_EQ(
            ima_adpcm_encode(encoder, payload.data(), pcm.data(), static_cast<int>(pcm.size())),
            static_cast<int>(payload.size()));

        // The reference decoder is new for each block while the state under test is kept, so the
        // results agree only if each block starts from the state in its own header.
        ima_adpcm_state_t* decoder = ima_adpcm_init(nullptr, IMA_ADPCM_DVI4, 0);
        std::vector<int16_t> reference(pcm.size() + 8);
        // The decode runs before resize takes effect, so it writes into the full 168 samples and
        // the vector is then cut to the returned count.
        reference.resize(ima_adpcm_decode(decoder, reference.data(), payload.data(),
                                          static_cast<int>(payload.size())));
        ima_adpcm_free(decoder);

        const std::vector<uint8_t> frame = Frame(payload);
        // The payload is 4 + 80 = 84 bytes, or 42 words, which gives (84 - 4) * 2 = 160 samples.
        std::vector<int16_t> ours(HI_VOICE_FrameSamples(HI_VOICE_CODEC_DVI4, frame[2]));
        int count = frame[2];
        ASSERT_EQ(HI_VOICE_DecodeFrame(&state, frame.data(), ours.data(), &count), 0);
        EXPECT_EQ(count, 160);
        EXPECT_EQ(ours, reference) << "block " << block;
    }
    ima_adpcm_free(encoder);
}

}  // namespace

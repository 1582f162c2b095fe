// µ-law and IMA ADPCM decoding compared bit for bit with sox on the same bytes.
#include <gtest/gtest.h>

#include "media/audio/AudioFixtures.h"
#include "media/audio/CG711IPcamDecoder.h"
#include "media/audio/CG711UDecoder.h"
#include "media/audio/CIMAADPCMDecoder.h"
#include "media/audio/CPCMDecoder.h"

namespace {

using audiotest::Bytes;

// Runs the whole input through the decoder in one call and returns its output as samples. A failed
// call is recorded by the EXPECT and does not stop the test.
std::vector<int16_t> Decode(CAudioDecoder& decoder, const Bytes& input)
{
    Bytes out(input.size() * 12);
    // Starting at -1 means a decoder that never sets the count yields an empty result, not a huge
    // resize.
    int written = -1;
    EXPECT_EQ(decoder.Decode(input.data(), static_cast<int>(input.size()), out.data(),
                             static_cast<int>(out.size()), &written),
              0);
    out.resize(written < 0 ? 0 : written);
    return audiotest::Samples(out);
}

// The file is named without an extension, so inputOptions has to tell sox its type. Dithering is
// switched off with -D, since added noise would spoil an exact comparison.
std::vector<int16_t> SoxToSamples(const std::string& inputOptions, const Bytes& file)
{
    audiotest::CTempFolder folder;
    audiotest::WriteFile(folder.Path("in"), file);
    std::string log;
    EXPECT_TRUE(audiotest::RunTool("sox -D " + inputOptions + " " + folder.Path("in") +
                                       " -t raw -e signed -b 16 -L " + folder.Path("out.raw"),
                                   &log))
        << log;
    return audiotest::Samples(audiotest::ReadFile(folder.Path("out.raw")));
}

Bytes AllCodes()
{
    Bytes codes(256);
    for (int i = 0; i < 256; ++i) {
        codes[i] = static_cast<uint8_t>(i);
    }
    return codes;
}

TEST(MuLawOracle, BothClassesMatchSoxOnAll256Codes)
{
    const std::vector<int16_t> reference =
        SoxToSamples("-t raw -r 8000 -c 1 -e mu-law -b 8", AllCodes());
    // Must stop the test here, because the checks below index up to 0xFF.
    ASSERT_EQ(reference.size(), 256u);
    CPCMDecoder pcm;
    CG711IPcamDecoder ipcam;
    EXPECT_EQ(Decode(pcm, AllCodes()), reference);
    EXPECT_EQ(Decode(ipcam, AllCodes()), reference);
    // Fixed values guard the reference itself: 0x00 and 0x80 differ only in the sign bit, and 0xFF
    // is silence.
    EXPECT_EQ(reference[0xFF], 0);
    EXPECT_EQ(reference[0x00], -32124);
    EXPECT_EQ(reference[0x80], 32124);
}

TEST(MuLawOracle, VoiceLibraryFramesMatchSox)
{
    // Two voice frames of 64 words each carry the 256 codes.
    Bytes frames;
    // The first frame holds codes 0 to 127 and the second 128 to 255, so with both 4-byte headers
    // skipped the output lines up with AllCodes.
    for (int half = 0; half < 2; ++half) {
        for (uint8_t b : {0x00, 0x01, 64, 0x00}) {
            frames.push_back(b);
        }
        for (int i = 0; i < 128; ++i) {
            frames.push_back(static_cast<uint8_t>(half * 128 + i));
        }
    }
    CG711UDecoder decoder;
    EXPECT_EQ(Decode(decoder, frames),
              SoxToSamples("-t raw -r 8000 -c 1 -e mu-law -b 8", AllCodes()));
}

TEST(ImaAdpcmOracle, BlocksMatchSoxWaveDecode)
{
    const Bytes blocks = audiotest::ImaBlocks(40, 11);
    CIMAADPCMDecoder decoder;
    const std::vector<int16_t> ours = Decode(decoder, blocks);
    const std::vector<int16_t> reference = SoxToSamples("-t wav", audiotest::ImaWaveFile(blocks));
    // A 256-byte block gives one sample from its 4-byte header and two from each of the other 252
    // bytes: 1 + 504 = 505.
    EXPECT_EQ(ours.size(), 40u * 505u);
    EXPECT_EQ(audiotest::FirstDifference(ours, reference), "");
}

TEST(ImaAdpcmOracle, PartialBlockIsIgnoredAndIndexIsClamped)
{
    Bytes input = audiotest::ImaBlocks(1, 3);
    // Appends 44 bytes to the 256-byte block; only its 505 samples, 1010 bytes, may come out.
    input.resize(300, 0x77);
    CIMAADPCMDecoder decoder;
    Bytes out(300 * 12);
    int written = 0;
    ASSERT_EQ(decoder.Decode(input.data(), 300, out.data(), static_cast<int>(out.size()), &written),
              0);
    EXPECT_EQ(written, 1010);

    // A header index above 88 decodes as 88.
    Bytes high = audiotest::ImaBlocks(1, 5);
    Bytes clamped = high;
    // Byte 2 of the block header is the step index, whose table ends at 88.
    high[2] = 200;
    clamped[2] = 88;
    EXPECT_EQ(Decode(decoder, high), Decode(decoder, clamped));

    // Less than one block decodes to nothing, successfully.
    EXPECT_TRUE(Decode(decoder, Bytes(255, 0x11)).empty());
}

}  // namespace

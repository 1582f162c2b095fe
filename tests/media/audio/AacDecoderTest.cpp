// AAC frames through FFmpeg's decoder, compared with the ffmpeg command line's
// decode of the same ADTS stream; the ADTS header rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/audio/AacDecoder.h"
#include "media/audio/AdtsHeader.h"
#include "media/audio/AudioFixtures.h"

namespace {

using audiotest::Bytes;

struct AacFixture {
    std::vector<Bytes> frames;  // the ADTS frames of the stream, header included
    Bytes referencePcm;         // ffmpeg's 16-bit decode, channels interleaved
    // Samples before rounding to 16 bits, needed to work out the expected channel mix.
    std::vector<float> referenceFloat;
};

// Encodes a test signal with ffmpeg's AAC encoder into an ADTS stream and has
// ffmpeg decode it again, as 16-bit and as float samples.
AacFixture MakeStream(int sampleRate, int channels)
{
    audiotest::CTempFolder folder;
    const std::string aac = folder.Path("in.aac");
    // The bar separates one expression per channel, and the two differ so that swapped or lost
    // channels show up. The second term of the first channel sweeps: its phase 300t + 400t² gives
    // a frequency of 300 + 800t, from 300 to 1100 Hz over the one second.
    const std::string source =
        "aevalsrc='0.4*sin(2*PI*440*t)+0.2*sin(2*PI*(300+400*t)*t)|"
        "0.3*sin(2*PI*660*t)':s=" +
        std::to_string(sampleRate) + ":d=1";
    std::string log;
    EXPECT_TRUE(audiotest::RunTool("ffmpeg -nostdin -v error -y -f lavfi -i \"" + source +
                                       "\" -ac " + std::to_string(channels) +
                                       " -c:a aac -b:a 32k -f adts " + aac,
                                   &log))
        << log;
    // One run writes both references, so they come from the same input stream.
    EXPECT_TRUE(audiotest::RunTool("ffmpeg -nostdin -v error -y -i " + aac + " -f s16le " +
                                       folder.Path("ref.raw") + " -f f32le " +
                                       folder.Path("ref.f32"),
                                   &log))
        << log;
    AacFixture fixture;
    const Bytes stream = audiotest::ReadFile(aac);
    // Cuts the stream into frames by following the length each header declares; the next header
    // must start exactly where the last frame ends.
    for (size_t pos = 0; pos < stream.size();) {
        const int length =
            audio::AdtsFrameLength(stream.data() + pos, static_cast<int>(stream.size() - pos));
        // The sign is tested first, so a negative length never enters the unsigned sum. The second
        // test catches a last frame that declares more bytes than the file has.
        if (length <= 0 || pos + length > stream.size()) {
            // The fatal ASSERT macros need a function returning void, so this records the failure
            // and returns the frames found so far.
            ADD_FAILURE() << "bad ADTS frame at " << pos;
            break;
        }
        fixture.frames.emplace_back(stream.begin() + pos, stream.begin() + pos + length);
        pos += length;
    }
    fixture.referencePcm = audiotest::ReadFile(folder.Path("ref.raw"));
    const Bytes f32 = audiotest::ReadFile(folder.Path("ref.f32"));
    fixture.referenceFloat.resize(f32.size() / 4);
    // Copies the raw bytes as they are, which relies on a host that stores floats in little-endian
    // order like the file.
    std::memcpy(fixture.referenceFloat.data(), f32.data(), fixture.referenceFloat.size() * 4);
    return fixture;
}

// Decodes every frame; strip drops the ADTS header first so the decoder builds one.
Bytes DecodeAll(AacDecoder& decoder, const std::vector<Bytes>& frames, int sampleRate, int channels,
                bool strip)
{
    Bytes pcm;
    Bytes out(AacDecoder::kMaxFrameBytes);
    // AAC overlaps each frame with the one before it, so the frames must pass in stream order
    // through one decoder.
    for (const Bytes& frame : frames) {
        // Skipping a fixed size relies on headers without a checksum, since ADTS adds two bytes
        // for one.
        const int skip = strip ? audio::kAdtsHeaderBytes : 0;
        int written = -1;
        const int result = decoder.DecodeFrame(sampleRate, channels, 16, frame.data() + skip,
                                               static_cast<int>(frame.size()) - skip, out.data(),
                                               static_cast<int>(out.size()), &written);
        EXPECT_EQ(result, 0);
        // A failed frame adds no bytes, so the caller's comparison fails as well as the check
        // above. Only the written part of the reused buffer is taken.
        if (result == 0) {
            pcm.insert(pcm.end(), out.begin(), out.begin() + written);
        }
    }
    return pcm;
}

TEST(AacDecoder, AdtsFramesMatchFfmpegCommandLine)
{
    for (int rate : {8000, 16000, 44100}) {
        const AacFixture fixture = MakeStream(rate, 1);
        // One second at 8,000 Hz in frames of 1,024 samples is about 8 frames. The check keeps a
        // nearly empty stream from passing the comparison.
        ASSERT_GT(fixture.frames.size(), 5u);
        // Declared before the decoder that receives its address, so it is destroyed after it.
        const AacCodecApi api = audiotest::LinkedAacApi();
        AacDecoder decoder(&api);
        ASSERT_EQ(decoder.Init(), 0);
        EXPECT_EQ(audiotest::FirstDifference(
                      audiotest::Samples(DecodeAll(decoder, fixture.frames, rate, 1, false)),
                      audiotest::Samples(fixture.referencePcm)),
                  "")
            << rate << " Hz";
    }
}

TEST(AacDecoder, RawFramesGetABuiltHeaderAndDecodeTheSame)
{
    const AacFixture fixture = MakeStream(8000, 1);
    const AacCodecApi api = audiotest::LinkedAacApi();
    AacDecoder decoder(&api);
    ASSERT_EQ(decoder.Init(), 0);
    // Without headers the decoder knows the rate and channel count only from the arguments, yet
    // the output must match byte for byte.
    EXPECT_EQ(DecodeAll(decoder, fixture.frames, 8000, 1, true), fixture.referencePcm);
}

TEST(AacDecoder, StereoKeepsOrMixesChannels)
{
    const AacFixture fixture = MakeStream(16000, 2);
    const AacCodecApi api = audiotest::LinkedAacApi();
    AacDecoder decoder(&api);
    ASSERT_EQ(decoder.Init(), 0);
    EXPECT_EQ(DecodeAll(decoder, fixture.frames, 16000, 2, false), fixture.referencePcm);

    // One channel asked for: the mean of the two decoded channels.
    std::vector<int16_t> mixed;
    for (size_t i = 0; i + 1 < fixture.referenceFloat.size(); i += 2) {
        // The mean is taken on floats and rounded once; averaging the 16-bit samples instead could
        // differ by one. For example 0.5 and 0.25 give 0.375, which becomes 12288.
        const float mean = (fixture.referenceFloat[i] + fixture.referenceFloat[i + 1]) / 2.0f;
        // Full scale 1.0 would become 32768, one more than 16 bits can hold, so the value is
        // limited before the cast.
        mixed.push_back(
            static_cast<int16_t>(std::clamp(std::lrintf(mean * 32768.0f), -32768L, 32767L)));
    }
    // A second decoder, because the first still carries overlap from the end of the stream.
    AacDecoder mono(&api);
    ASSERT_EQ(mono.Init(), 0);
    EXPECT_EQ(audiotest::FirstDifference(
                  audiotest::Samples(DecodeAll(mono, fixture.frames, 16000, 1, false)), mixed),
              "");
}

TEST(AacDecoder, RefusesWhatItCannotDecode)
{
    const AacCodecApi api = audiotest::LinkedAacApi();
    AacDecoder decoder(&api);
    ASSERT_EQ(decoder.Init(), 0);
    Bytes out(AacDecoder::kMaxFrameBytes);
    // Repeated 0x21 has no ADTS sync, so this input is handled as raw AAC and gets a built header.
    Bytes input(5000, 0x21);
    int written = -1;
    const int capacity = static_cast<int>(out.size());
    // An empty input or a null output gives 4, but a null input gives 2.
    EXPECT_EQ(decoder.DecodeFrame(8000, 1, 16, input.data(), 0, out.data(), capacity, &written), 4);
    EXPECT_EQ(decoder.DecodeFrame(8000, 1, 16, input.data(), 10, nullptr, capacity, &written), 4);
    EXPECT_EQ(decoder.DecodeFrame(8000, 1, 16, nullptr, 10, out.data(), capacity, &written), 2);
    // 4,090 raw bytes plus the built header pass 4,096.
    EXPECT_EQ(decoder.DecodeFrame(8000, 1, 16, input.data(), 4090, out.data(), capacity, &written),
              12293);
    // It started at -1, so a refused call must have stored the zero.
    EXPECT_EQ(written, 0);
    // Bytes that are no AAC at all fail, and the decoder goes on with the next frame.
    EXPECT_EQ(decoder.DecodeFrame(8000, 1, 16, input.data(), 300, out.data(), capacity, &written),
              12293);
    const AacFixture fixture = MakeStream(8000, 1);
    EXPECT_EQ(decoder.DecodeFrame(8000, 1, 16, fixture.frames[3].data(),
                                  static_cast<int>(fixture.frames[3].size()), out.data(), capacity,
                                  &written),
              0);
    // One channel of 1,024 samples at two bytes each, even though the frame before this one was
    // never decoded.
    EXPECT_EQ(written, 2048);
    // Too small an output buffer for a frame's 1,024 samples.
    EXPECT_EQ(
        decoder.DecodeFrame(8000, 1, 16, fixture.frames[4].data(),
                            static_cast<int>(fixture.frames[4].size()), out.data(), 2000, &written),
        12293);

    // Without FFmpeg (nothing bound) there is no decoder object.
    AacDecoder unbound(nullptr);
    EXPECT_NE(unbound.Init(), 0);
    // Decoding after a failed Init must still return an error code.
    EXPECT_EQ(unbound.DecodeFrame(8000, 1, 16, fixture.frames[3].data(),
                                  static_cast<int>(fixture.frames[3].size()), out.data(), capacity,
                                  &written),
              12293);
    // A copy of the table with one function removed: a single missing entry is enough for Init to
    // fail.
    AacCodecApi partial = api;
    partial.avcodec_receive_frame = nullptr;
    AacDecoder incomplete(&partial);
    EXPECT_NE(incomplete.Init(), 0);
}

TEST(AdtsHeader, BuiltHeaderAndFrequencyIndex)
{
    // The frame length is 300 + 7 = 307. Its top two bits are 0 in byte 3, the middle eight are
    // 307 >> 3 = 0x26 in byte 4, and the low three, 3, fill the top of byte 5: (3 << 5) | 0x1F =
    // 0x7F. In byte 2, 0x6C holds profile bits 01 and frequency index 11.
    const auto header = audio::BuildAdtsHeader(8000, 1, 300);
    EXPECT_EQ(Bytes(header.begin(), header.end()),
              (Bytes{0xFF, 0xF1, 0x6C, 0x40, 0x26, 0x7F, 0xFC}));
    // Only the header is passed in, yet the full declared length comes back. A caller must
    // therefore compare it with the bytes it has, as MakeStream does.
    EXPECT_EQ(audio::AdtsFrameLength(header.data(), 7), 307);

    // The last two rates are not in the ADTS table and fall back to index 8, that of 16000 Hz.
    const std::pair<int, int> rates[] = {{96000, 0}, {88200, 1}, {64000, 2},  {48000, 3},
                                         {44100, 4}, {32000, 5}, {24000, 6},  {22050, 7},
                                         {16000, 8}, {12000, 9}, {11025, 10}, {8000, 11},
                                         {7350, 12}, {0, 8},     {44000, 8}};
    for (const auto& [rate, index] : rates) {
        EXPECT_EQ(audio::AdtsFrequencyIndex(rate), index) << rate;
    }
}

TEST(AdtsHeader, RecognisesOnlyAWholeValidFrame)
{
    const auto built = audio::BuildAdtsHeader(8000, 1, 20);
    Bytes frame(built.begin(), built.end());
    frame.resize(27, 0);
    EXPECT_EQ(audio::AdtsFrameLength(frame.data(), 27), 27);
    EXPECT_EQ(audio::AdtsFrameLength(frame.data(), 6), -1) << "shorter than a header";
    Bytes noSync = frame;
    // Clears one of the twelve sync bits, all of which must be set.
    noSync[1] = 0xE1;
    EXPECT_EQ(audio::AdtsFrameLength(noSync.data(), 27), -1);
    Bytes layer = frame;
    // Sets a layer bit; ADTS requires both to be zero.
    layer[1] = 0xF3;
    EXPECT_EQ(audio::AdtsFrameLength(layer.data(), 27), -1);
    Bytes reservedRate = frame;
    // Replaces the four index bits with 13, one past the last defined rate, turning 0x6C into
    // 0x74.
    reservedRate[2] = static_cast<uint8_t>((reservedRate[2] & ~0x3C) | (13 << 2));
    EXPECT_EQ(audio::AdtsFrameLength(reservedRate.data(), 27), -1);
    Bytes tiny = frame;  // a declared length of 5, below the header itself
    // The 13-bit length is spread over three bytes: two bits here, eight in byte 4 and three at
    // the top of byte 5, which becomes 0xBF.
    tiny[3] &= 0xFC;
    tiny[4] = 0;
    tiny[5] = static_cast<uint8_t>((5 << 5) | 0x1F);
    EXPECT_EQ(audio::AdtsFrameLength(tiny.data(), 27), -1);

    // A frame whose declared length differs from the input gets a header of its own.
    const AacCodecApi api = audiotest::LinkedAacApi();
    AacDecoder decoder(&api);
    ASSERT_EQ(decoder.Init(), 0);
    const AacFixture fixture = MakeStream(8000, 1);
    // The header still declares the old length, now one byte less than the input.
    Bytes longer = fixture.frames[2];
    longer.push_back(0);
    Bytes out(AacDecoder::kMaxFrameBytes);
    int written = 0;
    Bytes single;
    const int asIs = decoder.DecodeFrame(8000, 1, 16, fixture.frames[2].data(),
                                         static_cast<int>(fixture.frames[2].size()), out.data(),
                                         static_cast<int>(out.size()), &written);
    ASSERT_EQ(asIs, 0);
    // Saved now because the second decode writes into the same buffer.
    single.assign(out.begin(), out.begin() + written);
    // A new decoder starts with no overlap, as the first did, so a difference in output can only
    // come from the extra byte.
    AacDecoder second(&api);
    ASSERT_EQ(second.Init(), 0);
    const int wrapped =
        second.DecodeFrame(8000, 1, 16, longer.data(), static_cast<int>(longer.size()), out.data(),
                           static_cast<int>(out.size()), &written);
    // Either an error or different samples will do; the output is looked at only when the call
    // succeeded.
    EXPECT_TRUE(wrapped != 0 || Bytes(out.begin(), out.begin() + written) != single)
        << "a frame with a trailing byte is not taken as it stands";
}

}  // namespace

// G.726 decoding compared bit for bit with spandsp's decoder and with sox's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

extern "C" {
#include <spandsp.h>
}

#include "media/audio/AudioFixtures.h"
#include "media/audio/CG723Decoder.h"
#include "media/audio/CG726Decoder.h"

namespace {

using audiotest::Bytes;

constexpr int kChunk = 240;  // whole 3- and 5-byte groups, as recorders send them

struct Rate {
    int mode;
    int bits;
    int bitRate;
};
constexpr Rate kRates[] = {{2, 2, 16000}, {3, 3, 24000}, {4, 4, 32000}, {5, 5, 40000}};

// A speech-like test signal: two tones, a sweep and noise, with quiet stretches.
// At level 1 its peaks stay inside the 14-bit range G.726 is designed for; at 2.5
// they reach full scale, where the reconstructed signal overshoots 16 bits.
std::vector<int16_t> TestSignal(int count, double level)
{
    std::vector<int16_t> pcm(count);
    uint32_t noise = 12345;
    for (int i = 0; i < count; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double t = i / 8000.0;
        double v = 9000 * std::sin(2 * M_PI * 440 * t) +
                   6000 * std::sin(2 * M_PI * (300 + 900 * t) * t) +
                   static_cast<int>((noise >> 16) % 4001) - 2000;
        if ((i / 2000) % 3 == 2) {
            v *= 0.01;
        }
        pcm[i] =
            static_cast<int16_t>(std::lround(std::max(-32000.0, std::min(32000.0, v * level))));
    }
    return pcm;
}

Bytes SpandspEncode(int bitRate, int packing, const std::vector<int16_t>& pcm)
{
    g726_state_t* s = g726_init(nullptr, bitRate, G726_ENCODING_LINEAR, packing);
    Bytes out(pcm.size());
    const int n = g726_encode(s, out.data(), pcm.data(), static_cast<int>(pcm.size()));
    g726_free(s);
    out.resize(n);
    return out;
}

std::vector<int16_t> SpandspDecode(int bitRate, int packing, const Bytes& data)
{
    g726_state_t* s = g726_init(nullptr, bitRate, G726_ENCODING_LINEAR, packing);
    std::vector<int16_t> out(data.size() * 4);
    const int n = g726_decode(s, out.data(), data.data(), static_cast<int>(data.size()));
    g726_free(s);
    out.resize(n);
    return out;
}

template <typename Decoder>
std::vector<int16_t> DecodeInChunks(Decoder& decoder, const Bytes& data)
{
    Bytes all;
    std::vector<uint8_t> out(kChunk * 12);
    for (size_t pos = 0; pos < data.size(); pos += kChunk) {
        const int length = static_cast<int>(std::min<size_t>(kChunk, data.size() - pos));
        int written = -1;
        EXPECT_EQ(decoder.Decode(data.data() + pos, length, out.data(),
                                 static_cast<int>(out.size()), &written),
                  0);
        all.insert(all.end(), out.begin(), out.begin() + written);
    }
    return audiotest::Samples(all);
}

// Inputs: codes from encoding a signal at a normal and at full level, and random
// bytes (every code, including the extreme ones).
std::vector<Bytes> InputsFor(int bitRate, int packing)
{
    return {SpandspEncode(bitRate, packing, TestSignal(24000, 1.0)),
            SpandspEncode(bitRate, packing, TestSignal(24000, 2.5)),
            audiotest::RandomBytes(6000, 7)};
}

// The references keep the low 16 bits of a reconstructed signal beyond the 16-bit
// range; ours limits it. Where they differ ours must sit at a limit (the decoder
// state does not depend on the output, so every later sample still has to match).
// Counts the limited samples into *limited.
std::string CompareLimitingOverflow(const std::vector<int16_t>& ours,
                                    const std::vector<int16_t>& reference, int* limited)
{
    if (ours.size() != reference.size()) {
        return audiotest::FirstDifference(ours, reference);
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == reference[i]) {
            continue;
        }
        if (ours[i] == 32767 || ours[i] == -32768) {
            ++*limited;
        } else {
            return "sample " + std::to_string(i) + ": ours " + std::to_string(ours[i]) +
                   ", reference " + std::to_string(reference[i]);
        }
    }
    return "";
}

TEST(G726Oracle, MsbFirstMatchesSpandspAtEveryRate)
{
    int limited = 0;
    for (const Rate& rate : kRates) {
        for (const Bytes& data : InputsFor(rate.bitRate, G726_PACKING_LEFT)) {
            CG726Decoder decoder;
            decoder.Init();
            decoder.SetMode(rate.mode);
            EXPECT_EQ(CompareLimitingOverflow(DecodeInChunks(decoder, data),
                                              SpandspDecode(rate.bitRate, G726_PACKING_LEFT, data),
                                              &limited),
                      "")
                << "mode " << rate.mode;
        }
    }
    EXPECT_GT(limited, 0) << "the full-level inputs must reach the overflow case";
}

TEST(G726Oracle, Mode4And1DecodeAt32k)
{
    const Bytes data = SpandspEncode(32000, G726_PACKING_LEFT, TestSignal(4000, 1.0));
    for (int mode : {1, 4}) {
        CG726Decoder decoder;
        decoder.Init();
        decoder.SetMode(mode);
        EXPECT_EQ(audiotest::FirstDifference(DecodeInChunks(decoder, data),
                                             SpandspDecode(32000, G726_PACKING_LEFT, data)),
                  "")
            << "mode " << mode;
    }
}

TEST(G726Oracle, LsbFirst24kMatchesSpandsp)
{
    int limited = 0;
    for (const Bytes& data : InputsFor(24000, G726_PACKING_RIGHT)) {
        CG723Decoder decoder;
        decoder.Init();
        EXPECT_EQ(CompareLimitingOverflow(DecodeInChunks(decoder, data),
                                          SpandspDecode(24000, G726_PACKING_RIGHT, data), &limited),
                  "");
    }
    EXPECT_GT(limited, 0);
}

std::vector<int16_t> SoxDecode(int encoding, const Bytes& lsbFirstCodes)
{
    audiotest::CTempFolder folder;
    audiotest::WriteFile(folder.Path("in.au"), audiotest::SunAudioFile(encoding, lsbFirstCodes));
    std::string log;
    EXPECT_TRUE(audiotest::RunTool(
        "sox -D " + folder.Path("in.au") + " -t raw -e signed -b 16 -L " + folder.Path("out.raw"),
        &log))
        << log;
    return audiotest::Samples(audiotest::ReadFile(folder.Path("out.raw")));
}

TEST(G726Oracle, MatchesSoxAt24And32And40k)
{
    struct SoxRate {
        int mode;
        int bits;
        int bitRate;
        int sunEncoding;
    };
    for (const SoxRate& rate :
         {SoxRate{3, 3, 24000, 25}, SoxRate{4, 4, 32000, 23}, SoxRate{5, 5, 40000, 26}}) {
        const Bytes msbFirst =
            SpandspEncode(rate.bitRate, G726_PACKING_LEFT, TestSignal(16000, 1.0));
        CG726Decoder decoder;
        decoder.Init();
        decoder.SetMode(rate.mode);
        EXPECT_EQ(audiotest::FirstDifference(
                      DecodeInChunks(decoder, msbFirst),
                      SoxDecode(rate.sunEncoding, audiotest::RepackLsbFirst(msbFirst, rate.bits))),
                  "")
            << "mode " << rate.mode;
    }
    const Bytes lsbFirst = SpandspEncode(24000, G726_PACKING_RIGHT, TestSignal(16000, 1.0));
    CG723Decoder decoder;
    decoder.Init();
    EXPECT_EQ(
        audiotest::FirstDifference(DecodeInChunks(decoder, lsbFirst), SoxDecode(25, lsbFirst)), "");
}

}  // namespace

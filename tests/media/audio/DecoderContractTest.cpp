// What every decoder checks before decoding (mode, pointers, length, room in the
// output), the shared calls, and the choice of decoder by codec flag.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "media/audio/AacDecoder.h"
#include "media/audio/AudioDecoderFactory.h"
#include "media/audio/CADPCMDecoder.h"
#include "media/audio/CDVIADPCMDecoder.h"
#include "media/audio/CG711IPcamDecoder.h"
#include "media/audio/CG711UDecoder.h"
#include "media/audio/CG723Decoder.h"
#include "media/audio/CG726Decoder.h"
#include "media/audio/CIMAADPCMDecoder.h"
#include "media/audio/CNotDecode.h"
#include "media/audio/CPCMDecoder.h"
#include "media/audio/OracleFiles.h"
#include "platform/core/DebugSink.h"

namespace {

using audiotest::Bytes;

// One row per decoder class: how to make it, an input it accepts, and the codes by which its
// refusals differ from those of the other classes.
struct ContractCase {
    const char* name;
    std::function<std::unique_ptr<CAudioDecoder>()> make;
    // Long enough to give samples: the ADPCM row has 8 bytes after its 32-byte header, and the IMA
    // row is one whole block.
    Bytes validInput;
    int badMode;         // a mode the class refuses (0: it checks no mode)
    int lengthCode;      // the answer to a length below 1
    int tinyOutputCode;  // the answer when the output has room for one byte
};

// A voice frame of one 16-bit word: byte 2 holds the word count and the last two bytes are the
// payload.
Bytes VoiceFrame()
{
    return {0x00, 0x01, 0x01, 0x00, 0x12, 0x34};
}

std::vector<ContractCase> Cases()
{
    // The DVI4 row declares 3 words: 4 bytes of state, then 2 bytes that hold four samples. Mode 3
    // is the refused mode except for CNotDecode, which already refuses 2, and CG726Decoder, which
    // checks none.
    return {
        {"CADPCMDecoder", [] { return std::make_unique<CADPCMDecoder>(32); }, Bytes(40, 0x33), 3, 4,
         4},
        {"CG711IPcamDecoder", [] { return std::make_unique<CG711IPcamDecoder>(); }, Bytes(8, 0x33),
         3, 4, 4},
        {"CPCMDecoder", [] { return std::make_unique<CPCMDecoder>(); }, Bytes(8, 0x33), 3, 4, 4},
        {"CG726Decoder", [] { return std::make_unique<CG726Decoder>(); }, Bytes(8, 0x33), 0, 2, 4},
        {"CG723Decoder", [] { return std::make_unique<CG723Decoder>(); }, Bytes(9, 0x33), 3, 4, 4},
        {"CIMAADPCMDecoder", [] { return std::make_unique<CIMAADPCMDecoder>(); }, Bytes(256, 0x33),
         3, 4, 4},
        {"CNotDecode", [] { return std::make_unique<CNotDecode>(); }, Bytes(8, 0x33), 2, 4, 4},
        // The voice walk stops before a frame that does not fit: success, no bytes.
        {"CDVIADPCMDecoder", [] { return std::make_unique<CDVIADPCMDecoder>(); },
         Bytes{0, 1, 3, 0, 0, 0, 9, 0, 0x12, 0x34}, 3, 4, 0},
        {"CG711UDecoder", [] { return std::make_unique<CG711UDecoder>(); }, VoiceFrame(), 3, 4, 0},
    };
}

// Calls through the base class, so the test exercises the interface that all the decoders share.
int Call(CAudioDecoder& decoder, const uint8_t* input, int length, uint8_t* output, int capacity,
         int* written)
{
    return decoder.Decode(input, length, output, capacity, written);
}

TEST(AudioDecoderContract, ChecksModePointersLengthAndRoom)
{
    for (const ContractCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CAudioDecoder> decoder = c.make();
        EXPECT_EQ(decoder->Init(), 0);
        EXPECT_EQ(decoder->Mode(), 1);
        const Bytes& in = c.validInput;
        const int length = static_cast<int>(in.size());
        // Twelve output bytes per input byte is ample: 3-bit codes, for example, need 16 bytes for
        // every 3.
        Bytes out(in.size() * 12, 0xAB);
        const int capacity = static_cast<int>(out.size());
        int written = -1;

        // This must succeed first, or the refusals below would say nothing about the one argument
        // each of them changes.
        ASSERT_EQ(Call(*decoder, in.data(), length, out.data(), capacity, &written), 0);
        EXPECT_GT(written, 0);

        EXPECT_EQ(Call(*decoder, nullptr, length, out.data(), capacity, &written), 2);
        EXPECT_EQ(Call(*decoder, in.data(), length, nullptr, capacity, &written), 2);
        EXPECT_EQ(Call(*decoder, in.data(), length, out.data(), capacity, nullptr), 2);
        EXPECT_EQ(Call(*decoder, in.data(), 0, out.data(), capacity, &written), c.lengthCode);
        EXPECT_EQ(Call(*decoder, in.data(), -3, out.data(), capacity, &written), c.lengthCode);

        // The buffer really has 8 bytes though the call is told 1, so a short overrun changes the
        // 0xAB fill and is seen instead of damaging other memory.
        Bytes tiny(8, 0xAB);
        // Set back to -1 so that the zero checked below must come from this call.
        written = -1;
        EXPECT_EQ(Call(*decoder, in.data(), length, tiny.data(), 1, &written), c.tinyOutputCode);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(tiny, Bytes(8, 0xAB)) << "nothing written past a one-byte output";

        if (c.badMode != 0) {
            // SetMode takes even a bad mode and returns 0; the refusal comes only from Decode.
            EXPECT_EQ(decoder->SetMode(c.badMode), 0);
            EXPECT_EQ(Call(*decoder, in.data(), length, out.data(), capacity, &written), 12296);
            // The mode is checked before the pointers.
            EXPECT_EQ(Call(*decoder, nullptr, length, nullptr, capacity, &written), 12296);
        }
        // Mode 2 works for every class but CNotDecode, which also shows that a decoder recovers
        // once a refused mode is replaced.
        decoder->SetMode(2);
        EXPECT_EQ(Call(*decoder, in.data(), length, out.data(), capacity, &written),
                  c.badMode == 2 ? 12296 : 0);
        decoder->Close();
    }
}

TEST(AudioDecoderContract, ArbitraryBytesStayInsideTheBuffers)
{
    // Random payloads of random lengths, with outputs sized exactly as the port sizes
    // them and as small as a few bytes; the sanitizer builds catch any stray access.
    uint32_t seed = 1;
    for (const ContractCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CAudioDecoder> decoder = c.make();
        // One decoder serves all 150 rounds, so state left behind by random input also feeds the
        // following frames.
        decoder->Init();
        for (int round = 0; round < 150; ++round) {
            // The seed grows before each use, so sizes and contents differ in every round but
            // repeat from run to run.
            const Bytes sizes = audiotest::RandomBytes(2, ++seed);
            // Gives lengths from 1 to 1 + 255 * 8 + 7 = 2048, including ones that end in the
            // middle of a code group or block.
            const int length = 1 + sizes[0] * 8 + sizes[1] % 8;
            const Bytes in = audiotest::RandomBytes(static_cast<size_t>(length), ++seed);
            // Every third round has room for only 1 to 256 bytes, often too little for the input.
            const int capacity = round % 3 == 0 ? 1 + sizes[1] : length * 12;
            // Allocated at exactly the capacity, so a write one byte too far leaves the
            // allocation.
            std::vector<uint8_t> out(static_cast<size_t>(capacity));
            int written = -1;
            const int result = decoder->Decode(in.data(), length, out.data(), capacity, &written);
            // Random content may be refused as too short or too large for the output, but no other
            // code is allowed.
            EXPECT_TRUE(result == 0 || result == 4) << result;
            EXPECT_GE(written, 0);
            EXPECT_LE(written, capacity);
        }
    }
}

TEST(AudioDecoderContract, RawPcmIsCopiedUnchanged)
{
    CNotDecode decoder;
    // An odd length shows that the copy does not work in whole 16-bit samples, and the output has
    // no spare byte.
    const Bytes in = audiotest::RandomBytes(333, 2);
    Bytes out(333);
    int written = 0;
    ASSERT_EQ(decoder.Decode(in.data(), 333, out.data(), 333, &written), 0);
    EXPECT_EQ(written, 333);
    EXPECT_EQ(out, in);
}

TEST(AudioDecoderContract, LsbFirst24kCodeCounts)
{
    // The count is the number of whole 3-bit codes: 4 bytes are 32 bits, so 10 codes with 2 bits
    // left over, and 5 bytes give 13 codes with 1 bit left over.
    for (const auto& [length, samples] : {std::pair{3, 8}, {4, 10}, {5, 13}, {1, 2}}) {
        CG723Decoder decoder;
        decoder.Init();
        Bytes in(length, 0x5C);
        Bytes out(length * 12);
        int written = 0;
        ASSERT_EQ(
            decoder.Decode(in.data(), length, out.data(), static_cast<int>(out.size()), &written),
            0);
        // Each code becomes one 16-bit sample.
        EXPECT_EQ(written, 2 * samples) << length << " bytes";
    }
}

TEST(AudioDecoderContract, InitResetsTheCarriedG726State)
{
    const Bytes in = audiotest::RandomBytes(60, 4);
    CG726Decoder decoder;
    decoder.Init();
    // Both buffers start zeroed and are compared whole, so the unwritten tails are equal and only
    // decoded samples can differ.
    Bytes first(in.size() * 12);
    Bytes second(in.size() * 12);
    int written = 0;
    ASSERT_EQ(decoder.Decode(in.data(), 60, first.data(), static_cast<int>(first.size()), &written),
              0);
    ASSERT_EQ(
        decoder.Decode(in.data(), 60, second.data(), static_cast<int>(second.size()), &written), 0);
    // Without this check the last comparison would also pass for a decoder that keeps no state and
    // whose Init does nothing.
    EXPECT_NE(first, second) << "the state carries over between frames";
    decoder.Init();
    ASSERT_EQ(
        decoder.Decode(in.data(), 60, second.data(), static_cast<int>(second.size()), &written), 0);
    EXPECT_EQ(first, second);
}

TEST(AudioDecoderFactory, ChoosesByCodecFlag)
{
    struct Expected {
        uint32_t flag;
        // Holding a reference is fine, because type_info objects live until the program ends.
        const std::type_info& type;
        int channels;
        int rate;
        const char* line;
    };
    const Expected table[] = {
        {0x10000, typeid(CADPCMDecoder), 1, 8192, "[Vidrune3] G711 Audio Codec Decode\n"},
        {0x20000, typeid(CG726Decoder), 1, 8000, "[Vidrune3] G726 Audio Codec Decode\n"},
        {0x40000, typeid(CPCMDecoder), 1, 8000, "[Vidrune3] PCM Audio Codec Decode\n"},
        {0x80000, typeid(CADPCMDecoder), 1, 8000, "[Vidrune3] G726-DVR Audio Codec Decode\n"},
        {0x100000, typeid(CIMAADPCMDecoder), 1, 8000, "[Vidrune3] IMA-ADPCM Audio Codec Decode\n"},
        {0x200000, typeid(CG723Decoder), 1, 16000, "[Vidrune3] G723 Audio Codec Decode\n"},
        {0x400000, typeid(CG723Decoder), 1, 8000, "[Vidrune3] G723-SVR Audio Codec Decode\n"},
        {0x800000, typeid(CNotDecode), 1, 16000, "[Vidrune3] RAW Audio Codec Decode\n"},
        {0x2000000, typeid(CDVIADPCMDecoder), 1, 16000, "[Vidrune3] DVI4 Audio Codec Decode\n"},
        {0x4000000, typeid(CG711UDecoder), 1, 8000, "[Vidrune3] G711U Audio Codec Decode\n"},
        {0x8000000, typeid(CG726Decoder), 2, 11025, "[Vidrune3] G726-VER Audio Codec Decode\n"},
        {0x10000000, typeid(CG711IPcamDecoder), 1, 8000,
         "[Vidrune3] G711-Cam Audio Codec Decode\n"},
        {0x20000000, typeid(AacDecoder), 1, 11025, "[Vidrune3] AAC Audio Codec Decode\n"},
    };
    for (const Expected& e : table) {
        platform::CDebugSink::StartCapture();
        // The caller's 2 channels and 11025 Hz are deliberately unusual values, so the table shows
        // which choices override them. Only flag 0x8000000 keeps both; AAC keeps the rate but
        // gives one channel.
        const AudioDecoderChoice choice = MakeAudioDecoder(e.flag, 2, 11025, nullptr);
        const auto lines = platform::CDebugSink::TakeCaptured();
        // Capture ends before the first ASSERT, so a failure that leaves the test does not leave
        // it switched on.
        platform::CDebugSink::StopCapture();
        ASSERT_NE(choice.decoder, nullptr) << std::hex << e.flag;
        // Through a reference to the base class typeid gives the class of the object itself, so
        // only an exact match passes.
        const CAudioDecoder& decoder = *choice.decoder;
        EXPECT_EQ(typeid(decoder), e.type) << std::hex << e.flag;
        EXPECT_EQ(choice.channels, e.channels) << std::hex << e.flag;
        EXPECT_EQ(choice.sampleRate, e.rate) << std::hex << e.flag;
        EXPECT_EQ(lines, std::vector<std::string>{e.line});
    }
    // Returns 0 for any other class, so a wrong decoder fails the size checks below instead of
    // dereferencing null.
    const auto header = [](uint32_t flag) {
        auto choice = MakeAudioDecoder(flag, 1, 8000, nullptr);
        auto* adpcm = dynamic_cast<CADPCMDecoder*>(choice.decoder.get());
        return adpcm == nullptr ? 0 : adpcm->HeaderSize();
    };
    // Two flags choose the same class and differ in the header size, which the type check above
    // cannot see.
    EXPECT_EQ(header(0x10000), 32);
    EXPECT_EQ(header(0x80000), 64);

    // 0x30000 joins two known flags and is still refused, so a flag must match as a whole value
    // and not bit by bit. An unknown flag also logs nothing.
    for (uint32_t unknown : {0u, 4u, 64u, 0x1000000u, 0x40000000u, 0x30000u}) {
        platform::CDebugSink::StartCapture();
        EXPECT_EQ(MakeAudioDecoder(unknown, 1, 8000, nullptr).decoder, nullptr) << unknown;
        EXPECT_TRUE(platform::CDebugSink::TakeCaptured().empty());
        platform::CDebugSink::StopCapture();
    }
}

}  // namespace

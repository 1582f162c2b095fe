// Samples decoded per second by each audio decoder, against sox decoding the same
// bytes (the same codes, for the most-significant-bit-first G.726 packing, which
// sox does not read) and, for AAC, against a bare libavcodec decode loop. Prints
// one line per codec: medians over the rounds with the slowest and fastest
// round, and the ratio of the medians ours / reference; sox's time includes its
// start-up, which the large inputs make small.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/RoundStats.h"
#include "media/audio/AacDecoder.h"
#include "media/audio/AdtsHeader.h"
#include "media/audio/AudioFixtures.h"
#include "media/audio/CADPCMDecoder.h"
#include "media/audio/CDVIADPCMDecoder.h"
#include "media/audio/CG711IPcamDecoder.h"
#include "media/audio/CG711UDecoder.h"
#include "media/audio/CG723Decoder.h"
#include "media/audio/CG726Decoder.h"
#include "media/audio/CIMAADPCMDecoder.h"
#include "media/audio/CNotDecode.h"
#include "media/audio/CPCMDecoder.h"

namespace {

using audiotest::Bytes;
using Clock = std::chrono::steady_clock;

// Both sizes are lower bounds for each other's use: the G.726 input is cut from the front of the
// random bytes, so kG726InputBytes must not exceed kInputBytes.
constexpr size_t kInputBytes = 8 << 20;
constexpr size_t kG726InputBytes = 1 << 20;  // G.726 is far slower per sample

// Samples a second over the rounds: the median, the slowest and the fastest.
struct Rate {
    // All zeros, the default, stands for "no reference": Report tests the median before it divides
    // by it.
    double median = 0, lowest = 0, highest = 0;
};

// Times each call of work as a whole, so whatever work sets up inside itself (a decoder, a sox
// process) counts towards its round. The seconds come back in the order of the runs.
std::vector<double> RoundSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return seconds;
}

// Each round is turned into a rate before summarising, so the longest round gives the lowest rate.
// With 8,000,000 samples, rounds of 2 s and 4 s become 4 and 2 million samples a second.
Rate RateOf(double samples, const std::vector<double>& seconds)
{
    std::vector<double> rates;
    for (const double s : seconds)
        rates.push_back(samples / s);
    const RoundFigure f = Summarise(rates);
    return {f.median, f.lowest, f.highest};
}

// Decodes the input in frames of frameBytes; samples per second.
Rate OurRate(CAudioDecoder& decoder, const Bytes& input, size_t frameBytes, int64_t* samples)
{
    // Twelve output bytes for each input byte. The widest expansion here is 2-bit G.726: one byte
    // holds four codes, which become four 16-bit samples, or 8 bytes.
    Bytes out(frameBytes * 12);
    const std::vector<double> seconds = RoundSeconds(5, [&] {
        // Every round starts over with Init and a zero count, so *samples ends as the count of one
        // pass and not the sum of five.
        decoder.Init();
        *samples = 0;
        // Only whole frames are decoded. Of 8388608 bytes in frames of 320, 26214 frames are used
        // and the last 128 bytes are left out.
        for (size_t pos = 0; pos + frameBytes <= input.size(); pos += frameBytes) {
            // Zeroed before each call, so a call that writes nothing adds nothing. The count is in
            // bytes, hence the halving to 16-bit samples.
            int written = 0;
            decoder.Decode(input.data() + pos, static_cast<int>(frameBytes), out.data(),
                           static_cast<int>(out.size()), &written);
            *samples += written / 2;
        }
    });
    return RateOf(static_cast<double>(*samples), seconds);
}

// Sox's own output is discarded, so its rate rests on the sample count the caller passes in, taken
// from our decoder over the same input.
Rate SoxRate(audiotest::CTempFolder& folder, const std::string& inputOptions, const Bytes& file,
             int64_t samples)
{
    const std::string path = folder.Path("sox.in");
    audiotest::WriteFile(path, file);
    const std::string command =
        "sox -D " + inputOptions + " " + path + " -t raw -e signed -b 16 -L /dev/null";
    // After a failed run the && skips the remaining ones, and the empty Rate makes Report print
    // "no reference" instead of a figure for a command that did not work.
    bool ok = true;
    const std::vector<double> seconds = RoundSeconds(3, [&] { ok = ok && audiotest::RunTool(command, nullptr); });
    return ok ? RateOf(static_cast<double>(samples), seconds) : Rate{};
}

// Medians [slowest-fastest round] in Msamples/s and the ratio of the medians.
// Marks a codec slower than sox; the bare libavcodec loop for AAC does less
// work (no copy, no conversion to 16 bits), so its ratio is only shown.
void Report(const char* codec, const Rate& ours, const Rate& reference, const char* referenceName)
{
    char own[64];
    std::snprintf(own, sizeof own, "%.1f [%.1f-%.1f]", ours.median / 1e6, ours.lowest / 1e6, ours.highest / 1e6);
    if (reference.median > 0) {
        // A prefix test, so "sox (payload)" counts as sox too, while "bare libavcodec" never gets
        // the SLOWER mark.
        const bool sox = std::string(referenceName).rfind("sox", 0) == 0;
        std::printf("%-28s %-22s Msamples/s   %-16s %.1f [%.1f-%.1f] Msamples/s   ratio %5.2f%s\n", codec, own,
                    referenceName, reference.median / 1e6, reference.lowest / 1e6, reference.highest / 1e6,
                    ours.median / reference.median, sox && ours.median < reference.median ? "   SLOWER THAN SOX" : "");
    } else {
        std::printf("%-28s %-22s Msamples/s   (no reference)\n", codec, own);
    }
}

// Voice frames around the payload, payloadPerFrame bytes each.
Bytes VoiceFrames(const Bytes& payload, size_t payloadPerFrame)
{
    Bytes frames;
    for (size_t pos = 0; pos + payloadPerFrame <= payload.size(); pos += payloadPerFrame) {
        // The four header bytes are 0, 1, half the payload length and 0: 80 for a payload of 160,
        // 82 for 164. The half must fit in one byte, so payloads can be at most 511 bytes.
        for (uint8_t b :
             {uint8_t{0}, uint8_t{1}, static_cast<uint8_t>(payloadPerFrame / 2), uint8_t{0}}) {
            frames.push_back(b);
        }
        frames.insert(frames.end(), payload.begin() + pos, payload.begin() + pos + payloadPerFrame);
    }
    return frames;
}

// The stream is made and cut into frames once, outside the timing; both loops then walk the same
// list of offsets and lengths.
void BenchAac(audiotest::CTempFolder& folder)
{
    const std::string aac = folder.Path("bench.aac");
    if (!audiotest::RunTool(
            "ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=0.4*sin(2*PI*440*t)"
            "+0.2*sin(2*PI*(300+400*t)*t):s=16000:d=120\" -c:a aac -b:a 32k -f adts " +
                aac,
            nullptr)) {
        std::printf("AAC: ffmpeg could not make the stream\n");
        return;
    }
    const Bytes stream = audiotest::ReadFile(aac);
    std::vector<std::pair<size_t, int>> frames;
    for (size_t pos = 0; pos < stream.size();) {
        const int length =
            audio::AdtsFrameLength(stream.data() + pos, static_cast<int>(stream.size() - pos));
        // A length of zero or less ends the scan; without this, a zero would leave pos where it is
        // and loop forever.
        if (length <= 0) {
            break;
        }
        frames.emplace_back(pos, length);
        pos += length;
    }
    const AacCodecApi api = audiotest::LinkedAacApi();
    int64_t samples = 0;
    Bytes out(AacDecoder::kMaxFrameBytes);
    const std::vector<double> ours = RoundSeconds(3, [&] {
        // Made inside the timed work, as the bare loop also opens its codec context in every
        // round.
        AacDecoder decoder(&api);
        decoder.Init();
        samples = 0;
        for (const auto& [pos, length] : frames) {
            int written = 0;
            decoder.DecodeFrame(16000, 1, 16, stream.data() + pos, length, out.data(),
                                static_cast<int>(out.size()), &written);
            samples += written / 2;
        }
    });
    // The bare loop: the same packets through libavcodec, no copying or conversion.
    const std::vector<double> bare = RoundSeconds(3, [&] {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // libavcodec may read past the end of a packet, so the buffer has the padding it requires
        // behind the largest frame.
        Bytes padded(AacDecoder::kMaxFrameBytes + AV_INPUT_BUFFER_PADDING_SIZE);
        for (const auto& [pos, length] : frames) {
            std::copy_n(stream.begin() + static_cast<long>(pos), length, padded.begin());
            packet->data = padded.data();
            packet->size = length;
            avcodec_send_packet(context, packet);
            // Takes out every finished frame before the next packet is sent, since the decoder
            // refuses input while its output is waiting.
            while (avcodec_receive_frame(context, frame) == 0) {
            }
        }
        // The bytes belong to the vector, not to the packet, so the packet lets go of them before
        // it is freed.
        packet->data = nullptr;
        packet->size = 0;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    });
    // Both rates use the same sample count, so their ratio is purely one of times.
    Report("AAC (16 kHz mono)", RateOf(double(samples), ours), RateOf(double(samples), bare), "bare libavcodec");
}

}  // namespace

int main()
{
    audiotest::CTempFolder folder;
    const Bytes random = audiotest::RandomBytes(kInputBytes, 99);
    int64_t samples = 0;

    {
        CPCMDecoder decoder;
        // Kept as a statement of its own: OurRate fills samples, which SoxRate reads next, and the
        // order in which arguments of one call are evaluated is not fixed.
        const Rate ours = OurRate(decoder, random, 320, &samples);
        Report("G.711 u-law (PCM, G711-Cam)", ours,
               SoxRate(folder, "-t raw -r 8000 -c 1 -e mu-law -b 8", random, samples), "sox");
        CG711UDecoder voice;
        const Bytes frames = VoiceFrames(random, 160);
        // Four voice frames go into each call: 4 x (4 + 160) = 656 bytes, carrying 640 bytes of
        // payload.
        const Rate oursVoice = OurRate(voice, frames, 4 * 164, &samples);
        // sox decodes the frames' payload: the same bytes less the frame headers.
        const Bytes payload(random.begin(), random.begin() + static_cast<long>(samples));
        Report("G.711 u-law voice frames", oursVoice,
               SoxRate(folder, "-t raw -r 8000 -c 1 -e mu-law -b 8", payload, samples),
               "sox (payload)");
    }
    const Bytes g726Input(random.begin(), random.begin() + kG726InputBytes);
    struct G726Rate {
        const char* name;
        int mode;
        int bits;
        // Passed on to the Sun audio file written for sox; 0 means there is no sox run for this
        // rate.
        int sunEncoding;
    };
    for (const G726Rate& r :
         {G726Rate{"G.726 16 kbit/s", 2, 2, 0}, G726Rate{"G.726 24 kbit/s", 3, 3, 25},
          G726Rate{"G.726 32 kbit/s", 4, 4, 23}, G726Rate{"G.726 40 kbit/s", 5, 5, 26}}) {
        CG726Decoder decoder;
        decoder.SetMode(r.mode);
        // 240 bytes are 1920 bits, which 2, 3, 4 and 5 all divide, so no code is split between two
        // calls.
        const Rate ours = OurRate(decoder, g726Input, 240, &samples);
        const Rate sox =
            r.sunEncoding == 0
                ? Rate{}
                : SoxRate(folder, "-t au",
                          audiotest::SunAudioFile(r.sunEncoding,
                                                  audiotest::RepackLsbFirst(g726Input, r.bits)),
                          samples);
        Report(r.name, ours, sox, "sox");
    }
    {
        CG723Decoder decoder;
        const Rate ours = OurRate(decoder, g726Input, 240, &samples);
        // This decoder's input is already packed the way sox reads it, so it goes into the file
        // without RepackLsbFirst.
        Report("G.726 24 kbit/s LSB first", ours,
               SoxRate(folder, "-t au", audiotest::SunAudioFile(25, g726Input), samples), "sox");
    }
    {
        const Bytes blocks = audiotest::ImaBlocks(static_cast<int>(kInputBytes / 256), 99);
        CIMAADPCMDecoder decoder;
        const Rate ours = OurRate(decoder, blocks, 512, &samples);
        const Rate sox = SoxRate(folder, "-t wav", audiotest::ImaWaveFile(blocks), samples);
        Report("IMA ADPCM (WAVE blocks)", ours, sox, "sox");
        // The constructor's 32 and the 32 in the frame size belong together; each call gets 192
        // bytes.
        CADPCMDecoder header(32);
        Report("ADPCM, 32-byte header", OurRate(header, random, 32 + 160, &samples), Rate{}, "");
        CDVIADPCMDecoder dvi;
        Report("DVI4 voice frames", OurRate(dvi, VoiceFrames(random, 164), 4 * 168, &samples), Rate{},
               "");
    }
    {
        CNotDecode decoder;
        const Rate ours = OurRate(decoder, random, 640, &samples);
        Report("raw PCM", ours,
               SoxRate(folder, "-t raw -r 8000 -c 1 -e signed -b 16 -L", random, samples), "sox");
    }
    BenchAac(folder);
    return 0;
}

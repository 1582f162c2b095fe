// The play control's cost over decoding alone. A generated 16-channel 1080p
// H.264 set at 25 pictures a second (10 s of media, as recorders store it)
// plays at speed 1 through the whole player (read-ahead, decode threads,
// scheduler, render workers into a counting tile window); its process CPU
// time per delivered frame is compared with a bare libavcodec decode of the
// same packets in the same run. The player must decode its 16 channels at
// once, a thread each, at the pace of the time line, all channels starting
// together; the goal compares against decoding alone in just that way.
// Decoding the channels one after the other (each decoder reusing the memory
// and warm caches of the one before) is shown beside it, and a third
// reference adds to the paced decode the work no player of these sets can
// leave out: the MD5 digest of each payload and the engine's copy of each
// picture into three new buffers.
// The main stream is encoded as recorders do (CABAC, the deblocking filter, a
// few Mbit/s, 2 s between key frames); the fastest encoder preset, whose
// pictures decode two to three times faster so that the fixed per-picture
// work weighs most, follows as the worst case. Each round measures every
// figure once, back to back; the first round (the first touch of the picture
// memory) is shown apart, the ratios are medians over the other rounds.
// The player's load monitor reads a counter file this benchmark writes: idle
// while the figures are measured, so that other processes on the machine
// cannot make the player shed frames, and busy (90 %) in a last run, in which
// the skip level must rise and the frames it drops are counted. A round in
// which the skip level rose is shown and left out of the figures; pictures
// missing at skip level 0 (dropped by the player) are counted and shown. Then the set plays at speed 64 (key frames only) and the
// delivered key frames per CPU second are shown.
extern "C" {
#include <libavcodec/avcodec.h>
}
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "media/engine/Vidrune.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"

namespace {

constexpr int kChannels = 16;
constexpr int kFramesPerSecond = 25;
constexpr int kSeconds = 10;
constexpr int kFrames = kFramesPerSecond * kSeconds;
constexpr std::chrono::microseconds kFrameInterval{1'000'000 / kFramesPerSecond};
constexpr uint32_t kStart = 1'700'000'000;

class CViewer : public CFakeViewer {
public:
    int32_t GetTileChannel(int32_t tile) const override { return tile + 1; }
};

// The counters the player's load monitor reads: a /proc/stat-like file whose
// busy share over each interval is the load this benchmark sets. Rewritten
// every 50 ms (a new file renamed over the old, so no reading sees half).
class CLoadSource {
public:
    explicit CLoadSource(std::string path) : m_path(std::move(path))
    {
        Write();
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const uint64_t busy = uint64_t(m_percent.load());
                m_busy += busy;
                m_idle += 100 - busy;
                Write();
            }
        });
    }
    ~CLoadSource()
    {
        m_stop = true;
        m_thread.join();
    }
    CLoadSource(const CLoadSource&) = delete;
    CLoadSource& operator=(const CLoadSource&) = delete;

    void SetPercent(int percent) { m_percent = std::clamp(percent, 0, 100); }
    const std::string& Path() const { return m_path; }

private:
    void Write()
    {
        const std::string next = m_path + ".next";
        {
            std::ofstream out(next, std::ios::trunc);
            out << "cpu  " << m_busy << " 0 0 " << m_idle << " 0 0 0 0\n";
        }
        std::error_code ignored;
        std::filesystem::rename(next, m_path, ignored);
    }

    std::string m_path;
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_stop{false};
    uint64_t m_busy = 1000;  // only the writing thread changes the counters
    uint64_t m_idle = 1000;
    std::thread m_thread;
};

// One plain libavcodec decoder, as bare as it gets. With the required work
// it also does what no player can skip: the digest of each payload, and a
// copy of each picture's planes into three new buffers that live while three
// more pictures are decoded (the player's decoded queue holds three).
class CBareDecoder {
public:
    explicit CBareDecoder(bool requiredWork) : m_requiredWork(requiredWork)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_context = avcodec_alloc_context3(codec);
        m_context->thread_count = 1;
        avcodec_open2(m_context, codec, nullptr);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
    }
    ~CBareDecoder()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }
    CBareDecoder(const CBareDecoder&) = delete;
    CBareDecoder& operator=(const CBareDecoder&) = delete;

    // Pictures out for one packet; an empty packet drains the decoder.
    int Decode(const std::vector<uint8_t>* p)
    {
        if (p && m_requiredWork) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_Digest(p->data(), p->size(), digest, &length, EVP_md5(), nullptr);
        }
        m_packet->data = p ? const_cast<uint8_t*>(p->data()) : nullptr;
        m_packet->size = p ? int(p->size()) : 0;
        avcodec_send_packet(m_context, p ? m_packet : nullptr);
        int frames = 0;
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            if (m_requiredWork)
                KeepCopy();
            ++frames;
        }
        return frames;
    }

private:
    void KeepCopy()
    {
        Planes& planes = m_kept[m_next++ % m_kept.size()];
        const size_t chromaRows = size_t(m_frame->height + 1) / 2;
        const size_t sizes[3] = {size_t(m_frame->linesize[0]) * size_t(m_frame->height),
                                 size_t(m_frame->linesize[1]) * chromaRows,
                                 size_t(m_frame->linesize[2]) * chromaRows};
        for (int i = 0; i < 3; ++i) {
            planes[size_t(i)].reset(new uint8_t[sizes[i]]);
            std::memcpy(planes[size_t(i)].get(), m_frame->data[i], sizes[i]);
        }
    }

    using Planes = std::array<std::unique_ptr<uint8_t[]>, 3>;
    bool m_requiredWork;
    std::array<Planes, 3> m_kept;
    size_t m_next = 0;
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};

using ChannelPackets = std::vector<std::vector<std::vector<uint8_t>>>;

// Every channel decoded to its end, one after the other. CPU seconds.
double DecodeOneAfterOther(const ChannelPackets& channels, int* frames)
{
    const double start = CpuSeconds();
    *frames = 0;
    for (const auto& packets : channels) {
        CBareDecoder decoder(false);
        for (const auto& p : packets)
            *frames += decoder.Decode(&p);
        *frames += decoder.Decode(nullptr);
    }
    return CpuSeconds() - start;
}

// Every channel on a thread of its own, at the pace of play: frame i of
// every channel is decoded i frame intervals from the start, as the player's
// channels share their stamps. CPU seconds.
double DecodeAtPace(const ChannelPackets& channels, bool requiredWork, int* frames)
{
    std::vector<int> counts(channels.size(), 0);
    const auto begin = std::chrono::steady_clock::now();
    const double start = CpuSeconds();
    {
        std::vector<std::thread> threads;
        for (size_t c = 0; c < channels.size(); ++c)
            threads.emplace_back([&, c] {
                CBareDecoder decoder(requiredWork);
                for (size_t i = 0; i < channels[c].size(); ++i) {
                    std::this_thread::sleep_until(begin + i * kFrameInterval);
                    counts[c] += decoder.Decode(&channels[c][i]);
                }
                counts[c] += decoder.Decode(nullptr);
            });
        for (auto& t : threads)
            t.join();
    }
    const double spent = CpuSeconds() - start;
    *frames = 0;
    for (const int n : counts)
        *frames += n;
    return spent;
}

struct PlayResult {
    double cpu;
    size_t delivered;
    // The highest skip level seen: above 0 the player dropped decoded frames
    // because the load it was told of was high.
    int32_t skipLevel;
    // Seconds from the start of play to the first rise of the skip level,
    // negative when it never rose.
    double firstRise;
};

PlayResult PlayThrough(std::vector<std::unique_ptr<CFileGroup>>& groups, int32_t speed,
                       const std::string& loadSource)
{
    CFakeTileDisplay display;
    CViewer viewer;
    viewer.layout = 5;
    viewer.speed = speed;
    viewer.lastCommand = 3;
    viewer.selectedTile = 0;
    CChannelRenderer::SetTileDisplay(&display);
    PlayResult result{};
    {
        CKavPlayControl control;
        control.SetLoadSource(loadSource);
        control.Init(&viewer);
        control.SetStartTime(int32_t(kStart));
        control.SetEndTime(int32_t(kStart + kSeconds));
        for (int c = 0; c < kChannels; ++c)
            control.Insert(groups[size_t(c)].get(), c, kStart, 1);
        // Each channel's still picture is drawn by its render worker after
        // Insert returns; counted late, one would pass as a played frame.
        const auto stillsDue = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (display.RenderedCount() < size_t(kChannels) &&
               std::chrono::steady_clock::now() < stillsDue)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t stills = display.RenderedCount();
        const double start = CpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        result.firstRise = -1;
        control.Play(kStart, speed, 1, 1);
        const auto giveUp = begin + std::chrono::seconds(60);
        while (viewer.pauses.load() == 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int32_t level = control.GetSkipLevel();
            if (level > 0 && result.firstRise < 0)
                result.firstRise =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            result.skipLevel = std::max(result.skipLevel, level);
        }
        control.Pause();
        result.cpu = CpuSeconds() - start;
        result.delivered = display.RenderedCount() - stills;
        control.Uninit();
    }
    CChannelRenderer::SetTileDisplay(nullptr);
    return result;
}

struct StreamCase {
    const char* name;
    const char* preset;  // null: the test encoder's fastest preset
    int64_t bitRate;
    int gop;
};

// Encodes the set, then measures it in rounds and prints the figures.
bool RunCase(const StreamCase& stream, const CTempFolder& folder, CLoadSource& load, int rounds)
{
    std::vector<std::unique_ptr<CFileGroup>> groups;
    ChannelPackets packets(kChannels);
    size_t bytes = 0;
    for (int c = 0; c < kChannels; ++c) {
        groups.push_back(MakeGroup(folder,
                                   {.framesPerFile = kFrames, .gop = stream.gop,
                                    .framesPerSecond = kFramesPerSecond, .startSecond = kStart, .width = 1920, .height = 1080,
                                    .encode = true, .hue = c * 15, .preset = stream.preset,
                                    .bitRate = stream.bitRate},
                                   c + 1 + (stream.preset ? 0 : kChannels)));
        if (!groups.back()) {
            std::fprintf(stderr, "could not make channel %d\n", c + 1);
            return false;
        }
        groups.back()->SeekToTime(kStart, 1, 0);
        while (std::unique_ptr<CMediaFrame> f = groups.back()->ReadNextFrame()) {
            packets[size_t(c)].emplace_back(f->GetPayload(), f->GetPayload() + f->GetPayloadLength());
            bytes += packets[size_t(c)].back().size();
        }
    }
    std::printf("== %s: 16 x 1080p, %d frames a channel, %.1f Mbit/s a channel\n", stream.name,
                kFrames, double(bytes) * 8 / kChannels / kSeconds / 1e6);

    const size_t expected = size_t(kChannels) * kFrames;
    size_t droppedAll = 0;
    std::vector<double> ratios, overRequired, requiredOverPace, overSequential;
    for (int round = 0; round < rounds; ++round) {
        int sequentialFrames = 0, atPaceFrames = 0, requiredFrames = 0;
        const double sequential =
            DecodeOneAfterOther(packets, &sequentialFrames) / std::max(1, sequentialFrames);
        const double atPace =
            DecodeAtPace(packets, false, &atPaceFrames) / std::max(1, atPaceFrames);
        const double required =
            DecodeAtPace(packets, true, &requiredFrames) / std::max(1, requiredFrames);
        load.SetPercent(0);
        const PlayResult r = PlayThrough(groups, 1, load.Path());
        const double player = r.cpu / double(std::max<size_t>(1, r.delivered));
        // A picture fewer than the set holds, with the skip level at 0, was
        // dropped by the player; it is shown, and the round still counts.
        const size_t dropped = expected - std::min(expected, r.delivered);
        const bool counted = round > 0 && r.skipLevel == 0;
        std::printf("round %d, ms CPU per frame: bare one after the other %.3f, bare at the pace of "
                    "play %.3f, with the required copies and digests %.3f, player %.3f (%zu of "
                    "%zu frames, %zu dropped); player / paced %.3f%s\n",
                    round + 1, sequential * 1e3, atPace * 1e3, required * 1e3, player * 1e3,
                    r.delivered, expected, dropped, player / atPace,
                    round == 0 ? "; first touch: not counted"
                    : r.skipLevel != 0 ? "; skip level rose: not counted" : "");
        if (counted)
            droppedAll += dropped;
        if (counted) {
            ratios.push_back(player / atPace);
            overRequired.push_back(player / required);
            requiredOverPace.push_back(required / atPace);
            overSequential.push_back(player / sequential);
        }
    }
    PrintFigure("ratio player / bare at the pace of play", ratios, "(goal: at most 1.20)");
    std::printf("pictures dropped at skip level 0 over the counted rounds: %zu\n", droppedAll);
    PrintFigure("ratio required work / bare at the pace of play", requiredOverPace,
                "(the least a player that copies and checks can reach)");
    PrintFigure("ratio player / required work at the pace", overRequired, "(for information)");
    PrintFigure("ratio player / bare one after the other", overSequential, "(for information)");
    // The load monitor told of a busy machine: the player must shed frames.
    load.SetPercent(90);
    const PlayResult busy = PlayThrough(groups, 1, load.Path());
    load.SetPercent(0);
    if (busy.skipLevel > 0)
        std::printf("told of 90 %% load: skip level rose to %d after %.1f s; %zu of %zu frames "
                    "delivered, %zu dropped\n",
                    busy.skipLevel, busy.firstRise, busy.delivered, expected,
                    expected - std::min(expected, busy.delivered));
    else
        std::printf("told of 90 %% load: the skip level did not rise (%zu of %zu frames "
                    "delivered): FAILED\n",
                    busy.delivered, expected);
    const PlayResult fast = PlayThrough(groups, 64, load.Path());
    std::printf("player speed 64: %zu key frames delivered, %.1f key frames per CPU second\n",
                fast.delivered, double(fast.delivered) / std::max(1e-9, fast.cpu));
    return busy.skipLevel > 0;
}

}  // namespace

// Arguments: rounds (default 4), and "recorder" to leave out the worst case.
int main(int argc, char** argv)
{
    // Rounds show as they end, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 4;
    const bool recorderOnly = argc > 2 && std::string(argv[2]) == "recorder";
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    CTempFolder folder;
    CLoadSource load(folder.Path() + "/stat");
    const StreamCase cases[] = {
        {"recorder-like stream (x264 veryfast, CABAC, deblocking, 4 Mbit/s, key frame every 2 s)",
         "veryfast", 4'000'000, 2 * kFramesPerSecond},
        {"worst case: the fastest preset (CAVLC, no deblocking), key frame every second", nullptr,
         0, kFramesPerSecond},
    };
    int status = 0;
    for (const StreamCase& stream : cases) {
        if (recorderOnly && !stream.preset)
            continue;
        if (!RunCase(stream, folder, load, rounds))
            status = 1;
    }
    Vidrune_term();
    return status;
}

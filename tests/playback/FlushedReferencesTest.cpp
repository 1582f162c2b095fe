// Fast play feeds key frames alone and drains the decoder after each, which
// empties it of every reference. Channels with B-frames (MPEG-4 B-VOPs,
// H.265 leading pictures in open groups), played fast to the end or slowed
// to x2 without repositioning, through the real engine: every packet the
// decoder takes must find the references it leans on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "TappedEngine.h"
#include "platform/core/ManualClock.h"
#include "playback/CKavPlayData.h"
#include "playback/PictureLean.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kFps = 5;
constexpr int kFrames = 14 * kFps;

// What a packet is, read from its first picture header.
struct Packet {
    bool key;
    PictureLean lean;
};

bool IsKeyPicture(CodecFlag flag, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (flag == codec::MPEG4 && data[i + 3] == 0xB6)
            return (data[i + 4] >> 6) == 0;  // I-VOP
        if (flag == codec::H265) {
            const int type = (data[i + 3] >> 1) & 0x3F;
            if (type < 32)
                return type >= 16 && type <= 21;  // IRAP
        }
    }
    return false;
}

// The engine's FFmpeg with every packet taken and every flush noted, in order.
struct Tap {
    static inline decltype(&::avcodec_send_packet) realSend = nullptr;
    static inline decltype(&::avcodec_flush_buffers) realFlush = nullptr;
    static inline CodecFlag flag = 0;
    struct Event {
        bool flush;
        Packet packet;
    };
    static inline std::vector<Event> events;

    static int Send(AVCodecContext* context, const AVPacket* packet)
    {
        const int result = realSend(context, packet);
        if (packet && packet->size > 0 && result != AVERROR(EAGAIN)) {
            const size_t size = size_t(packet->size);
            events.push_back({false,
                              {IsKeyPicture(flag, packet->data, size),
                               ReadPictureLean(flag, packet->data, size)}});
        }
        return result;
    }
    static void Flush(AVCodecContext* context)
    {
        events.push_back({true, {false, PictureLean::Unknown}});
        realFlush(context);
    }
};

// The packets fed while the decoder lacked what they lean on: any frame
// but a key frame after a flush (before a key frame came), and a frame
// leaning on the group before a key frame taken after one.
std::vector<std::string> FedAgainstLostReferences(const std::vector<Tap::Event>& events)
{
    std::vector<std::string> faults;
    bool empty = true, groupBeforeLost = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const Tap::Event& e = events[i];
        if (e.flush) {
            empty = true;
            continue;
        }
        if (e.packet.key) {
            groupBeforeLost = empty;
            empty = false;
        } else if (empty) {
            faults.push_back("event " + std::to_string(i) + ": a frame fed with no reference");
        } else if (groupBeforeLost && (e.packet.lean == PictureLean::BothWays ||
                                       e.packet.lean == PictureLean::LeadingBeforeKey)) {
            faults.push_back("event " + std::to_string(i) +
                             ": a frame leaning on the group before its key frame");
        } else if (e.packet.lean == PictureLean::Onward) {
            groupBeforeLost = false;
        }
    }
    return faults;
}

class FlushedReferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetClockSource(&m_clock);
        m_engine = std::make_unique<CTappedEngine>();
        FfmpegBinding& binding = m_engine->binding;
        Tap::realSend = binding.avcodec_send_packet;
        Tap::realFlush = binding.avcodec_flush_buffers;
        Tap::events.clear();
        binding.avcodec_send_packet = Tap::Send;
        binding.avcodec_flush_buffers = Tap::Flush;
        m_engine->Install();
    }
    void TearDown() override
    {
        m_stream.reset();
        m_engine.reset();
        platform::SetClockSource(nullptr);
    }

    bool MakeStream(uint8_t codecCode, CodecFlag flag)
    {
        Tap::flag = flag;
        m_group = MakeGroup(m_folder, {.framesPerFile = kFrames, .gop = kFps,
                                       .framesPerSecond = kFps, .startSecond = kStart,
                                       .width = 160, .height = 120, .codecCode = codecCode,
                                       .encode = true, .bFrames = 2, .storedOrderStamps = true,
                                       .lumaPerFrame = true});
        if (!m_group)
            return false;
        m_stream = std::make_unique<CKavPlayData>(m_group.get(), &m_viewer, 1, true);
        m_stream->SetDirection(1);
        return true;
    }

    // Reads one frame (or key frame) at a time and decodes all it can before
    // the next, until nothing more comes; the luma of every picture noted.
    void PlayTo(int32_t reads)
    {
        for (int32_t n = 0; n < reads; ++n) {
            const bool read = m_stream->Buffer(1) > 0;
            bool decoded = false;
            while (m_stream->DecodeStep())
                decoded = true;
            while (std::unique_ptr<CMediaFrame> f = m_stream->PopDecoded()) {
                int32_t stride = 0;
                ByteBuffer y = f->DetachPlane(0, &stride);
                m_lumas.push_back(y ? y[0] : 0);
                m_seconds.push_back(f->GetInfo().time - kStart);
                m_keys.push_back(f->GetInfo().kind == FRAME_KIND_KEY);
                decoded = true;
            }
            if (!read && !decoded)
                return;
        }
    }

    platform::CManualClock m_clock;
    std::unique_ptr<CTappedEngine> m_engine;
    CFakeViewer m_viewer;
    CTempFolder m_folder;
    std::unique_ptr<CFileGroup> m_group;
    std::unique_ptr<CKavPlayData> m_stream;
    std::vector<uint8_t> m_lumas;
    std::vector<uint32_t> m_seconds;
    std::vector<bool> m_keys;
};

TEST_F(FlushedReferencesTest, NoFrameIsFedAgainstReferencesAFlushTookAway)
{
    struct Case {
        const char* name;
        uint8_t codecCode;
        CodecFlag flag;
        // Key frames read at x4 before play goes on at x2; all of them when 0.
        int32_t fastReads;
    };
    const Case cases[] = {
        {"MPEG-4, x4 to the end", 4, codec::MPEG4, 0},
        {"H.265, x4 to the end", 10, codec::H265, 0},
        {"MPEG-4, x4 then x2", 4, codec::MPEG4, 5},
        {"H.265, x4 then x2", 10, codec::H265, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tap::events.clear();
        m_lumas.clear();
        m_seconds.clear();
        m_keys.clear();
        m_stream.reset();
        ASSERT_TRUE(MakeStream(c.codecCode, c.flag));
        m_viewer.speed = 4;
        PlayTo(c.fastReads ? c.fastReads : 1000);
        const size_t fastPictures = m_lumas.size();
        m_viewer.speed = 2;
        PlayTo(1000);
        m_viewer.speed = 1;

        for (const std::string& fault : FedAgainstLostReferences(Tap::events))
            ADD_FAILURE() << fault;
        EXPECT_GE(fastPictures, 5u) << "key frames shown in fast play";
        // Every picture decoded with the frames around it is shown under its
        // own second (a key frame shown alone carries its own stamp).
        for (size_t i = 0; i < m_lumas.size(); ++i) {
            if (m_keys[i] && (i + 1 == m_lumas.size() || m_keys[i + 1]))
                continue;
            bool own = false;
            for (int n = int(m_seconds[i]) * kFps; n < int(m_seconds[i] + 1) * kFps; ++n)
                own = own || std::abs(int(m_lumas[i]) - int(FrameLuma(n))) <= 3;
            EXPECT_TRUE(own) << "picture " << i << " of luma " << int(m_lumas[i])
                             << " shown as second " << m_seconds[i];
        }
        // Play reaches the last picture of the set.
        ASSERT_FALSE(m_lumas.empty());
        EXPECT_EQ(m_lumas.back(), FrameLuma(kFrames - 1));
        EXPECT_EQ(m_stream->GetHeldCount(), 0);
    }
}

}  // namespace

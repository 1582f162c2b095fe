// Real streams from FFmpeg's encoders, decoded through Vidrune_decode_video and
// compared picture by picture with a bare libavcodec decode of the same packets.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "EngineTestSupport.h"
#include "media/engine/CFFmpegDecoder.h"
#include "media/engine/CFfmpegUse.h"
#include "media/engine/FfmpegBinding.h"
#include "support/WaitFor.h"

namespace {

// One row of the decode test: the stream to encode, the flag that names its codec to the engine,
// and the libavcodec id for the reference decode. The name labels the test instance.
struct StreamCase {
    const char* name;
    StreamSpec spec;
    uint32_t codecFlag;
    AVCodecID codecId;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamDecode : public EngineTest, public ::testing::WithParamInterface<StreamCase> {};

// Both decodes deliver pictures in display order, so they can be matched by index even when
// B-frames make the packet order differ.
TEST_P(StreamDecode, EveryPictureMatchesTheBareDecode)
{
    const StreamCase& c = GetParam();
    const std::vector<EncodedPacket> packets = EncodeStream(c.spec);
    ASSERT_FALSE(packets.empty());
    const std::vector<PlanarPicture> reference = ReferenceDecode(c.codecId, packets);
    // The reference must hold every encoded frame; otherwise two decodes losing the same picture
    // would still agree.
    ASSERT_EQ(int(reference.size()), c.spec.frames);

    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    ASSERT_NE(decoder, nullptr);
    std::vector<PlanarPicture> pictures;
    for (const EncodedPacket& p : packets) {
        DecodeCall call{.codecFlag = c.codecFlag, .width = c.spec.width, .height = c.spec.height,
                        .frameKind = p.key ? 1 : 0};
        const DecodeOutcome out =
            DecodeThroughFacade(decoder, p.data.data(), int(p.data.size()), call);
        // 8209 means that the call took the packet but has no picture to give yet, which is normal
        // for a reordered stream. Any other non-zero result ends the test.
        ASSERT_TRUE(out.result == 0 || out.result == 8209) << out.result;
        if (out.result == 0)
            pictures.push_back(out.picture);
    }
    // The end of the data: the pictures the decoder still holds back.
    for (DecodeOutcome out = DrainThroughFacade(decoder); out.result == 0;
         out = DrainThroughFacade(decoder))
        pictures.push_back(out.picture);
    Vidrune_destroy_decoder(decoder);

    // The counts must agree before the loop, since it indexes the reference with the positions of
    // pictures.
    ASSERT_EQ(pictures.size(), reference.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].width, c.spec.width);
        EXPECT_EQ(pictures[i].height, c.spec.height);
        EXPECT_TRUE(pictures[i] == reference[i]) << "picture " << i;
    }
}

// Flags 4 and 16 both select MPEG-4, and 1 and 2 both select MJPEG, so each mapping has a row. The
// 4:2:2 rows need conversion to 4:2:0, and the 65x49 rows make both chroma dimensions round up, to
// 33x25.
INSTANTIATE_TEST_SUITE_P(
    Codecs, StreamDecode,
    ::testing::Values(
        StreamCase{"h264", {"libx264", AV_PIX_FMT_YUV420P, 128, 96, 20}, 64, AV_CODEC_ID_H264},
        StreamCase{"h264_bframes", {"libx264", AV_PIX_FMT_YUV420P, 128, 96, 20, 3, "x264-params=b-adapt=0"}, 64,
                   AV_CODEC_ID_H264},
        StreamCase{"h265", {"libx265", AV_PIX_FMT_YUV420P, 128, 96, 12}, 1024, AV_CODEC_ID_HEVC},
        StreamCase{"mpeg4", {"mpeg4", AV_PIX_FMT_YUV420P, 128, 96, 12}, 4, AV_CODEC_ID_MPEG4},
        StreamCase{"mpeg4_flag16", {"mpeg4", AV_PIX_FMT_YUV420P, 64, 48, 6}, 16, AV_CODEC_ID_MPEG4},
        StreamCase{"mjpeg420", {"mjpeg", AV_PIX_FMT_YUVJ420P, 128, 96, 6}, 2, AV_CODEC_ID_MJPEG},
        StreamCase{"mjpeg422", {"mjpeg", AV_PIX_FMT_YUVJ422P, 128, 96, 6}, 2, AV_CODEC_ID_MJPEG},
        StreamCase{"mjpeg422_odd", {"mjpeg", AV_PIX_FMT_YUVJ422P, 65, 49, 6}, 2, AV_CODEC_ID_MJPEG},
        StreamCase{"mjpeg420_odd", {"mjpeg", AV_PIX_FMT_YUVJ420P, 65, 49, 6}, 2, AV_CODEC_ID_MJPEG},
        // Header code 1 is MJPEG as well, with a flag of its own.
        StreamCase{"mjpeg_flag1", {"mjpeg", AV_PIX_FMT_YUVJ422P, 128, 96, 6}, 1, AV_CODEC_ID_MJPEG},
        StreamCase{"vp8", {"libvpx", AV_PIX_FMT_YUV420P, 128, 96, 10}, 2048, AV_CODEC_ID_VP8},
        StreamCase{"vp8_odd", {"libvpx", AV_PIX_FMT_YUV420P, 65, 49, 10}, 2048, AV_CODEC_ID_VP8}),
    [](const auto& info) { return std::string(info.param.name); });

// Each display index gets a second of its own, so a picture paired with a neighbour's times is
// caught.
uint32_t SecondsOf(int64_t displayIndex) { return 1700000000u + uint32_t(displayIndex); }
// Steps by 40 ms and wraps after 25 pictures: index 24 gives 960 and index 25 gives 0. The pair
// stays unique because the seconds keep rising; the two parts are labels and do not form a running
// clock.
uint32_t MillisecondsOf(int64_t displayIndex) { return uint32_t(displayIndex * 40 % 1000); }

struct TimesCase {
    const char* name;
    StreamSpec spec;
    uint32_t codecFlag;
    // Whole frames without B-frames: each picture comes out of its own call.
    bool atOnce;
};

void PrintTo(const TimesCase& c, std::ostream* os) { *os << c.name; }

class PictureTimes : public EngineTest, public ::testing::WithParamInterface<TimesCase> {};

// The decoder may hold pictures back (8209) and hand them out in display
// order; each must come with the times of the frame it came from, the last
// ones too, which only the drain at the end of the data gives. A stream
// without B-frames is not held back at all: a picture a frame late would be
// pinned to the next frame's times. After the drain the decoder takes the
// stream again from its key frame.
TEST_P(PictureTimes, EveryPictureKeepsItsOwnTimesToTheEndOfTheData)
{
    const TimesCase& c = GetParam();
    const std::vector<EncodedPacket> packets = EncodeStream(c.spec);
    // One packet per frame is needed below, where the packet count stands for the number of
    // pictures expected.
    ASSERT_EQ(int(packets.size()), c.spec.frames);
    if (c.spec.bFrames > 0) {
        // The pointer difference is the packet's position in decode order and pts is its display
        // index. They differ once a frame is sent ahead of the B-frames that refer to it, for
        // instance pts 4 at position 1.
        ASSERT_TRUE(std::any_of(packets.begin(), packets.end(),
                                [&](const EncodedPacket& p) { return p.pts != &p - &packets[0]; }))
            << "the stream must be reordered";
    }
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    // The second round feeds the same packets to the same decoder, which shows that a drain leaves
    // it usable. The counters start afresh, as the stream begins again at display index 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int held = 0;
        int64_t nextDisplay = 0;
        // Must run right after a call that gave a picture, because the timestamps are asked of the
        // decoder and not carried in the outcome. Pictures arrive in display order, so a plain
        // counter tells whose times to expect.
        auto expectNext = [&] {
            uint32_t seconds = 0, milliseconds = 0;
            Vidrune_get_timestamps(decoder, &seconds, &milliseconds);
            EXPECT_EQ(seconds, SecondsOf(nextDisplay)) << nextDisplay;
            EXPECT_EQ(milliseconds, MillisecondsOf(nextDisplay)) << nextDisplay;
            ++nextDisplay;
        };
        for (const EncodedPacket& p : packets) {
            // The times follow pts, not the packet's position, so a reordered packet carries the
            // times of the picture it encodes.
            DecodeCall call{.codecFlag = c.codecFlag, .width = c.spec.width,
                            .height = c.spec.height, .frameKind = p.key ? 1 : 0,
                            .seconds = SecondsOf(p.pts), .milliseconds = MillisecondsOf(p.pts)};
            const DecodeOutcome out =
                DecodeThroughFacade(decoder, p.data.data(), int(p.data.size()), call);
            if (out.result == 8209) {
                ++held;
                continue;
            }
            ASSERT_EQ(out.result, 0);
            expectNext();
        }
        if (c.atOnce)
            EXPECT_EQ(held, 0) << "whole frames without B-frames are never held back";
        else
            EXPECT_GE(held, 1);
        int drained = 0;
        for (DecodeOutcome out = DrainThroughFacade(decoder); out.result == 0;
             out = DrainThroughFacade(decoder)) {
            expectNext();
            ++drained;
        }
        // Each call takes in one frame and gives back at most one picture, so every 8209 leaves
        // one more inside. If 2 of 30 calls gave none, 28 pictures came out at once and the drain
        // owes the other 2.
        EXPECT_EQ(drained, held);
        EXPECT_EQ(nextDisplay, int64_t(packets.size()));
        // An emptied decoder must answer that it has no picture rather than repeat the last one,
        // or the drain loops would not end.
        EXPECT_EQ(DrainThroughFacade(decoder).result, 8209) << "nothing left after the drain";
    }
    Vidrune_destroy_decoder(decoder);
}

// The cases set atOnce exactly where the spec asks for no B-frames, so both the delayed and the
// immediate path are checked for MPEG-4.
INSTANTIATE_TEST_SUITE_P(
    Codecs, PictureTimes,
    ::testing::Values(
        TimesCase{"h264_bframes",
                  {"libx264", AV_PIX_FMT_YUV420P, 64, 48, 30, 3, "x264-params=b-adapt=0"}, 64,
                  false},
        TimesCase{"mpeg4", {"mpeg4", AV_PIX_FMT_YUV420P, 64, 48, 30}, 4, true},
        TimesCase{"mpeg4_bframes", {"mpeg4", AV_PIX_FMT_YUV420P, 64, 48, 30, 2}, 4, false},
        TimesCase{"mjpeg_flag1", {"mjpeg", AV_PIX_FMT_YUVJ420P, 64, 48, 6}, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FfmpegDecoderTimes, PackAndUnpackKeepEveryPair)
{
    // The pairs (0, 1) and (1, 0) expose swapped fields, and seconds with the top bit set expose
    // sign extension. Full 32-bit seconds and 31-bit milliseconds take 63 bits together, which
    // just fit a non-negative int64_t.
    for (auto [s, ms] : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 0}, {0xFFFFFFFFu, 999},
                         {0x80000000u, 0}, {1700000000u, 0x7FFFFFFFu}}) {
        const int64_t packed = CFFmpegDecoder::PackTimes(s, ms);
        EXPECT_GE(packed, 0);
        uint32_t s2 = 0, ms2 = 0;
        CFFmpegDecoder::UnpackTimes(packed, &s2, &ms2);
        EXPECT_EQ(s2, s);
        EXPECT_EQ(ms2, ms);
    }
}

// The first list is taken by value and extended, so the caller's own vectors stay unchanged.
std::vector<EncodedPacket> Concatenate(std::vector<EncodedPacket> a, const std::vector<EncodedPacket>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The caller's size is that of its frame header; the picture's size and
// format come from the bitstream. A stream that changes size under a fixed
// caller size must still come out whole, converted at its new size.
TEST_F(EngineTest, ConvertedStreamChangesSizeUnderAFixedCallerSize)
{
    // The 4:2:2 input forces a conversion for every picture. The second size is both larger and
    // odd, so a converter or buffer kept from 96x64 would not fit: its chroma planes are 81x61
    // instead of 48x32.
    const auto packets = Concatenate(EncodeStream({"mjpeg", AV_PIX_FMT_YUVJ422P, 96, 64, 3}),
                                     EncodeStream({"mjpeg", AV_PIX_FMT_YUVJ422P, 161, 121, 3}));
    const std::vector<PlanarPicture> reference = ReferenceDecode(AV_CODEC_ID_MJPEG, packets);
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    for (size_t i = 0; i < packets.size(); ++i) {
        const DecodeOutcome out = DecodeThroughFacade(
            decoder, packets[i].data.data(), int(packets[i].data.size()),
            {.codecFlag = 2, .width = 96, .height = 64});
        // MJPEG pictures do not depend on each other, so every call must give its picture at once,
        // the first one after the change included.
        ASSERT_EQ(out.result, 0);
        EXPECT_TRUE(out.picture == reference[i]) << "picture " << i;
    }
    // Confirms that the reference itself changed size; without that the comparison would say
    // nothing about the change.
    EXPECT_EQ(reference.back().width, 161);
    Vidrune_destroy_decoder(decoder);
}

TEST_F(EngineTest, SizeChangeOfTheSameCodecRemakesTheDecoder)
{
    const auto first = EncodeStream({"libx264", AV_PIX_FMT_YUV420P, 64, 48, 4});
    const auto second = EncodeStream({"libx264", AV_PIX_FMT_YUV420P, 96, 80, 4});
    const std::vector<PlanarPicture> reference = ReferenceDecode(AV_CODEC_ID_H264, Concatenate(first, second));
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    std::vector<PlanarPicture> pictures;
    for (size_t i = 0; i < first.size() + second.size(); ++i) {
        // Indexes 0 to 3 come from the first stream and 4 to 7 from the second, if the encoder
        // gives one packet per frame. The caller's size switches with the packet at the join,
        // which is a key frame of the new stream.
        const EncodedPacket& p = i < first.size() ? first[i] : second[i - first.size()];
        const int w = i < first.size() ? 64 : 96, h = i < first.size() ? 48 : 80;
        const DecodeOutcome out = DecodeThroughFacade(decoder, p.data.data(), int(p.data.size()),
                                                      {.codecFlag = 64, .width = w, .height = h});
        ASSERT_EQ(out.result, 0) << i;
        pictures.push_back(out.picture);
    }
    // Compares the number of pictures, their sizes and every sample, so a picture lost at the join
    // fails here as well.
    EXPECT_EQ(pictures, reference);
    Vidrune_destroy_decoder(decoder);
}

// A payload that ends where readable memory ends: FFmpeg's readers need 64
// zero bytes after the data, and no path into the decoder may read past it.
class GuardedPayload {
public:
    explicit GuardedPayload(const std::vector<uint8_t>& data)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the payload up to whole pages and adds one guard page. With 4096-byte pages, 700
        // bytes need 4096 + 4096 = 8192. An empty payload gets the guard page alone.
        m_size = (data.size() + page - 1) / page * page + page;
        m_base = static_cast<uint8_t*>(
            mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Touching this last page faults, so reading even one byte past the payload stops the test
        // run.
        mprotect(m_base + m_size - page, page, PROT_NONE);
        // Places the payload at the end of the readable part, against the guard page: 700 bytes
        // start at offset 3396 and end at 4096. The start is therefore generally not aligned.
        m_data = m_base + m_size - page - data.size();
        std::memcpy(m_data, data.data(), data.size());
    }
    // Unmaps the guard page and the data together, so pointers from data() end with the object.
    ~GuardedPayload() { munmap(m_base, m_size); }
    const uint8_t* data() const { return m_data; }

private:
    uint8_t* m_base;
    uint8_t* m_data;
    size_t m_size;
};

TEST_F(EngineTest, PayloadsWithoutPaddingAreNeverReadPastTheirEnd)
{
    for (const StreamCase& c : {
             StreamCase{"h264", {"libx264", AV_PIX_FMT_YUV420P, 64, 48, 6}, 64, AV_CODEC_ID_H264},
             StreamCase{"h265", {"libx265", AV_PIX_FMT_YUV420P, 64, 48, 4}, 1024, AV_CODEC_ID_HEVC},
             StreamCase{"mpeg4", {"mpeg4", AV_PIX_FMT_YUV420P, 64, 48, 4}, 4, AV_CODEC_ID_MPEG4},
             StreamCase{"mjpeg", {"mjpeg", AV_PIX_FMT_YUVJ422P, 64, 48, 3}, 2, AV_CODEC_ID_MJPEG},
             StreamCase{"vp8", {"libvpx", AV_PIX_FMT_YUV420P, 64, 48, 4}, 2048, AV_CODEC_ID_VP8}}) {
        CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
        int pictures = 0;
        for (const EncodedPacket& p : EncodeStream(c.spec)) {
            // The mapping lasts for one iteration only, so a decoder that kept the pointer and
            // read it during a later call would fault too.
            GuardedPayload guarded(p.data);
            const DecodeOutcome out = DecodeThroughFacade(
                decoder, guarded.data(), int(p.data.size()),
                {.codecFlag = c.codecFlag, .width = 64, .height = 48});
            pictures += out.result == 0;
        }
        // Some pictures must come out; a decoder that refused every payload would never read past
        // one either.
        EXPECT_GT(pictures, 0) << c.name;
        Vidrune_destroy_decoder(decoder);
    }
}

// A drain is a decode call like any other: while the engine unbinds FFmpeg
// (held up here by a call in flight on another thread) it is refused, and it
// never runs the decoder the unbinding is about to release.
TEST_F(EngineTest, ADrainWhileTheEngineUnbindsIsRefused)
{
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    int held = 0;
    for (const EncodedPacket& p :
         EncodeStream({"libx264", AV_PIX_FMT_YUV420P, 64, 48, 12, 3, "x264-params=b-adapt=0"}))
        held += DecodeThroughFacade(decoder, p.data.data(), int(p.data.size()),
                                    {.codecFlag = 64, .width = 64, .height = 48,
                                     .frameKind = p.key ? 1 : 0})
                    .result == 8209;
    // With nothing held back, a drain would give no picture anyway and its refusal would prove
    // little.
    ASSERT_GE(held, 1) << "the decoder must hold pictures back";

    std::atomic<bool> holding{false}, letGo{false};
    std::thread holder([&] {
        // The use stays alive until this thread leaves the lambda, and holding is set only once it
        // exists, so the main thread cannot start the unbinding too early.
        const CFfmpegUse use;
        holding = true;
        WaitFor([&] { return letGo.load(); });
    });
    EXPECT_TRUE(WaitFor([&] { return holding.load(); }));
    // Needs a thread of its own, because the call is held up while the holder's use lasts and the
    // main thread has to drain meanwhile.
    std::thread unbinder([] { FreeCodecLibraries(); });
    // Waits until the unbinding has begun, so that the drain below falls inside it and not before
    // it.
    EXPECT_TRUE(WaitFor([] { return CFfmpegUse::Changing(); }));
    // 8192 is the refusal, distinct from the 8209 of a decoder that has no picture to give.
    EXPECT_EQ(DrainThroughFacade(decoder).result, 8192);
    // Has to come before the joins: the holder waits for this flag, and the unbinder waits for the
    // holder.
    letGo = true;
    holder.join();
    unbinder.join();
    EXPECT_NE(DrainThroughFacade(decoder).result, 0) << "no picture once the libraries are gone";
    // The decoder is destroyed after the libraries are gone, so the test also takes that order of
    // teardown.
    Vidrune_destroy_decoder(decoder);
}

}  // namespace

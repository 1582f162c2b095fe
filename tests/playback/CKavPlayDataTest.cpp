// One channel's buffering and decoding, one turn at a time, on written sets
// and the fake engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PipelineTestBase.h"
#include "PlaybackSets.h"
#include "playback/CKavPlayData.h"

namespace {

struct Queued {
    uint8_t number;
    bool key;
    int forced;
};

std::vector<Queued> DrainRaw(CKavPlayData& data)
{
    std::vector<Queued> out;
    while (auto f = data.PopRaw())
        out.push_back({f->GetPayload()[0], f->GetInfo().kind == FRAME_KIND_KEY, f->IsForced()});
    return out;
}

class PlayDataTest : public PipelineTest {
protected:
    std::unique_ptr<CKavPlayData> Make(const GroupShape& shape)
    {
        m_group = MakeGroup(m_folder, shape);
        EXPECT_NE(m_group, nullptr);
        return std::make_unique<CKavPlayData>(m_group.get(), &m_viewer, 1, true);
    }

    CTempFolder m_folder;
    std::unique_ptr<CFileGroup> m_group;
};

TEST_F(PlayDataTest, ForwardBufferingReadsAheadUntilSixtyWaitThenStopsAtTheEnd)
{
    auto data = Make({.files = 2, .framesPerFile = 50});
    data->SetDirection(1);
    data->Buffer(10);
    EXPECT_EQ(data->GetRawCount(), 10);
    for (int i = 0; i < 10; ++i)
        data->Buffer(10);
    // Reading stops once more than 60 wait: the call at 60 still adds its ten.
    EXPECT_EQ(data->GetRawCount(), 70);
    const std::vector<Queued> frames = DrainRaw(*data);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].number, i);
    for (int i = 0; i < 10; ++i)
        data->Buffer(10);
    EXPECT_EQ(data->GetRawCount(), 30);
    EXPECT_TRUE(Logged("LAST FREAME"));
}

// Fast forward reads key frames only: at x4 every one; at x8 and x16 the
// first of every fourth or eighth second (the same seconds on every channel,
// whatever its key frames a second). The rest of the group is queued as
// forced frames only at its end.
TEST_F(PlayDataTest, FastForwardStridesBySecondsAndForcesOnlyTheTail)
{
    struct Case {
        int speed;
        int stride;
    };
    for (const Case c : {Case{4, 1}, Case{8, 4}, Case{16, 8}}) {
        SCOPED_TRACE(c.speed);
        auto data = Make({.framesPerFile = 200, .gop = 5});  // 40 key frames
        m_viewer.speed = c.speed;
        data->SetDirection(1);
        const int32_t start = data->GetLastIndex();
        data->Buffer(60);
        const std::vector<Queued> frames = DrainRaw(*data);
        ASSERT_FALSE(frames.empty());
        size_t keys = 0;
        while (keys < frames.size() && !frames[keys].forced) {
            EXPECT_TRUE(frames[keys].key);
            ++keys;
        }
        ASSERT_GE(keys, 2u);
        // Frame n is of second n / 5, the first of its second when n % 5 is 0.
        for (size_t i = 0; i + 1 < keys; ++i) {
            if (c.stride == 1) {
                EXPECT_EQ(frames[i].number, uint8_t((start + int(i + 1)) * 5)) << i;
                continue;
            }
            EXPECT_EQ(frames[i].number % (5 * c.stride), 0) << i;
            if (i > 0) {
                EXPECT_EQ(frames[i].number - frames[i - 1].number, 5 * c.stride) << i;
            }
        }
        // After the last key frame: the remaining frames of its picture group.
        ASSERT_EQ(frames.size() - keys, 4u);
        for (size_t i = keys; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].number, uint8_t(195 + (i - keys + 1)));
        EXPECT_EQ(frames[keys - 1].number, 195);
        data->Buffer(10);
        EXPECT_EQ(data->GetRawCount(), 0);
    }
}

// Backward play reads key frames only, at most eleven a call: at -1 and in
// slow mode every one; at -8 and -16 the last of every fourth or eighth
// second, and at the start the group's first frame.
TEST_F(PlayDataTest, BackwardBufferingReadsAtMostElevenKeyFramesPerCall)
{
    struct Case {
        int speed;
        int slow;
        int stride;
        size_t reads;
    };
    // Key frames every 0.4 s over 50 s: seconds 48, 44, ... 8 at -8; 48, 40,
    // ... 0 and the first frame at -16.
    for (const Case c : {Case{-1, 0, 1, 11}, Case{-8, 0, 4, 11}, Case{-16, 0, 8, 8},
                         Case{-16, 1, 1, 11}}) {
        SCOPED_TRACE(c.speed * 10 + c.slow);
        auto data = Make({.framesPerFile = 250, .gop = 2});  // 125 key frames
        m_viewer.speed = c.speed;
        m_viewer.slow = c.slow;
        int32_t last = 124;
        m_group->SeekToFrameIndex(&last);
        while (m_group->ReadNextFrame()) {
        }
        data->SetDirection(0);
        const int32_t start = data->GetLastIndex();
        data->Buffer(60);
        const std::vector<Queued> frames = DrainRaw(*data);
        ASSERT_EQ(frames.size(), c.reads);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(frames[i].key);
            EXPECT_EQ(frames[i].forced, 0);
            const int n = frames[i].number, second = n / 5;
            if (c.stride == 1) {
                EXPECT_EQ(n, uint8_t((start - int(i + 1)) * 2)) << i;
            } else if (n == 0) {
                EXPECT_EQ(i + 1, frames.size()) << "the first frame comes last";
            } else {
                EXPECT_EQ(second, 48 - c.stride * int(i)) << i;
                EXPECT_EQ((n + 2) / 5, second + 1) << i << ": the last key frame of its second";
            }
        }
    }
}

TEST_F(PlayDataTest, HeldQueueGivesPicturesInFeedingOrderWithADecoderDelayOfOne)
{
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().delay = 1;
    }
    auto data = Make({.framesPerFile = 40});
    data->SetDirection(1);
    data->Buffer(30);
    ASSERT_EQ(data->IsReaderExhausted(), 0);
    std::vector<uint8_t> order;
    for (int step = 0; step < 40 && order.size() < 10; ++step) {
        data->DecodeStep();
        while (auto f = data->PopDecoded()) {
            int32_t stride = 0;
            ByteBuffer y = f->DetachPlane(0, &stride);
            ASSERT_NE(y, nullptr);
            // The picture carries the frame it belongs to.
            EXPECT_EQ(y[0], f->GetPayload()[0]);
            order.push_back(f->GetPayload()[0]);
        }
    }
    ASSERT_EQ(order.size(), 10u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(data->GetHeldCount(), 1);
}

// Reading is over only at the edge the reader moves towards: forward play
// starts inside the first group of pictures, backward play at the end.
TEST_F(PlayDataTest, TheReaderIsExhaustedOnlyAtTheEdgeOfItsDirection)
{
    auto data = Make({.files = 2, .framesPerFile = 20, .gop = 5});
    struct Case {
        const char* where;
        std::function<void()> position;
        int forward, backward;  // the answers
    };
    const Case cases[] = {
        {"inside the first group of pictures",
         [&] {
             int32_t n = 0;
             m_group->SeekToFrameIndex(&n);
             m_group->ReadNextFrame();
             m_group->ReadNextFrame();
         },
         0, 1},
        {"in the second file's second group",
         [&] {
             int32_t n = 5;
             m_group->SeekToFrameIndex(&n);
             m_group->ReadNextFrame();
         },
         0, 0},
        {"at the end of the last file",
         [&] {
             while (m_group->ReadNextFrame()) {
             }
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        for (const int32_t forward : {1, 0}) {
            c.position();
            data->SetDirection(forward);
            EXPECT_EQ(data->IsReaderExhausted(), forward ? c.forward : c.backward)
                << "forward " << forward;
        }
    }
    CKavPlayData groupless(nullptr, &m_viewer, 1, true);
    EXPECT_EQ(groupless.IsReaderExhausted(), 1);
}

// A decoder two pictures behind, fed as fast as frames are read, at every
// pace of reading: each frame is fed once, and every picture (the last ones
// from the drain at the end) reaches its own frame, in order.
TEST_F(PlayDataTest, HeldPicturesComeOutOnlyAtTheEndOfTheDataEachToItsOwnFrame)
{
    struct Case {
        const char* name;
        int32_t forward;
        int32_t readsPerTurn;
    };
    for (const Case& c : {Case{"forward, one frame a turn", 1, 1},
                          Case{"forward, all at once", 1, 100},
                          Case{"backward, key frames", 0, 1}}) {
        SCOPED_TRACE(c.name);
        ResetFakeEngine();
        {
            std::lock_guard<std::mutex> lock(FakeEngineLock());
            FakeEngine().delay = 2;
        }
        auto data = Make({.framesPerFile = 12, .gop = 3});
        if (!c.forward) {
            while (m_group->ReadNextFrame()) {
            }
        }
        data->SetDirection(c.forward);
        size_t read = 0;
        std::vector<uint8_t> shown;
        auto turn = [&] {
            bool any = false;
            while (data->DecodeStep())
                any = true;
            while (auto f = data->PopDecoded()) {
                int32_t stride = 0;
                ByteBuffer y = f->DetachPlane(0, &stride);
                EXPECT_EQ(y[0], f->GetPayload()[0]) << "a picture on another frame";
                shown.push_back(f->GetPayload()[0]);
                any = true;
            }
            return any;
        };
        for (int round = 0; round < 100; ++round) {
            const int32_t before = data->GetRawCount();
            data->Buffer(c.readsPerTurn);
            read += size_t(data->GetRawCount() - before);
            const bool readSome = data->GetRawCount() > before;
            if (!turn() && !readSome)
                break;
        }
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        std::vector<uint8_t> fed;
        for (const FakeDecodeCall& call : FakeEngine().decodes)
            fed.push_back(call.firstByte);
        EXPECT_EQ(fed.size(), read) << "a frame fed twice";
        EXPECT_EQ(shown, fed);
        EXPECT_EQ(data->GetHeldCount(), 0);
        EXPECT_GE(read, c.forward ? 12u : 2u);
    }
}

// An MPEG-4 frame: its number, its place in showing order, then a VOP of
// the coding type (0 I, 1 P, 2 B).
std::unique_ptr<CMediaFrame> Mpeg4Frame(uint8_t number, uint8_t place, int type, uint32_t ms)
{
    const std::vector<uint8_t> payload = {number, place, 0, 0, 1, 0xB6, uint8_t(type << 6), 0x11};
    return MakePayloadFrame(payload, type == 0 ? FRAME_KIND_KEY : 0, 10, ms, 64, 48, codec::MPEG4);
}

// Stored K0 P0 P1 K B B' P2, shown K0 P0 P1 B B' K P2, the B-frames after K
// left out by skipping, on a decoder that gives its pictures in showing
// order and holds one, two or three back. Each picture shown must carry the
// stamp continuous play gives its place (ms 100 to 700), whichever order
// the frames were stamped in.
TEST_F(PlayDataTest, LeftOutBFramesLeaveTheirPlacesEmptyWhateverTheDecoderHoldsBack)
{
    struct Stored {
        uint8_t place;
        int type;
        bool leftOut;
    };
    const Stored stored[] = {{0, 0, false}, {1, 1, false}, {2, 1, false}, {5, 0, false},
                             {3, 2, true},  {4, 2, false}, {6, 1, false}};
    for (const bool storedOrder : {true, false}) {
        for (const int held : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << (storedOrder ? "stamped in stored order"
                                                            : "stamped as shown")
                                            << ", " << held << " held back");
            ResetFakeEngine();
            {
                std::lock_guard<std::mutex> lock(FakeEngineLock());
                FakeEngine().delay = held;
                FakeEngine().showingOrder = true;
            }
            // The group only keeps the reader short of its end until the drain.
            auto data = Make({.framesPerFile = 10});
            data->SetDirection(1);
            std::vector<std::pair<uint8_t, uint32_t>> shown;  // place, ms
            auto take = [&] {
                while (auto f = data->PopDecoded())
                    shown.push_back({f->GetPayload()[1], f->GetInfo().milliseconds});
            };
            for (size_t i = 0; i < std::size(stored); ++i) {
                const uint32_t ms = (storedOrder ? uint32_t(i) : stored[i].place) * 100 + 100;
                data->QueueFrame(Mpeg4Frame(uint8_t(i), stored[i].place, stored[i].type, ms), 0);
                data->SetSkip(stored[i].leftOut);
                data->RunTurn();
                data->SetSkip(0);
                take();
            }
            while (m_group->ReadNextFrame()) {
            }
            while (data->DecodeStep())
                take();
            take();
            ASSERT_EQ(shown.size(), 6u);
            for (size_t k = 0; k < shown.size(); ++k) {
                EXPECT_EQ(shown[k].second, uint32_t(shown[k].first) * 100 + 100)
                    << "picture " << k << " shown, place " << int(shown[k].first);
            }
        }
    }
}

TEST_F(PlayDataTest, DrainingAtTheEndLetsGoOfFramesThatNeverGiveAPicture)
{
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().forcedResult = 8209;  // the decoder never gives a picture
    }
    auto data = Make({.framesPerFile = 6});
    data->SetDirection(1);
    data->Buffer(30);
    ASSERT_EQ(data->IsReaderExhausted(), 1);
    data->DecodeStep();  // the drain finds nothing: the held frames go
    EXPECT_EQ(data->GetRawCount(), 0);
    EXPECT_EQ(data->GetHeldCount(), 0);
    EXPECT_EQ(data->GetDecodedCount(), 0);
    EXPECT_FALSE(data->DecodeStep());
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    EXPECT_EQ(FakeEngine().decodes.size(), 6u) << "each frame fed once";
}

// Short of the end no drain lets the held frames go: a decoder that keeps
// answering "no picture yet" must not make them pile up.
TEST_F(PlayDataTest, FramesHeldForADecoderThatNeverGivesAPictureAreBounded)
{
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().forcedResult = 8209;
    }
    auto data = Make({.framesPerFile = 10});
    data->SetDirection(1);
    for (int i = 0; i < 300; ++i) {
        data->QueueFrame(MakeFrame(uint8_t(i), i % 10 == 0, 100 + uint32_t(i) / 10, 0), 0);
        data->DecodeStep();
    }
    ASSERT_EQ(data->IsReaderExhausted(), 0);
    EXPECT_LE(size_t(data->GetHeldCount()), CPresentationStamps::kMaxHeldPictures);
}

TEST_F(PlayDataTest, DecodedQueueHoldsAtMostThree)
{
    auto data = Make({.framesPerFile = 40});
    data->Buffer(20);
    for (int i = 0; i < 10; ++i)
        data->DecodeStep();
    EXPECT_EQ(data->GetDecodedCount(), 3);
    data->DropDecoded();
    data->DecodeStep();
    EXPECT_EQ(data->GetDecodedCount(), 3);
}

TEST_F(PlayDataTest, SomeH264SizesAreDecodedTallerAndMaskRecordsAreNotDecoded)
{
    struct Case {
        int32_t width, height;
        CodecFlag flag;
        int32_t asked;
    };
    const Case cases[] = {{800, 448, codec::H264, 450},
                          {320, 176, codec::H264, 180},
                          {800, 448, codec::MPEG4, 448},
                          {640, 448, codec::H264, 448}};
    CKavPlayData data(nullptr, &m_viewer, 1, true);
    for (const Case& c : cases) {
        data.QueueFrame(MakeFrame(1, 1, 100, 0, c.width, c.height, c.flag), 0);
        data.DecodeStep();
        data.DropDecoded();
    }
    data.QueueFrame(MakeFrame(2, FRAME_KIND_MASK_RECORD, 100, 0), 0);
    data.DecodeStep();
    EXPECT_EQ(data.GetRawCount(), 0);
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    ASSERT_EQ(FakeEngine().decodes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(FakeEngine().decodes[i].height, cases[i].asked) << i;
        EXPECT_EQ(FakeEngine().decodes[i].width, cases[i].width);
    }
}

TEST_F(PlayDataTest, SkippingDropsNonKeyFramesButKeepsKeyAndForcedOnes)
{
    struct Case {
        int speed, slow, layout, skipFlag;
        bool skips;
    };
    const Case cases[] = {
        {1, 0, 0, 0, false}, {4, 0, 0, 0, true}, {4, 1, 0, 0, false}, {2, 0, 0, 0, false},
        {2, 0, 4, 0, true},  {2, 1, 4, 0, true}, {1, 0, 0, 1, true},  {-8, 0, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " slow " << c.slow << " layout " << c.layout
                                        << " flag " << c.skipFlag);
        ResetFakeEngine();
        m_viewer.speed = c.speed;
        m_viewer.slow = c.slow;
        m_viewer.layout = c.layout;
        CKavPlayData data(nullptr, &m_viewer, 1, true);
        data.SetSkip(c.skipFlag);
        data.QueueFrame(MakeFrame(1, 0, 100, 0), 0);
        data.QueueFrame(MakeFrame(2, 0, 100, 200), 1);
        data.QueueFrame(MakeFrame(3, 0, 100, 400), 0);
        data.QueueFrame(MakeFrame(4, 1, 100, 600), 0);
        for (int i = 0; i < 8; ++i) {
            data.RunTurn();
            data.DropDecoded();
        }
        std::vector<uint8_t> decoded;
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        for (const FakeDecodeCall& call : FakeEngine().decodes)
            decoded.push_back(call.firstByte);
        EXPECT_EQ(decoded, c.skips ? std::vector<uint8_t>({2, 4})
                                   : std::vector<uint8_t>({1, 2, 3, 4}));
    }
}

TEST_F(PlayDataTest, EmptyingTheQueuesGivesAFreshDecoder)
{
    CKavPlayData data(nullptr, &m_viewer, 1, true);
    data.QueueFrame(MakeFrame(1, 1, 100, 0), 0);
    data.QueueFrame(MakeFrame(2, 0, 100, 200), 0);
    data.DecodeStep();
    data.QueueFrame(MakeFrame(3, 0, 100, 400), 0);
    data.ClearQueues();
    EXPECT_EQ(data.GetRawCount() + data.GetDecodedCount() + data.GetHeldCount(), 0);
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    EXPECT_EQ(FakeEngine().created, 2);
    EXPECT_EQ(FakeEngine().destroyed, 1);
}

TEST_F(PlayDataTest, AudioFramesTakeTheLastVideoSecondWhenTheyHaveNone)
{
    CKavPlayData data(nullptr, &m_viewer, 1, true);
    data.QueueFrame(MakeFrame(1, 1, 500, 0), 0);
    auto audio = MakeFrame(2, 0, 0, 0);
    audio->GetInfo().streamType = STREAM_TYPE_AUDIO;
    data.QueueFrame(std::move(audio), 0);
    ASSERT_NE(data.PeekAudio(), nullptr);
    EXPECT_EQ(data.PeekAudio()->GetInfo().time, 500u);
    EXPECT_EQ(data.GetRawCount(), 1);
}

// A masked frame's picture, delayed by the decoder, still gets its masks; the
// decoder is asked to decode in software while masks are present.
TEST_F(PlayDataTest, MasksFollowTheirFrameThroughTheDecoderDelay)
{
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().delay = 1;
    }
    CKavPlayData data(nullptr, &m_viewer, 1, true);
    auto masked = MakeFrame(10, 1, 100, 0);
    masked->GetInfo().maskBoxCount = 1;
    masked->GetInfo().maskBoxes[0] = {0, 0, 0, 16, 16};
    data.QueueFrame(std::move(masked), 0);
    data.QueueFrame(MakeFrame(20, 0, 102, 500), 0);
    data.QueueFrame(MakeFrame(30, 0, 104, 900), 0);
    std::vector<std::pair<uint8_t, uint8_t>> seen;  // frame, luma at (0,0)
    for (int i = 0; i < 6; ++i) {
        data.DecodeStep();
        while (auto f = data.PopDecoded()) {
            int32_t stride = 0;
            ByteBuffer y = f->DetachPlane(0, &stride);
            seen.push_back({f->GetPayload()[0], y[0]});
        }
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(uint8_t(10), uint8_t(59)));
    EXPECT_EQ(seen[1], std::make_pair(uint8_t(20), uint8_t(20)));
    std::lock_guard<std::mutex> lock(FakeEngineLock());
    EXPECT_EQ(FakeEngine().decodes[0].forceSoftware, 1);
    EXPECT_EQ(FakeEngine().decodes[0].maskBoxCount, 1);
    EXPECT_EQ(FakeEngine().decodes[1].forceSoftware, 0);
}

// Every picture carries its own frame's masks and no other's, whether the
// decoder stamps its pictures or not (the hardware path gives no stamps) and
// however many frames it holds back (deep frame-threaded decoders hold ten
// or more). Frame n (1-based in its first byte) is masked over columns
// 2n..2n+1 of the top rows, except every fifth, which has no mask.
TEST_F(PlayDataTest, EachPictureCarriesTheMasksOfItsOwnFrameOnEveryDecoder)
{
    struct Case {
        bool stamps;
        int delay;
    };
    constexpr int kFrames = 30, kWidth = 64, kHeight = 16;
    for (const Case c : {Case{true, 0}, Case{true, 1}, Case{true, 12}, Case{false, 0},
                         Case{false, 1}, Case{false, 3}, Case{false, 12}}) {
        SCOPED_TRACE(testing::Message() << (c.stamps ? "stamped" : "no stamps") << ", delay "
                                        << c.delay);
        ResetFakeEngine();
        {
            std::lock_guard<std::mutex> lock(FakeEngineLock());
            FakeEngine().delay = c.delay;
            FakeEngine().stampless = !c.stamps;
        }
        CKavPlayData data(nullptr, &m_viewer, 1, true);
        data.SetHardwareDecode(1);
        const auto masked = [](int n) { return n % 5 != 0; };
        for (int n = 1; n <= kFrames; ++n) {
            auto f = MakeFrame(uint8_t(n), n == 1 ? 1 : 0, 100 + uint32_t(n / 20),
                               uint32_t(n % 20) * 50, kWidth, kHeight);
            if (masked(n)) {
                f->GetInfo().maskBoxCount = 1;
                f->GetInfo().maskBoxes[0] = {0, 2 * n, 0, 2 * n + 2, 2};
            }
            data.QueueFrame(std::move(f), 0);
        }
        // Without a group the reader counts as at its end: the held pictures
        // are drained once the raw frames are fed.
        int shown = 0;
        for (int turn = 0; turn < 4 * kFrames && shown < kFrames; ++turn) {
            data.DecodeStep();
            while (auto f = data.PopDecoded()) {
                ++shown;
                const int n = f->GetPayload()[0];
                int32_t stride = 0;
                ByteBuffer y = f->DetachPlane(0, &stride);
                ASSERT_EQ(stride, kWidth);
                std::string row;  // '#' masked, '.' picture
                std::string expected;
                for (int x = 0; x < kWidth; ++x) {
                    row += y[size_t(x)] == 59 ? '#' : y[size_t(x)] == n ? '.' : '?';
                    expected += masked(n) && x / 2 == n ? '#' : '.';
                }
                EXPECT_EQ(row, expected) << "frame " << n;
            }
        }
        EXPECT_EQ(shown, kFrames);
    }
}

// A header that claims a larger picture than the decoder made: the masks are
// painted only inside the real picture.
TEST_F(PlayDataTest, MasksAreClippedToTheDecodedPicture)
{
    {
        std::lock_guard<std::mutex> lock(FakeEngineLock());
        FakeEngine().outWidth = 32;
        FakeEngine().outHeight = 16;
    }
    CKavPlayData data(nullptr, &m_viewer, 1, true);
    auto f = MakeFrame(10, 1, 100, 0, 1920, 1080);
    f->GetInfo().maskBoxCount = 2;
    f->GetInfo().maskBoxes[0] = {0, 0, 0, 1920, 1080};
    f->GetInfo().maskBoxes[1] = {1, -5, -5, 4000, 4000};
    data.QueueFrame(std::move(f), 0);
    data.DecodeStep();
    auto out = data.PopDecoded();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetInfo().width, 32);
    int32_t stride = 0;
    ByteBuffer y = out->DetachPlane(0, &stride);
    ASSERT_EQ(stride, 32);
    for (int i = 0; i < 32 * 16; ++i)
        ASSERT_EQ(y[size_t(i)], 59) << i;
}

}  // namespace

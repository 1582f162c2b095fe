// A B-frame channel decoded one turn at a time through the real engine and
// drawn into a recording tile window: the decoder holds pictures back and
// gives them in presentation order, whatever the pace of reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "TappedEngine.h"
#include "platform/core/ManualClock.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayData.h"
#include "playback/CMediaStream.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kFrames = 30;

struct Handed {
    uint32_t second, ms;
};

// The engine's FFmpeg with its packet sends counted: frames taken (an answer
// EAGAIN takes nothing) and end-of-stream packets.
struct CountingSend {
    static inline decltype(&::avcodec_send_packet) real = nullptr;
    static inline int frames = 0, endsOfStream = 0;

    static int Send(AVCodecContext* context, const AVPacket* packet)
    {
        const int result = real(context, packet);
        if (result != AVERROR(EAGAIN))
            ++(packet && packet->size > 0 ? frames : endsOfStream);
        return result;
    }
};

class ReorderedDecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetClockSource(&m_clock);
        m_engine = std::make_unique<CTappedEngine>();
        CountingSend::real = m_engine->binding.avcodec_send_packet;
        CountingSend::frames = CountingSend::endsOfStream = 0;
        m_engine->binding.avcodec_send_packet = CountingSend::Send;
        m_engine->Install();
        CChannelRenderer::SetTileDisplay(&m_display);
        m_group = MakeGroup(m_folder, {.framesPerFile = kFrames, .gop = 10, .startSecond = kStart,
                                       .width = 160, .height = 120, .encode = true,
                                       .bFrames = 3});
        ASSERT_NE(m_group, nullptr);
        m_stream = std::make_unique<CKavPlayData>(m_group.get(), &m_viewer, 1, true);
        m_stream->GetMediaStream().SetTile(0);
    }
    void TearDown() override
    {
        m_stream.reset();
        m_engine.reset();
        CChannelRenderer::SetTileDisplay(nullptr);
        platform::SetClockSource(nullptr);
    }

    // Decodes until the decoder has nothing to give, handing every picture
    // to the tile at once (standing in for the scheduler).
    void DecodeAndDraw()
    {
        for (;;) {
            const bool took = m_stream->DecodeStep();
            bool handed = false;
            while (std::unique_ptr<CMediaFrame> f = m_stream->PopDecoded()) {
                m_handed.push_back({f->GetInfo().time, f->GetInfo().milliseconds});
                m_stream->GetMediaStream().PushFrame(std::move(f), 0);
                m_stream->GetMediaStream().GetRenderer()->RunTurn();
                handed = true;
            }
            if (!took && !handed)
                return;
        }
    }

    void ExpectEveryPictureWithItsOwnStamps()
    {
        auto near = [](uint8_t got, int64_t n) {
            return std::abs(int(got) - int(FrameLuma(n))) <= 3;
        };
        ASSERT_EQ(m_handed.size(), size_t(kFrames));
        for (size_t i = 0; i < m_handed.size(); ++i) {
            EXPECT_EQ(m_handed[i].second, kStart + i / 5) << i;
            EXPECT_EQ(m_handed[i].ms, (i % 5) * 200) << i;
        }
        ASSERT_EQ(m_display.rendered.size(), size_t(kFrames));
        for (size_t i = 0; i < m_display.rendered.size(); ++i) {
            EXPECT_EQ(m_display.rendered[i].frameTime2, int32_t(kStart + i / 5)) << i;
            EXPECT_TRUE(near(m_display.rendered[i].firstByte, int64_t(i)))
                << i << ": luma " << int(m_display.rendered[i].firstByte);
        }
        EXPECT_EQ(m_stream->GetHeldCount(), 0);
        EXPECT_EQ(CountingSend::frames, kFrames) << "a frame fed twice";
        EXPECT_EQ(CountingSend::endsOfStream, 1);
    }

    platform::CManualClock m_clock;
    std::unique_ptr<CTappedEngine> m_engine;
    CFakeViewer m_viewer;
    CFakeTileDisplay m_display;
    CTempFolder m_folder;
    std::unique_ptr<CFileGroup> m_group;
    std::unique_ptr<CKavPlayData> m_stream;
    std::vector<Handed> m_handed;
};

// The decode thread empties the raw queue while the reader is still inside
// the first group of pictures (a slow read, as on a loaded machine, at the
// start of a set or after Stop): forward reading has not ended there, so the
// decoder must wait for more frames rather than be drained.
TEST_F(ReorderedDecodeTest, ARawQueueEmptiedInTheFirstGroupOfPicturesLosesNoPicture)
{
    m_stream->SetDirection(1);
    while (m_stream->Buffer(1) > 0) {
        EXPECT_EQ(m_stream->GetRawCount(), 1);
        DecodeAndDraw();
        EXPECT_EQ(m_stream->GetRawCount(), 0);
    }
    ASSERT_EQ(m_stream->IsReaderExhausted(), 1);
    DecodeAndDraw();
    ExpectEveryPictureWithItsOwnStamps();
}

// Everything read at once: the last pictures come out only once the reader
// is at the end, each with its own frame's stamps, from a real end of stream
// (not from frames fed again).
TEST_F(ReorderedDecodeTest, TheEndOfTheDataGivesTheLastPicturesWithTheirOwnStamps)
{
    m_stream->SetDirection(1);
    ASSERT_EQ(m_stream->Buffer(kFrames + 1), kFrames);
    ASSERT_EQ(m_stream->IsReaderExhausted(), 1);
    DecodeAndDraw();
    ExpectEveryPictureWithItsOwnStamps();
}

}  // namespace

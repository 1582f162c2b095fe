// A decoder that finishes two pictures for one packet keeps the second and
// answers EAGAIN to the next send until it is taken. The engine must take it
// and send the packet again rather than drop the frame as 8197.
#include <deque>

#include "EngineTestSupport.h"
#include "media/engine/FfmpegBinding.h"

namespace {

// Wraps the real decoder: every picture it finishes is held here, the first
// one twice; a send while a picture is held answers EAGAIN, as FFmpeg does.
struct HoldingDecoder {
    static inline std::deque<AVFrame*> held;
    static inline int eagainAnswers = 0;
    static inline bool duplicated = false;

    static int Send(AVCodecContext* ctx, const AVPacket* pkt)
    {
        if (!held.empty()) {
            ++eagainAnswers;
            return AVERROR(EAGAIN);
        }
        const int sent = avcodec_send_packet(ctx, pkt);
        AVFrame* frame = av_frame_alloc();
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (!duplicated) {
                held.push_back(av_frame_clone(frame));
                duplicated = true;
            }
            held.push_back(frame);
            frame = av_frame_alloc();
        }
        av_frame_free(&frame);
        return sent;
    }

    static int Receive(AVCodecContext*, AVFrame* frame)
    {
        av_frame_unref(frame);
        if (held.empty())
            return AVERROR(EAGAIN);
        av_frame_move_ref(frame, held.front());
        av_frame_free(&held.front());
        held.pop_front();
        return 0;
    }
};

TEST_F(EngineTest, APictureWaitingAtSendIsTakenAndThePacketSentAgain)
{
    FfmpegBinding table = VidruneFfmpeg();
    table.avcodec_send_packet = HoldingDecoder::Send;
    table.avcodec_receive_frame = HoldingDecoder::Receive;
    SetFfmpegBinding(&table);

    const std::vector<EncodedPacket> packets = EncodeStream({"libx264", AV_PIX_FMT_YUV420P, 64, 48, 8});
    std::vector<PlanarPicture> reference = ReferenceDecode(AV_CODEC_ID_H264, packets);
    reference.insert(reference.begin(), reference.front());  // the held duplicate
    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    std::vector<PlanarPicture> pictures;
    for (const EncodedPacket& p : packets) {
        const DecodeOutcome out = DecodeThroughFacade(decoder, p.data.data(), int(p.data.size()),
                                                      {.codecFlag = 64, .width = 64, .height = 48});
        ASSERT_EQ(out.result, 0);
        pictures.push_back(out.picture);
    }
    Vidrune_destroy_decoder(decoder);
    SetFfmpegBinding(nullptr);

    EXPECT_GT(HoldingDecoder::eagainAnswers, 0);
    ASSERT_EQ(HoldingDecoder::held.size(), 1u);  // the last picture, still waiting
    av_frame_free(&HoldingDecoder::held.front());
    HoldingDecoder::held.clear();
    reference.pop_back();
    EXPECT_EQ(pictures, reference);
}

}  // namespace

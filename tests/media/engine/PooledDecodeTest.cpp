// The picture pool as the decoders' get_buffer2: pictures through it must
// equal FFmpeg's default allocation, and it must step aside when it cannot serve.
#include <memory>

#include "CountingMapper.h"
#include "EngineTestSupport.h"
#include "media/engine/CPictureBufferPool.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/PooledPictureBuffers.h"

namespace {

// One row of the table at the end of the suite: the stream to encode, the decoder to run on it and
// the thread count given to both decodes.
struct PooledCase {
    const char* name;
    StreamSpec spec;
    AVCodecID codecId;
    int threads;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const PooledCase& c, std::ostream* os) { *os << c.name; }

class PooledDecode : public EngineTest, public ::testing::WithParamInterface<PooledCase> {
protected:
    void SetUp() override
    {
        // The counters and the fail switch are static, and the test below leaves fail set, so each
        // case has to start from a reset.
        EngineTest::SetUp();
        CountingSystem::Reset();
    }
};

// The lambda holds a bare pointer, so the pool must outlive the decode that runs this setup.
ContextSetup WithPool(CPictureBufferPool* pool)
{
    return [pool](AVCodecContext* context) { UsePooledPictureBuffers(context, pool); };
}

TEST_P(PooledDecode, PicturesEqualTheDefaultAllocationsAndAllComeBack)
{
    const PooledCase& c = GetParam();
    const std::vector<EncodedPacket> packets = EncodeStream(c.spec);
    ASSERT_FALSE(packets.empty());
    // Same packets and same thread count as the pooled run, so the two differ in the allocator
    // alone.
    const std::vector<PlanarPicture> reference = ReferenceDecode(c.codecId, packets, c.threads);
    std::unique_ptr<CPictureBufferPool> pool(CountedPool());
    const std::vector<PlanarPicture> pooled =
        ReferenceDecode(c.codecId, packets, c.threads, WithPool(pool.get()));
    // Without this check a pool that quietly stepped aside would pass, since the default
    // allocation gives equal pictures too.
    EXPECT_GE(CountingSystem::maps, 1) << "the pool was never used";
    // The pictures in pooled are still alive here, so a count of 0 also shows that they are copies
    // and hold no pool buffer.
    EXPECT_EQ(pool->GetStats().buffersOut, 0u);
    ASSERT_EQ(pooled.size(), reference.size());
    for (size_t i = 0; i < pooled.size(); ++i)
        EXPECT_TRUE(pooled[i] == reference[i]) << "picture " << i;

    // With nothing to map, the same pictures come from FFmpeg's default.
    CountingSystem::fail = true;
    // A fresh pool, because the first one may still have mapped memory to serve from and would
    // then not need the failing system.
    std::unique_ptr<CPictureBufferPool> failing(CountedPool());
    const std::vector<PlanarPicture> fallen =
        ReferenceDecode(c.codecId, packets, c.threads, WithPool(failing.get()));
    EXPECT_EQ(failing->GetStats().slabs, 0u);
    EXPECT_TRUE(fallen == reference);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, PooledDecode,
    ::testing::Values(
        PooledCase{"h264", {"libx264", AV_PIX_FMT_YUV420P, 128, 96, 12, 2}, AV_CODEC_ID_H264, 1},
        // Frame threads ask for buffers from several threads at once.
        PooledCase{"h264_threads", {"libx264", AV_PIX_FMT_YUV420P, 176, 144, 16, 2},
                   AV_CODEC_ID_H264, 4},
        PooledCase{"h265_odd", {"libx265", AV_PIX_FMT_YUV420P, 66, 50, 8}, AV_CODEC_ID_HEVC, 0},
        PooledCase{"mpeg4", {"mpeg4", AV_PIX_FMT_YUV420P, 128, 96, 8}, AV_CODEC_ID_MPEG4, 1},
        PooledCase{"mjpeg422_odd", {"mjpeg", AV_PIX_FMT_YUVJ422P, 65, 49, 4}, AV_CODEC_ID_MJPEG, 1},
        PooledCase{"vp8_odd", {"libvpx", AV_PIX_FMT_YUV420P, 65, 49, 8}, AV_CODEC_ID_VP8, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture the caller still holds keeps its buffer after the decoder is gone.
TEST_F(EngineTest, APooledPictureOutlivesItsDecoder)
{
    CountingSystem::Reset();
    const std::vector<EncodedPacket> packets =
        EncodeStream({"mjpeg", AV_PIX_FMT_YUVJ420P, 65, 49, 1});
    ASSERT_EQ(packets.size(), 1u);
    std::unique_ptr<CPictureBufferPool> pool(CountedPool());
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Installed before avcodec_open2, so the decoder has the callback from its first request for a
    // buffer.
    UsePooledPictureBuffers(context, pool.get());
    ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    // The packet only borrows these bytes: it has no AVBufferRef, so av_packet_free leaves them to
    // the vector, which must stay alive until they are sent.
    packet->data = const_cast<uint8_t*>(packets[0].data.data());
    packet->size = int(packets[0].data.size());
    AVFrame* frame = av_frame_alloc();
    ASSERT_EQ(avcodec_send_packet(context, packet), 0);
    ASSERT_EQ(avcodec_receive_frame(context, frame), 0);
    // Packed while the decoder still exists, to compare with the same planes read after it is
    // freed.
    const PlanarPicture before = PackPlanes(frame->width, frame->height, frame->data[0],
                                            frame->linesize[0], frame->data[1], frame->linesize[1],
                                            frame->data[2], frame->linesize[2]);
    // Rows as FFmpeg's own buffers have them, however odd the width.
    int width = frame->width, height = frame->height;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    // Rounds width and height up in place and fills one stride alignment per plane, so the checks
    // below compare with the padded width, not with 65.
    avcodec_align_dimensions2(context, &width, &height, strideAlign);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->data[i]) % CPictureBufferPool::kBufferAlign,
                  0u);
        ASSERT_GT(strideAlign[i], 0);
        EXPECT_EQ(frame->linesize[i] % strideAlign[i], 0) << "plane " << i;
        // The picture is 4:2:0, so planes 1 and 2 need only half the padded width.
        EXPECT_GE(frame->linesize[i], (i ? width / 2 : width)) << "plane " << i;
    }
    avcodec_free_context(&context);
    av_packet_free(&packet);
    // The frame's own reference keeps the buffer out. The count is 1, not 3, because the three
    // planes lie in one buffer.
    EXPECT_EQ(pool->GetStats().buffersOut, 1u);
    const PlanarPicture after = PackPlanes(frame->width, frame->height, frame->data[0],
                                           frame->linesize[0], frame->data[1], frame->linesize[1],
                                           frame->data[2], frame->linesize[2]);
    EXPECT_TRUE(before == after);
    av_frame_free(&frame);
    EXPECT_EQ(pool->GetStats().buffersOut, 0u);
}

// Libraries without the names leave the context on FFmpeg's default.
TEST_F(EngineTest, APoolIsNotInstalledWithoutItsNames)
{
    FfmpegBinding table = VidruneFfmpeg();
    table.av_buffer_create = nullptr;
    // The binding points at the local table, so it has to be put back with nullptr before this
    // test returns.
    SetFfmpegBinding(&table);
    CPictureBufferPool pool;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    UsePooledPictureBuffers(context, &pool);
    EXPECT_EQ(context->get_buffer2, avcodec_default_get_buffer2);
    SetFfmpegBinding(nullptr);
    UsePooledPictureBuffers(context, &pool);
    EXPECT_EQ(context->get_buffer2, PooledGetBuffer2);
    avcodec_free_context(&context);
}

}  // namespace

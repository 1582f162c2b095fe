// A channel that asks for hardware decoding, turned by hand through the real
// engine with a Gpuvid stand-in that holds two pictures back and stamps none:
// the frames without masks come from the hardware path, the masked ones show
// their masks, whichever path the engine takes for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "../media/engine/FakeGpuvid.h"
#include "PipelineFakes.h"
#include "PlaybackSets.h"
#include "media/engine/Vidrune.h"
#include "playback/CKavPlayData.h"
#include "support/CTestVideoEncoder.h"

namespace {

constexpr uint32_t kStart = 1'700'000'000;
constexpr int kWidth = 64, kHeight = 48, kGop = 12, kFrames = 2 * kGop;
constexpr uint8_t kLuma = 200;          // the encoded pictures' flat grey
constexpr uint8_t kBoxLuma = 59;        // a solid mask box's luma
const MaskBox kBox{0, 16, 8, 48, 24};   // solid, over columns 16-47 and rows 8-23

std::unique_ptr<CMediaFrame> EncodedFrame(const EncodedPicture& picture, int n, bool masked)
{
    auto frame = MakePayloadFrame(picture.data, picture.key ? FRAME_KIND_KEY : 0,
                                  kStart + uint32_t(n / 10), uint32_t(n % 10) * 100, kWidth,
                                  kHeight);
    if (masked) {
        frame->GetInfo().maskBoxCount = 1;
        frame->GetInfo().maskBoxes[0] = kBox;
    }
    return frame;
}

bool InBox(int x, int y) { return x >= kBox.x1 && x < kBox.x2 && y >= kBox.y1 && y < kBox.y2; }

TEST(HardwareMaskTest, MaskedFramesOnAHardwareChannelShowTheirMasks)
{
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    Vidrune_init_decoder();
    {
        CFakeGpuvid gpu;
        gpu.State().picturesAfter = 3;
        CTestVideoEncoder encoder;
        ASSERT_TRUE(encoder.Open(kWidth, kHeight, 10, kGop));
        encoder.SetFlatColour(kLuma, 128, 128);
        CFakeViewer viewer;
        // Without a group the reader counts as at its end: what the decoder
        // holds is drained once the raw frames are fed.
        CKavPlayData data(nullptr, &viewer, 1, true);
        data.SetHardwareDecode(1);
        // The first group of pictures without masks, the second with them.
        for (int n = 0; n < kFrames; ++n) {
            EncodedPicture picture;
            ASSERT_TRUE(encoder.Encode(&picture));
            data.QueueFrame(EncodedFrame(picture, n, n >= kGop), 0);
        }
        int hardwarePictures = 0, maskedPictures = 0;
        for (int turn = 0; turn < 4 * kFrames; ++turn) {
            data.DecodeStep();
            while (std::unique_ptr<CMediaFrame> f = data.PopDecoded()) {
                const FrameInfo& info = f->GetInfo();
                const int n = int(info.time - kStart) * 10 + int(info.milliseconds / 100);
                int32_t stride = 0;
                ByteBuffer y = f->DetachPlane(0, &stride);
                ASSERT_EQ(info.width, kWidth) << "frame " << n;
                ASSERT_EQ(info.height, kHeight) << "frame " << n;
                if (n < kGop) {
                    for (int x = 0; x < kWidth; ++x)
                        ASSERT_EQ(y[size_t(x)], CFakeGpuvid::Luma(x, 0)) << "frame " << n;
                    ++hardwarePictures;
                    continue;
                }
                ++maskedPictures;
                for (int row = 0; row < kHeight; ++row)
                    for (int x = 0; x < kWidth; ++x) {
                        const uint8_t luma = y[size_t(row) * size_t(stride) + size_t(x)];
                        if (InBox(x, row))
                            ASSERT_EQ(luma, kBoxLuma) << "frame " << n << " at " << x << "," << row;
                        else
                            ASSERT_LE(std::abs(int(luma) - kLuma), 3)
                                << "frame " << n << " at " << x << "," << row;
                    }
            }
        }
        EXPECT_GE(gpu.State().creates, 1);
        EXPECT_GT(hardwarePictures, 0);
        EXPECT_EQ(maskedPictures, kGop);
    }
    Vidrune_term_decoder();
    Vidrune_term();
}

}  // namespace

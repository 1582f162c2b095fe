// CMediaFrame ownership of planes, payload and mask data.
#include <gtest/gtest.h>

#include "backup/CMediaFrame.h"

TEST(CMediaFrame, PlanesMoveOwnership)
{
    FrameInfo info{};
    // A payload of length 0 still counts as present: HasPayload looks at the buffer, not at its
    // length.
    CMediaFrame frame(info, 2, AllocatePayload(0), 0);
    EXPECT_EQ(frame.HasPayload(), 1);
    EXPECT_EQ(frame.GetPayloadLength(), 0);

    ByteBuffer first(new uint8_t[16]);
    uint8_t* firstRaw = first.get();
    frame.AttachPlane(1, std::move(first), 16);
    frame.AttachPlane(1, ByteBuffer(new uint8_t[32]), 32);  // frees the first (ASan would tell)
    int32_t stride = 0;
    ByteBuffer taken = frame.DetachPlane(1, &stride);
    ASSERT_TRUE(taken);
    // The second buffer is allocated while the frame still holds the first, so their addresses
    // must differ.
    EXPECT_NE(taken.get(), firstRaw);
    EXPECT_EQ(stride, 32);
    EXPECT_FALSE(frame.DetachPlane(1, &stride));
    EXPECT_EQ(stride, 0);
    // A slot with nothing attached gives null, like one already detached.
    EXPECT_FALSE(frame.DetachPlane(3, &stride));
    frame.AttachPlane(5, ByteBuffer(new uint8_t[4]), 4);  // ignored and freed

    frame.AttachMaskData(ByteBuffer(new uint8_t[24]), 24, info.digest);
    EXPECT_EQ(frame.GetMaskDataLength(), 24);
    EXPECT_EQ(frame.GetGroupOrdinal(), 2);
}

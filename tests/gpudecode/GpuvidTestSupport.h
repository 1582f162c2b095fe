// Shared pieces of the Gpuvid tests: a fixture that resets the fake driver,
// session helpers over the exported functions, and picture checks against the
// fake decoder's pattern.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "fake/FakeNvControl.h"
#include "fake/FakePacket.h"
#include "gpudecode/DecodeSession.h"
#include "gpudecode/Gpuvid.h"
#include "gpudecode/GpuvidCodec.h"

namespace gpuvidtest {

constexpr uint32_t kH264 = MakeFourcc('H', '2', '6', '4');
constexpr uint32_t kHevc = MakeFourcc('H', 'E', 'V', 'C');

inline DecodeSession* AsSession(void* handle)
{
    return static_cast<DecodeSession*>(handle);
}

inline void* Create(uint32_t fourcc, int width, int height)
{
    return NVIDIA_DEC_Create(fourcc, width, height, MakeFourcc('R', 'G', 'B', 'A'), nullptr, 0);
}

inline int Push(void* session, bool key, uint8_t fill, int width, int height, int flag)
{
    const std::vector<unsigned char> packet = fakenv::MakePacket(key, fill, width, height);
    return NVIDIA_DEC_PushVideo(session, packet.data(), int(packet.size()), flag);
}

// The device the session's context was made on, or -1.
inline int DeviceOf(void* session)
{
    CudaContextRecord* record = AsSession(session)->Context();
    return record ? FakeNv_ContextDevice(record->context) : -1;
}

inline FakeNvCounts Counts()
{
    FakeNvCounts counts{};
    FakeNv_GetCounts(&counts);
    return counts;
}

inline void ExpectNoDriverObjects()
{
    const FakeNvCounts c = Counts();
    EXPECT_EQ(c.contexts, 0);
    EXPECT_EQ(c.streams, 0);
    EXPECT_EQ(c.hostBlocks, 0);
    EXPECT_EQ(c.deviceBlocks, 0);
    EXPECT_EQ(c.ctxLocks, 0);
    EXPECT_EQ(c.parsers, 0);
    EXPECT_EQ(c.decoders, 0);
    EXPECT_EQ(c.mappedFrames, 0);
}

// Every sample of an NV12 picture drawn by the fake decoder from `fill`.
inline void ExpectPicture(unsigned char* const planes[2], const int pitches[2], int fill, int width,
                          int height)
{
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong += planes[0][y * pitches[0] + x] != fakenv::Luma(fill, x, y);
    for (int cy = 0; cy < height / 2; ++cy)
        for (int cx = 0; cx < width / 2; ++cx) {
            wrong += planes[1][cy * pitches[1] + 2 * cx] != fakenv::ChromaU(fill, cx, cy);
            wrong += planes[1][cy * pitches[1] + 2 * cx + 1] != fakenv::ChromaV(fill, cx, cy);
        }
    EXPECT_EQ(wrong, 0) << "samples differing from picture " << fill;
}

// Fetches the picture at the given size and checks it; result of the fetch.
inline int FetchAndCheck(void* session, int fill, int width, int height)
{
    unsigned char* planes[2] = {};
    int pitches[2] = {};
    uint32_t fourcc = 0;
    const int result = NVIDIA_DEC_GetVideo(session, planes, pitches, &fourcc, width, height);
    if (result == 0) {
        EXPECT_EQ(fourcc, kFourccNV12);
        EXPECT_EQ(pitches[0], int(fakenv::MappedPitch(unsigned(width))));
        EXPECT_EQ(pitches[1], pitches[0]);
        ExpectPicture(planes, pitches, fill, width, height);
    }
    return result;
}

class FakeDriverTest : public ::testing::Test {
protected:
    void SetUp() override { FakeNv_Reset(); }
    void SetDevices(std::vector<int> majors, std::vector<int> minors)
    {
        FakeNv_SetDevices(int(majors.size()), majors.data(), minors.data());
    }
};

}  // namespace gpuvidtest

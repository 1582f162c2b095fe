// Every driver call that Gpuvid makes can fail: whichever fails, at whichever
// point of a session's life, each exported call leaves the calling thread's
// context stack as it found it, and nothing the driver made is left behind
// (except what a failing destroy or free keeps by its nature).
#include <set>
#include <string>

#include "GpuvidTestSupport.h"

extern "C" tcuCtxCreate_v2 cuCtxCreate_v2;
extern "C" tcuCtxPopCurrent_v2 cuCtxPopCurrent_v2;
extern "C" tcuCtxDestroy_v2 cuCtxDestroy_v2;

using namespace gpuvidtest;

namespace {

// cuInit runs once per process, and a failing context pop or decoder-lock
// release leaves the stack or the lock as the driver keeps them.
const char* const kCalls[] = {
    "cuDeviceGetCount",
    "cuDeviceGet",
    "cuDeviceComputeCapability",
    "cuCtxCreate_v2",
    "cuCtxDestroy_v2",
    "cuCtxPushCurrent_v2",
    "cuStreamCreate",
    "cuStreamQuery",
    "cuStreamDestroy_v2",
    "cuMemAllocHost_v2",
    "cuMemFreeHost",
    "cuMemcpyDtoHAsync_v2",
    "cuvidCreateVideoParser",
    "cuvidParseVideoData",
    "cuvidDestroyVideoParser",
    "cuvidCreateDecoder",
    "cuvidDestroyDecoder",
    "cuvidDecodePicture",
    "cuvidMapVideoFrame64",
    "cuvidUnmapVideoFrame64",
    "cuvidCtxLockCreate",
    "cuvidCtxLockDestroy",
    "cuvidCtxLock",
};

// Failing releases keep their object.
const std::set<std::string> kKeepsObjects = {
    "cuCtxDestroy_v2",         "cuStreamDestroy_v2",  "cuMemFreeHost",
    "cuvidDestroyVideoParser", "cuvidDestroyDecoder", "cuvidUnmapVideoFrame64",
    "cuvidCtxLockDestroy",
};

class DriverFailureTableTest : public FakeDriverTest {};

TEST_F(DriverFailureTableTest, EveryFailureLeavesTheContextStackAndTheDriverClean)
{
    struct Mode {
        int skip, times;
    } const modes[] = {{0, 1}, {1, 1}, {2, 1}, {4, 1}, {0, -1}};
    for (const char* call : kCalls)
        for (const Mode mode : modes) {
            SCOPED_TRACE(std::string(call) + " skip " + std::to_string(mode.skip) + " times " +
                         std::to_string(mode.times));
            FakeNv_Reset();
            // The application's own current context sits below Gpuvid's work.
            CUcontext own = nullptr;
            ASSERT_EQ(cuCtxCreate_v2(&own, 0, 0), CUDA_SUCCESS);
            FakeNv_FailCall(call, 77, mode.skip, mode.times);

            // Checked after the capture, so that failures show.
            std::vector<std::pair<const char*, int>> depths;
            int fetched = -2;
            bool pictureRight = true;
            testing::internal::CaptureStdout();
            void* session = Create(kH264, 600, 360);
            depths.emplace_back("create", FakeNv_ContextStackDepth());
            if (session) {
                Push(session, true, 10, 600, 360, 1);
                depths.emplace_back("first push", FakeNv_ContextStackDepth());
                for (uint8_t fill = 11; fill < 14; ++fill) Push(session, false, fill, 0, 0, 0);
                depths.emplace_back("pushes", FakeNv_ContextStackDepth());
                unsigned char* planes[2] = {};
                int pitches[2] = {};
                fetched = NVIDIA_DEC_GetVideo(session, planes, pitches, nullptr, 600, 360);
                // Frames may be lost to the failure; what is offered is one
                // whole picture of a pushed frame.
                if (fetched == 0) {
                    const int fill = planes[0][0];
                    pictureRight =
                        fill >= 10 && fill <= 13 &&
                        planes[0][359 * pitches[0] + 599] == fakenv::Luma(fill, 599, 359) &&
                        planes[1][179 * pitches[1] + 599] == fakenv::ChromaV(fill, 299, 179);
                }
                NVIDIA_DEC_Release(session);
                depths.emplace_back("release", FakeNv_ContextStackDepth());
            }
            testing::internal::GetCapturedStdout();
            for (const auto& [step, depth] : depths) EXPECT_EQ(depth, 1) << step;
            EXPECT_TRUE(fetched == -2 || fetched == 0 || fetched == 600) << fetched;
            EXPECT_TRUE(pictureRight);

            CUcontext top = nullptr;
            EXPECT_EQ(cuCtxPopCurrent_v2(&top), CUDA_SUCCESS);
            EXPECT_EQ(top, own);
            FakeNv_FailCall(call, 0, 0, 0);
            EXPECT_EQ(cuCtxDestroy_v2(own), CUDA_SUCCESS);
            if (!kKeepsObjects.count(call))
                ExpectNoDriverObjects();
        }
}

}  // namespace

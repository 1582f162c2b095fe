// Sessions made, used and released on several threads at once over two GPUs:
// the pool's global lock, the shared contexts' decoder locks and the session
// locks keep every picture whole and every GPU within its limits.
#include <atomic>
#include <thread>

#include "GpuvidTestSupport.h"

using namespace gpuvidtest;

namespace {

TEST(ConcurrentSessions, ThreadsShareTheGpusWithoutLosingPicturesOrObjects)
{
    FakeNv_Reset();
    const int majors[] = {6, 5}, minors[] = {1, 2};
    FakeNv_SetDevices(2, majors, minors);
    FakeNv_SetStreamBusyPolls(1);
    std::atomic<bool> stop{false};
    std::atomic<int> badCounts{0};
    std::thread counter([&] {
        while (!stop) {
            int attached = 0;
            const int creatable = NVIDIA_DEC_GetCreatableDecoderCount(kH264, &attached);
            // An unused pool answers 121 in the pool tests, so a count outside 0 to 121 is wrong
            // however the sessions come and go; each such answer adds one.
            badCounts += creatable < 0 || creatable > 121;
        }
    });

    constexpr int kThreads = 4;
    std::atomic<int> pictures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &pictures] {
            for (int round = 0; round < 6; ++round) {
                const int width = 160 + 32 * t, height = 96 + 16 * round;
                void* session = Create(kH264, width, height);
                ASSERT_NE(session, nullptr);
                for (int frame = 0; frame < 5; ++frame) {
                    // The largest value is 3 * 40 + 5 * 5 + 4 = 149, so it fits a byte. Thread 0
                    // uses 0 to 29, thread 1 uses 40 to 69, and so on: a picture from another
                    // thread's session would show.
                    const uint8_t fill = uint8_t(t * 40 + round * 5 + frame);
                    NVIDIA_DEC_Lock(session);
                    EXPECT_EQ(Push(session, frame == 0, fill, width, height, frame == 0), 0);
                    // Frames 0, 1 and 2 all expect frame 0's picture; frame 3 expects frame 1's
                    // and frame 4 expects frame 2's.
                    if (FetchAndCheck(session, frame < 3 ? fill - frame : fill - 2, width,
                                      height) == 0)
                        ++pictures;
                    NVIDIA_DEC_UnLock(session);
                }
                EXPECT_EQ(FakeNv_ContextStackDepth(), 0);
                NVIDIA_DEC_Release(session);
            }
        });
    for (std::thread& worker : workers) worker.join();
    // Stopping only after the workers have joined keeps the count polled through every session's
    // life.
    stop = true;
    counter.join();
    EXPECT_EQ(badCounts, 0);
    EXPECT_EQ(pictures, kThreads * 6 * 5);
    ExpectNoDriverObjects();
}

}  // namespace

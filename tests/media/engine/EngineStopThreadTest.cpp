// Calls on other threads against the engine's unbinding of FFmpeg. The
// program does not link FFmpeg, so each unbinding really unloads swscale: a
// call that ran into it crashed, and the leak check would see what was left.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "GreyConversion.h"
#include "media/engine/CFfmpegUse.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"
#include "support/WaitFor.h"

namespace {

class EngineStop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some of avcodec's own dependencies allocate when they load and keep
        // it only in their own data; unloading avcodec again and again would
        // leave those to the leak check. avcodec (and avutil) stay loaded,
        // swscale comes and goes.
        static void* const kept = dlopen("libavcodec.so.59", RTLD_NOW | RTLD_LOCAL);
        if (!kept)
            GTEST_SKIP() << "FFmpeg is not installed";
        LoadFfmpegLibraries("");
        ASSERT_TRUE(VidruneFfmpeg().ScalerReady());
    }
    void TearDown() override { FreeCodecLibraries(); }
};

// A call in flight keeps the libraries: the unbinding waits for it and
// refuses whatever comes meanwhile. A release that must not be skipped waits
// for the change instead.
TEST_F(EngineStop, UnbindingWaitsForCallsInFlightAndRefusesLateOnes)
{
    std::atomic<int> stage{0};
    std::thread holder([&] {
        const CFfmpegUse use;
        EXPECT_TRUE(use.Held());
        stage = 1;
        EXPECT_TRUE(WaitFor([&] { return stage.load() == 2; }));
        // Still bound: the unbinding is waiting for this call.
        EXPECT_TRUE(VidruneFfmpeg().ScalerReady());
        EXPECT_EQ(ConvertGrey(), 0) << "a nested use on the holding thread is granted";
    });
    ASSERT_TRUE(WaitFor([&] { return stage.load() == 1; }));
    std::thread unbinder([] { FreeCodecLibraries(); });
    ASSERT_TRUE(WaitFor([] { return CFfmpegUse::Changing(); }));
    {
        const CFfmpegUse late;
        EXPECT_FALSE(late.Held());
    }
    EXPECT_EQ(ConvertGrey(), -1) << "a call while the libraries go is refused";
    std::thread waiter([] {
        const CFfmpegUse use(CFfmpegUse::kWaitWhileChanging);
        EXPECT_TRUE(use.Held());
        EXPECT_FALSE(CFfmpegUse::Changing());
        EXPECT_FALSE(VidruneFfmpeg().ScalerReady()) << "granted once the unbinding is over";
    });
    stage = 2;
    holder.join();
    unbinder.join();
    waiter.join();
    EXPECT_FALSE(CFfmpegUse::Changing());
    EXPECT_FALSE(VidruneFfmpeg().ScalerReady());
    EXPECT_EQ(ConvertGrey(), -1);
}

// Converters on worker threads while the engine stops and starts again:
// every call is either done on a bound library or refused.
TEST_F(EngineStop, ConvertersRacingEngineRestartsAreRefused)
{
    FreeCodecLibraries();
    constexpr int kRestarts = 40;
    constexpr int kWorkers = 3;
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0}, done{0};
    std::vector<std::thread> workers;
    for (int k = 0; k < kWorkers; ++k)
        workers.emplace_back([&] {
            while (!stop.load()) {
                const int result = ConvertGrey();
                EXPECT_TRUE(result == 0 || result == -1) << result;
                done += result == 0 ? 1 : 0;
                ++calls;
            }
        });
    for (int restart = 0; restart < kRestarts; ++restart) {
        // Each stop meets calls on their way.
        const int before = calls.load();
        ASSERT_TRUE(WaitFor([&] { return calls.load() >= before + kWorkers; }));
        Vidrune_term();
        Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(done.load(), 0);
    EXPECT_EQ(ConvertGrey(), 0);
    Vidrune_term();
}

}  // namespace

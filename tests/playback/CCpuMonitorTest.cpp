#include "playback/CCpuMonitor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/core/DebugSink.h"

namespace {

// A /proc/stat stand-in whose counters a test moves by a chosen load.
class CStatFile {
public:
    CStatFile()
    {
        char path[] = "/tmp/vantory-cpu-XXXXXX";
        int fd = mkstemp(path);
        close(fd);
        m_path = path;
        Write();
    }
    ~CStatFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }
    // The next sample will read this load over 100 jiffies.
    void Next(int percent)
    {
        m_busy += percent;
        m_idle += 100 - percent;
        Write();
    }

private:
    void Write()
    {
        std::ofstream f(m_path, std::ios::trunc);
        f << "cpu  " << m_busy << " 0 0 " << m_idle << " 0 0 0 0\n";
    }
    std::string m_path;
    uint64_t m_busy = 1000, m_idle = 1000;
};

TEST(CCpuMonitor, CurrentLoadAndPeakOfTheWindow)
{
    CStatFile stat;
    CCpuMonitor monitor(stat.Path());
    ASSERT_TRUE(monitor.Open());
    std::atomic<int32_t> current{0}, peak{0};
    // A long interval: the test drives the turns itself.
    monitor.Start(&current, &peak, 60000, 5);
    const int loads[] = {40, 90, 40, 40, 40, 40, 40};
    const int peaks[] = {40, 90, 90, 90, 90, 90, 40};  // the 90 stays for five samples
    for (int i = 0; i < 7; ++i) {
        stat.Next(loads[i]);
        monitor.SampleTurn();
        EXPECT_EQ(current, loads[i]) << i;
        EXPECT_EQ(peak, peaks[i]) << "sample " << i;
    }
    monitor.Close();
    EXPECT_FALSE(monitor.IsSampling());
}

TEST(CCpuMonitor, WithoutALoadSourceNothingIsPublished)
{
    CCpuMonitor monitor("/nonexistent/stat");
    EXPECT_FALSE(monitor.Open());
    std::atomic<int32_t> current{0}, peak{0};
    monitor.Start(&current, &peak, 10, 5);
    EXPECT_FALSE(monitor.IsSampling());
    EXPECT_EQ(monitor.Sample(), -1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(peak, 0);
}

TEST(CCpuMonitor, CloseWhileSamplingEndsTheThreadBeforeClosing)
{
    CStatFile stat;
    CCpuMonitor monitor(stat.Path());
    ASSERT_TRUE(monitor.Open());
    std::atomic<int32_t> current{0}, peak{0};
    monitor.Start(&current, &peak, 1, 5);
    // Let the thread take samples of its own before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    monitor.Close();
    EXPECT_FALSE(monitor.IsSampling());
    EXPECT_FALSE(monitor.IsOpen());
    EXPECT_NE(current.load(), -1);
}

TEST(CCpuMonitor, SamplingThreadPublishesAndStops)
{
    CCpuMonitor monitor;  // the real /proc/stat
    ASSERT_TRUE(monitor.Open());
    std::atomic<int32_t> current{-7}, peak{-7};
    monitor.Start(&current, &peak, 5, 5);
    ASSERT_TRUE(monitor.IsSampling());
    for (int i = 0; i < 2000 && peak == -7; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(current, 0);
    EXPECT_LE(current, 100);
    EXPECT_GE(peak, current);
    monitor.StopSampling();
    EXPECT_FALSE(monitor.IsSampling());
    // A restart after a stop works, and the destructor closes a running monitor.
    monitor.Start(&current, &peak, 5, 0);
    EXPECT_TRUE(monitor.IsSampling());
}

// A load source that stalls (here a pipe nobody writes to) keeps the
// sampling thread in its sample: the stop still waits for it, and says so
// once two intervals have passed.
TEST(CCpuMonitor, AStopThatWaitsForAStalledSampleIsLogged)
{
    char folder[] = "/tmp/vantory-cpu-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/stat";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string line = "cpu  100 0 0 100 0 0 0 0\n";
    auto writeLine = [&](int fd) {
        EXPECT_EQ(write(fd, line.data(), line.size()), ssize_t(line.size()));
        close(fd);
    };
    CCpuMonitor monitor(path);
    std::thread opener([&] { writeLine(open(path.c_str(), O_WRONLY)); });
    ASSERT_TRUE(monitor.Open());
    opener.join();

    platform::CDebugSink::StartCapture();
    std::atomic<int32_t> current{0}, peak{0};
    monitor.Start(&current, &peak, 5, 0);
    // Once the sampler has the pipe open it waits in its read.
    int fd = -1;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fd < 0 && std::chrono::steady_clock::now() < giveUp) {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fd, 0);
    std::atomic<bool> logged{false};
    std::thread releaser([&] {
        while (!logged && std::chrono::steady_clock::now() < giveUp) {
            for (const std::string& text : platform::CDebugSink::TakeCaptured())
                logged = logged || text.find("still busy after 10 ms") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writeLine(fd);
    });
    monitor.StopSampling();
    releaser.join();
    platform::CDebugSink::StopCapture();
    EXPECT_TRUE(logged);
    EXPECT_FALSE(monitor.IsSampling());
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace

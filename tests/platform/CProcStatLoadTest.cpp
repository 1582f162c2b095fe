/*
 * Checks how a processor load percentage comes from the counters of a /proc/stat style file.
 * Parsing turns the aggregate line into busy and total ticks, and the load is the busy share of
 * their growth between two readings. A sampler object ties both to a file: Open takes the first
 * reading, which Sample then needs as its base.
 */
#include "platform/core/CProcStatLoad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(CProcStatLoad, ParsesTheAggregateCpuLine)
{
    // user nice system idle iowait irq softirq steal guest guest_nice
    const std::string text =
        "cpu  100 20 30 800 50 0 0 0 7 0\n"
        "cpu0 50 10 15 400 25 0 0 0 0 0\n"
        "intr 12345\n";
    uint64_t busy = 0, total = 0;
    ASSERT_TRUE(CProcStatLoad::ParseCpuLine(text, busy, total));
    // 100 + 20 + 30 + 800 + 50 = 1000. Adding the guest 7 would count that time twice.
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(busy, 150u);  // idle and iowait are not busy; guest is already in user

    EXPECT_FALSE(CProcStatLoad::ParseCpuLine("cpu0 1 2 3 4\n", busy, total));
    EXPECT_FALSE(CProcStatLoad::ParseCpuLine("cpu 1 2\n", busy, total));
    EXPECT_FALSE(CProcStatLoad::ParseCpuLine("", busy, total));
}

TEST(CProcStatLoad, LoadBetweenTwoReadings)
{
    // In the first row busy grows by 400 while total grows by 1000, which gives 40.
    struct Case {
        uint64_t b0, t0, b1, t1;
        int expected;
    } cases[] = {
        {150, 1000, 550, 2000, 40},
        {0, 0, 90, 100, 90},
        {100, 1000, 100, 1000, 0},   // no time passed
        {100, 1000, 2100, 3000, 100},
        {500, 1000, 400, 2000, 0},   // counter went backwards: no load
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProcStatLoad::LoadBetween(c.b0, c.t0, c.b1, c.t1), c.expected);
}

TEST(CProcStatLoad, SamplesAFileAndReportsFailureAsMinusOne)
{
    char path[] = "/tmp/vantory-procstat-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    auto write = [&](const char* text) {
        std::ofstream f(path, std::ios::trunc);
        f << text;
    };
    write("cpu  100 0 50 850 0 0 0 0\n");
    CProcStatLoad load(path);
    ASSERT_TRUE(load.Open());
    write("cpu  400 0 50 950 0 0 0 0\n");  // +300 busy of +400
    EXPECT_EQ(load.Sample(), 75);
    write("garbage\n");
    EXPECT_EQ(load.Sample(), -1);
    std::remove(path);
    EXPECT_EQ(load.Sample(), -1);

    CProcStatLoad missing("/nonexistent/stat");
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.Sample(), -1);

    CProcStatLoad real;
    ASSERT_TRUE(real.Open());
    // The live system's load is unknown, so only its range can be checked.
    const int v = real.Sample();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
}

}  // namespace

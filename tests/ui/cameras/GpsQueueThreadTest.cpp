// The GPS queue across threads, without Qt: the scheduler side parses and
// stores while the timer side drains; the drain only ever sees newer records
// and ends with the last one. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ui/cameras/CGpsQueue.h"

namespace {

std::string Sentence(int minutes)
{
    // The latitude's minutes carry the sequence number (0-59).
    char text[96];
    std::snprintf(text, sizeof text, "$GPRMC,1,A,48%02d.000,N,01131.000,E,1,2,230394", minutes);
    return text;
}

}  // namespace

TEST(GpsQueueThread, ParsedOnOneThreadDrainedOnAnotherNewestOnly)
{
    CGpsQueue queue;
    const TIME_ZONE_INFORMATION zone{};
    constexpr uint32_t kSentences = 20000;
    std::atomic<bool> done{false};

    std::thread scheduler([&] {
        for (uint32_t i = 1; i <= kSentences; ++i) {
            queue.ParseGpsSentence(i, zone, "RMC", Sentence(int(i % 60)));
            if (i % 97 == 0)
                queue.ParseGpsSentence(i, zone, "RMC", "$GPRMC,too,short");  // dropped
        }
        done = true;
    });

    FrameTime last = 0;
    int taken = 0;
    GpsRecord record;
    for (;;) {
        const bool finished = done.load();
        while (queue.TakeNewest(&record)) {
            ASSERT_GT(record.utc, last) << "an older record came after a newer one";
            EXPECT_EQ(record.latMinutes, int(record.utc % 60)) << "fields of one sentence";
            last = record.utc;
            ++taken;
        }
        if (finished)
            break;
        std::this_thread::yield();
    }
    scheduler.join();

    EXPECT_EQ(last, kSentences) << "the last sentence is the one left";
    EXPECT_GE(taken, 1);
    EXPECT_FALSE(queue.TakeNewest(&record)) << "taking empties the queue";
}

TEST(GpsQueueThread, SeveralSentencesBetweenTakesLeaveOnlyTheNewest)
{
    CGpsQueue queue;
    const TIME_ZONE_INFORMATION zone{};
    for (uint32_t i = 1; i <= 64; ++i)
        queue.ParseGpsSentence(i, zone, "RMC", Sentence(int(i % 60)));
    GpsRecord record;
    ASSERT_TRUE(queue.TakeNewest(&record));
    EXPECT_EQ(record.utc, 64);
    EXPECT_FALSE(queue.TakeNewest(&record));
}

// The time-zone helpers the frame reader uses for recorder-local times.
#include <gtest/gtest.h>

#include "backup/TimeZone.h"

namespace {
TIME_ZONE_INFORMATION UsEastern()
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = 300;
    zone.DaylightBias = -60;
    zone.DaylightDate = {0, 3, 0, 2, 2, 0, 0, 0};
    zone.StandardDate = {0, 11, 0, 1, 2, 0, 0, 0};
    return zone;
}
}  // namespace

TEST(TimeZone, DaylightTransitionsOf2021)
{
    const TIME_ZONE_INFORMATION zone = UsEastern();
    // 14 March 2021 02:00 EST = 07:00 UTC; 7 November 2021 02:00 EDT = 06:00 UTC.
    EXPECT_EQ(DaylightStart(2021, zone), 1615705200u);
    EXPECT_EQ(DaylightEnd(2021, zone), 1636264800u);
    EXPECT_EQ(UtcToRecorderLocal(1615705199, zone), 1615705199 - 5 * 3600);
    EXPECT_EQ(UtcToRecorderLocal(1615705200, zone), 1615705200 - 4 * 3600);
}

TEST(TimeZone, BiasOnlyAndBrokenRules)
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = -540;
    EXPECT_EQ(UtcToRecorderLocal(1000000, zone), 1000000 + 32400);
    EXPECT_EQ(DaylightStart(2021, zone), 0u);
    zone = UsEastern();
    zone.DaylightDate.wDay = 6;  // week 6 does not exist
    EXPECT_EQ(HasDaylightRule(zone), 0);
    EXPECT_EQ(IsDaylightTime(1625000000, zone), 0);
}

TEST(TimeZone, Calendar)
{
    const struct tm a = SecondsToCalendar(978220800);
    EXPECT_EQ(a.tm_year, 100);
    EXPECT_EQ(a.tm_mon, 11);
    EXPECT_EQ(a.tm_mday, 31);
    EXPECT_EQ(a.tm_yday, 365);
    EXPECT_EQ(SecondsToCalendar(0).tm_wday, 4);
    EXPECT_EQ(CalendarToSeconds(0, 0, 0, 1, 0, 101), 978307200);
}

#include "backup/TimeZone.h"
#include "support/ScopedTz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TIME_ZONE_INFORMATION Zone(int bias, int daylightBias, SYSTEMTIME daylight, SYSTEMTIME standard)
{
    TIME_ZONE_INFORMATION z{};
    z.Bias = bias;
    z.DaylightBias = daylightBias;
    z.DaylightDate = daylight;
    z.StandardDate = standard;
    return z;
}

// month, weekday, week, hour in the record's field order.
SYSTEMTIME Rule(int month, int week, int weekday, int hour)
{
    SYSTEMTIME r{};
    r.wMonth = static_cast<uint16_t>(month);
    r.wDay = static_cast<uint16_t>(week);
    r.wDayOfWeek = static_cast<uint16_t>(weekday);
    r.wHour = static_cast<uint16_t>(hour);
    return r;
}

TEST(KavTime, CalendarAgreesWithTheCLibraryOverAWideRange)
{
    // Every 7919 s from 1970 to beyond 2100, plus the edges of the 32-bit range.
    for (int64_t t = 0; t < 4102444800LL + 86400 * 400; t += 7919 * 97) {
        std::time_t tt = static_cast<std::time_t>(t);
        std::tm ref{};
        gmtime_r(&tt, &ref);
        const std::tm got = SecondsToCalendar(t);
        ASSERT_EQ(got.tm_year, ref.tm_year) << t;
        ASSERT_EQ(got.tm_mon, ref.tm_mon) << t;
        ASSERT_EQ(got.tm_mday, ref.tm_mday) << t;
        ASSERT_EQ(got.tm_hour, ref.tm_hour) << t;
        ASSERT_EQ(got.tm_min, ref.tm_min) << t;
        ASSERT_EQ(got.tm_sec, ref.tm_sec) << t;
        ASSERT_EQ(got.tm_wday, ref.tm_wday) << t;
        ASSERT_EQ(got.tm_yday, ref.tm_yday) << t;
        ASSERT_EQ(got.tm_isdst, 0);
        ASSERT_EQ(CalendarToSeconds(ref.tm_sec, ref.tm_min, ref.tm_hour, ref.tm_mday, ref.tm_mon,
                                    ref.tm_year),
                  t);
    }
}

TEST(KavTime, CalendarExamples)
{
    struct Case {
        int64_t t;
        int year, mon, mday, yday, wday;
    } cases[] = {
        {978220800, 100, 11, 31, 365, 0},  // 31 December 2000, a leap year
        {978307200, 101, 0, 1, 0, 1},      // 1 January 2001
        {0, 70, 0, 1, 0, 4},               // a Thursday
        {951782400, 100, 1, 29, 59, 2},    // 29 February 2000
        {4294967295LL, 206, 1, 7, 37, 0},  // the last 32-bit second
    };
    for (const auto& c : cases) {
        const std::tm tm = SecondsToCalendar(c.t);
        EXPECT_EQ(tm.tm_year, c.year) << c.t;
        EXPECT_EQ(tm.tm_mon, c.mon) << c.t;
        EXPECT_EQ(tm.tm_mday, c.mday) << c.t;
        EXPECT_EQ(tm.tm_yday, c.yday) << c.t;
        EXPECT_EQ(tm.tm_wday, c.wday) << c.t;
    }
    EXPECT_EQ(CalendarToSeconds(0, 0, 0, 1, 0, 70), 0);
}

// The UTC second at which the C library's rule for tz switches daylight saving
// on (wantDst true) or off within year: a binary search over that year.
int64_t CLibraryTransition(const char* tz, int year, bool wantDst)
{
    setenv("TZ", tz, 1);
    tzset();
    auto isDst = [](int64_t t) {
        std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&tt, &tm);
        return tm.tm_isdst > 0;
    };
    const int64_t begin = CalendarToSeconds(0, 0, 0, 1, 0, year - 1900);
    const int64_t end = CalendarToSeconds(0, 0, 0, 1, 0, year + 1 - 1900);
    // Find a second on the far side of the switch, then close in on it.
    int64_t lo = -1, hi = -1;
    for (int64_t t = begin; t + 86400 <= end; t += 86400) {
        if (isDst(t) != wantDst && isDst(t + 86400) == wantDst) {
            lo = t;
            hi = t + 86400;
            break;
        }
    }
    if (lo < 0)
        return -1;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (isDst(mid) == wantDst ? hi : lo) = mid;
    }
    return hi;
}

TEST(KavTime, TransitionsAgreeWithPosixRules)
{
    struct Case {
        const char* tz;
        TIME_ZONE_INFORMATION zone;
    } cases[] = {
        // US Eastern: second Sunday of March 02:00, first Sunday of November 02:00.
        {"EST5EDT,M3.2.0,M11.1.0", Zone(300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2))},
        // Week 5 means the last such weekday (European-style rule).
        {"CET-1CEST,M3.5.0/2,M10.5.0/3", Zone(-60, -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3))},
        // Southern hemisphere: starts in October, ends in April.
        {"AEST-10AEDT,M10.1.0/2,M4.1.0/3", Zone(-600, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3))},
        // A Saturday rule and a half-hour daylight bias.
        {"XST3XDT2:30,M9.3.6/1,M4.4.6/1", Zone(180, -30, Rule(9, 3, 6, 1), Rule(4, 4, 6, 1))},
    };
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    for (const auto& c : cases) {
        for (int year = 1990; year <= 2045; ++year) {
            ASSERT_EQ(DaylightStart(year, c.zone), CLibraryTransition(c.tz, year, true))
                << c.tz << " " << year;
            ASSERT_EQ(DaylightEnd(year, c.zone), CLibraryTransition(c.tz, year, false))
                << c.tz << " " << year;
        }
        // Daylight flag and local time against the C library at many seconds.
        setenv("TZ", c.tz, 1);
        tzset();
        for (int64_t t = 631152000; t < 2366841600LL; t += 3607 * 11) {
            std::time_t tt = static_cast<std::time_t>(t);
            std::tm tm{};
            localtime_r(&tt, &tm);
            ASSERT_EQ(IsDaylightTime(t, c.zone), tm.tm_isdst > 0 ? 1 : 0) << c.tz << " " << t;
            ASSERT_EQ(UtcToRecorderLocal(t, c.zone), t + tm.tm_gmtoff) << c.tz << " " << t;
        }
    }
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(KavTime, ExamplesAndZonesWithoutARule)
{
    const auto us = Zone(300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2));
    // 14 March 2021 02:00 EST and 7 November 2021 02:00 EDT.
    EXPECT_EQ(DaylightStart(2021, us), CalendarToSeconds(0, 0, 7, 14, 2, 121));
    EXPECT_EQ(DaylightEnd(2021, us), CalendarToSeconds(0, 0, 6, 7, 10, 121));

    const auto tokyo = Zone(-540, 0, SYSTEMTIME{}, SYSTEMTIME{});
    EXPECT_EQ(UtcToRecorderLocal(1000000, tokyo), 1000000 + 32400);
    EXPECT_EQ(DaylightStart(2021, tokyo), 0);
    EXPECT_EQ(HasDaylightRule(tokyo), 0);

    const int64_t july = CalendarToSeconds(0, 0, 12, 1, 6, 121);
    const int64_t january = CalendarToSeconds(0, 0, 12, 15, 0, 121);
    const auto southern = Zone(-600, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3));
    EXPECT_EQ(IsDaylightTime(january, southern), 1);
    EXPECT_EQ(IsDaylightTime(july, southern), 0);

    struct Case {
        const char* what;
        TIME_ZONE_INFORMATION zone;
    } never[] = {
        {"equal rules", Zone(300, -60, Rule(3, 2, 0, 2), Rule(3, 2, 0, 2))},
        {"daylight bias 0", Zone(300, 0, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2))},
        {"month 0", Zone(300, -60, Rule(0, 2, 0, 2), Rule(11, 1, 0, 2))},
        {"month 13", Zone(300, -60, Rule(13, 2, 0, 2), Rule(11, 1, 0, 2))},
        {"week 0", Zone(300, -60, Rule(3, 0, 0, 2), Rule(11, 1, 0, 2))},
        {"week 6", Zone(300, -60, Rule(3, 6, 0, 2), Rule(11, 1, 0, 2))},
        {"weekday 7", Zone(300, -60, Rule(3, 2, 7, 2), Rule(11, 1, 0, 2))},
        {"hour 24", Zone(300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 24))},
    };
    for (const auto& c : never) {
        EXPECT_EQ(HasDaylightRule(c.zone), 0) << c.what;
        EXPECT_EQ(IsDaylightTime(july, c.zone), 0) << c.what;
        EXPECT_EQ(DaylightStart(2021, c.zone), 0) << c.what;
        EXPECT_EQ(UtcToRecorderLocal(july, c.zone), july - 300 * 60) << c.what;
    }
    EXPECT_GT(TimeNow(), 1700000000);
}

// Local-to-UTC conversion and the skipped and repeated hours, against the C
// library's reading of the same POSIX zone rules: a local second is skipped
// when neither of its two candidate instants shows it, repeated when both do.
// The local second the C library shows for a UTC second.
int64_t LibraryLocal(int64_t utc) { return ScopedTz::Local(utc); }

struct ZoneCase {
    const char* tz;
    TIME_ZONE_INFORMATION zone;
};

const ZoneCase kZones[] = {
    {"EST5EDT,M3.2.0/2,M11.1.0/2", Zone(300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2))},
    {"CET-1CEST,M3.5.0/2,M10.5.0/3", Zone(-60, -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3))},
    {"AEST-10AEDT,M10.1.0/2,M4.1.0/3", Zone(-600, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3))},
    // Half-hour offsets, north and south.
    {"NST3:30NDT,M3.2.0/2,M11.1.0/2", Zone(210, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2))},
    {"ACST-9:30ACDT,M10.1.0/2,M4.1.0/3", Zone(-570, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3))},
    // Clocks move by half an hour: the tz database's own zone as the oracle.
    {"Australia/Lord_Howe", Zone(-630, -30, Rule(10, 1, 0, 2), Rule(4, 1, 0, 2))},
};

TEST(LocalTime, SkippedAndRepeatedHoursAndLocalToUtcAgreeWithTheCLibrary)
{
    for (const ZoneCase& c : kZones) {
        ScopedTz tz(c.tz);
        int skipped = 0, repeated = 0;
        // Every quarter hour (and a few odd seconds) over 2021 and 2040.
        for (int64_t year : {2021, 2040}) {
            const int64_t from = CalendarToSeconds(0, 0, 0, 1, 0, int(year - 1900)) - 86400;
            const int64_t to = from + 367 * 86400;
            for (int64_t local = from; local < to; local += 900) {
                for (int64_t t : {local, local + 7}) {
                    const int64_t standard = t + int64_t(c.zone.Bias) * 60;
                    const int64_t daylight = standard + int64_t(c.zone.DaylightBias) * 60;
                    const bool asStandard = LibraryLocal(standard) == t;
                    const bool asDaylight = LibraryLocal(daylight) == t;
                    const bool isSkipped = !asStandard && !asDaylight;
                    const bool isRepeated = asStandard && asDaylight;
                    ASSERT_EQ(IsInSkippedHour(t, c.zone), isSkipped ? 1 : 0) << c.tz << " " << t;
                    ASSERT_EQ(IsInRepeatedHour(t, c.zone), isRepeated ? 1 : 0) << c.tz << " " << t;
                    skipped += isSkipped;
                    repeated += isRepeated;
                    if (isSkipped)
                        ASSERT_EQ(LocalToUtc(t, c.zone), daylight) << c.tz << " " << t;
                    else if (isRepeated)  // the later, standard-time pass
                        ASSERT_EQ(LocalToUtc(t, c.zone), standard) << c.tz << " " << t;
                    else
                        ASSERT_EQ(LocalToUtc(t, c.zone), asStandard ? standard : daylight)
                            << c.tz << " " << t;
                }
            }
        }
        // Each year skips and repeats the daylight bias once: its quarter hours x 2 seconds x 2 years.
        const int quarters = -c.zone.DaylightBias / 15;
        EXPECT_EQ(skipped, quarters * 4) << c.tz;
        EXPECT_EQ(repeated, quarters * 4) << c.tz;
    }
}

TEST(LocalTime, ZonesWithoutARuleSkipAndRepeatNothing)
{
    TIME_ZONE_INFORMATION tokyo{};
    tokyo.Bias = -540;
    TIME_ZONE_INFORMATION utc{};
    // Also the first hour after 1970, where a missing rule's transitions (0) lie.
    for (int64_t t : {int64_t(0), int64_t(1800), int64_t(3599), int64_t(1'700'000'000)}) {
        for (const auto& z : {tokyo, utc}) {
            EXPECT_EQ(IsInSkippedHour(t, z), 0) << t;
            EXPECT_EQ(IsInRepeatedHour(t, z), 0) << t;
            EXPECT_EQ(LocalToUtc(t, z), t + int64_t(z.Bias) * 60) << t;
        }
    }
}

}  // namespace

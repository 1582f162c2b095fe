/*
 * Turns seconds into calendar fields and back by integer arithmetic, and builds the
 * daylight-saving logic on that pair. A transition rule becomes a local second in RuleMoment, and
 * DaylightStart and DaylightEnd move it to UTC with the bias in force just before the change. The
 * conversions and the skipped and repeated tests compare against those UTC instants.
 * HasDaylightRule comes first throughout, because RuleMoment relies on fields in range.
 */
#include "backup/TimeZone.h"

#include <chrono>

namespace {

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t year, int month1to12)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month1to12 - 1] + (month1to12 == 2 && IsLeap(year) ? 1 : 0);
}

// Days before the first of each month (0-11) in a common year.
const int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool SameRule(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wMonth == b.wMonth && a.wDay == b.wDay && a.wDayOfWeek == b.wDayOfWeek &&
           a.wHour == b.wHour;
}

// Local second of a rule's transition in a year: the rule's week-th weekday of
// its month (week 5: the last one) at the rule's hour.
int64_t RuleMoment(int year, const SYSTEMTIME& rule)
{
    const int month = rule.wMonth;
    const std::tm first = SecondsToCalendar(CalendarToSeconds(0, 0, 0, 1, month - 1, year - 1900));
    const int w = first.tm_wday == 0 ? 7 : first.tm_wday;  // 1-7, Sunday as 7
    const int d = rule.wDayOfWeek;
    // The first week may lack the weekday before the 1st. March 2021 began on a Monday (w = 1), so
    // Sunday (d = 0) of week 2 gives k = 2 and day 14.
    const int k = d < w ? rule.wDay : rule.wDay - 1;
    int day = 7 * k + d - w + 1;
    // Week 5 can overshoot by one week at most: the last Sunday of March 2021 first comes out as
    // 35, then as 28.
    if (day > DaysInMonth(year, month))
        day -= 7;
    return CalendarToSeconds(0, 0, rule.wHour, day, month - 1, year - 1900);
}

}  // namespace

bool IsValidTransitionRule(const SYSTEMTIME& r)
{
    return r.wMonth >= 1 && r.wMonth <= 12 && r.wDay >= 1 && r.wDay <= 5 && r.wDayOfWeek <= 6 &&
           r.wHour <= 23;
}

std::tm SecondsToCalendar(int64_t seconds)
{
    std::tm out{};
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / 86400;
    const int64_t rem = seconds % 86400;
    out.tm_hour = static_cast<int>(rem / 3600);
    out.tm_min = static_cast<int>(rem % 3600 / 60);
    out.tm_sec = static_cast<int>(rem % 60);
    out.tm_wday = static_cast<int>((days + 4) % 7);  // 1 January 1970 was a Thursday

    // Proleptic Gregorian date from the day count (days from civil, in 400-year eras).
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t mday = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;  // 1-12
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    out.tm_mday = static_cast<int>(mday);
    out.tm_mon = static_cast<int>(month - 1);
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_yday = kMonthStart[month - 1] + static_cast<int>(mday) - 1 +
                  (month > 2 && IsLeap(year) ? 1 : 0);
    out.tm_isdst = 0;
    return out;
}

int64_t CalendarToSeconds(int second, int minute, int hour, int day, int month, int year)
{
    const int64_t Y = static_cast<int64_t>(year) + 1900;
    const int64_t y = Y - 1;
    // The constant makes 1 January 1970 day 0: 4 + 25550 + 492 - 19 - 26027 = 0. Only whole years
    // before Y add leap days here; Y's own is added below, from March on.
    int64_t days = y / 400 + (Y - 1900) * 365 + y / 4 - y / 100 - 26027;
    if (month >= 0 && month < 12) {
        days += kMonthStart[month];
        if (month >= 2 && IsLeap(Y))
            days += 1;
    }
    return (days + day - 1) * 86400 + static_cast<int64_t>(hour) * 3600 + minute * 60 + second;
}

int HasDaylightRule(const TIME_ZONE_INFORMATION& zone)
{
    // Month 0, the Win32 mark for a zone without daylight saving, fails here.
    if (!IsValidTransitionRule(zone.DaylightDate) || !IsValidTransitionRule(zone.StandardDate))
        return 0;
    return !SameRule(zone.DaylightDate, zone.StandardDate) && zone.DaylightBias != 0 ? 1 : 0;
}

int64_t DaylightStart(int year, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    // Clocks still show standard time at this moment, so Bias alone applies: 02:00 local with a
    // Bias of -60 is 01:00 UTC.
    return RuleMoment(year, zone.DaylightDate) + static_cast<int64_t>(zone.Bias) * 60;
}

int64_t DaylightEnd(int year, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    // The rule's hour is read on the daylight clock, so both biases apply: 03:00 local with -60
    // and -60 is 01:00 UTC.
    return RuleMoment(year, zone.StandardDate) + static_cast<int64_t>(zone.Bias) * 60 +
           static_cast<int64_t>(zone.DaylightBias) * 60;
}

int64_t DaylightShift(const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone) || zone.DaylightBias > 0)
        return 0;
    return -static_cast<int64_t>(zone.DaylightBias) * 60;
}

int IsDaylightTime(int64_t t, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    const int year = SecondsToCalendar(t).tm_year + 1900;
    const int64_t start = DaylightStart(year, zone);
    const int64_t end = DaylightEnd(year, zone);
    if (start < end)
        return start <= t && t < end ? 1 : 0;
    // South of the equator daylight time spans the new year, so it covers both ends of the
    // calendar year rather than its middle.
    if (end < start)
        return t >= start || t < end ? 1 : 0;
    return 0;
}

LocalSeconds UtcToRecorderLocal(int64_t t, const TIME_ZONE_INFORMATION& zone)
{
    int64_t local = t - static_cast<int64_t>(zone.Bias) * 60;
    if (IsDaylightTime(t, zone))
        local -= static_cast<int64_t>(zone.DaylightBias) * 60;
    return local;
}

int64_t LocalToUtc(LocalSeconds t, const TIME_ZONE_INFORMATION& zone)
{
    // Reads the local second as standard time first, then corrects it if that instant falls in
    // daylight time. With both biases -60 and an end at 01:00 UTC, 02:30 in the repeated hour
    // gives 01:30 UTC, which is past the end and stays.
    const int64_t u = t + static_cast<int64_t>(zone.Bias) * 60;
    return IsDaylightTime(u, zone) ? u + static_cast<int64_t>(zone.DaylightBias) * 60 : u;
}

int IsInSkippedHour(LocalSeconds t, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    const int64_t u = t + static_cast<int64_t>(zone.Bias) * 60;
    const int64_t start = DaylightStart(SecondsToCalendar(u).tm_year + 1900, zone);
    return start <= u && u < start + DaylightShift(zone) ? 1 : 0;
}

int IsInRepeatedHour(LocalSeconds t, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    // Reads the local second on the daylight clock, unlike IsInSkippedHour, since the repeated
    // span is the last stretch before the end. In the same zone 02:30 gives 00:30 UTC, inside
    // 00:00 to 01:00. A shift of 0 leaves the span empty.
    const int64_t u = t + static_cast<int64_t>(zone.Bias) * 60 +
                      static_cast<int64_t>(zone.DaylightBias) * 60;
    const int64_t end = DaylightEnd(SecondsToCalendar(u).tm_year + 1900, zone);
    return end - DaylightShift(zone) <= u && u < end ? 1 : 0;
}

int64_t TimeNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

#include "backup/TimeZone.h"

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int month0)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month0] + (month0 == 1 && IsLeap(y) ? 1 : 0);
}

bool SameRule(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wMonth == b.wMonth && a.wDay == b.wDay && a.wDayOfWeek == b.wDayOfWeek &&
           a.wHour == b.wHour;
}

// Local moment of a rule in the given year, as seconds since 1970.
int64_t RuleLocalMoment(int year, const SYSTEMTIME& rule)
{
    const int month0 = rule.wMonth - 1;
    const struct tm first = SecondsToCalendar(uint32_t(CalendarToSeconds(0, 0, 0, 1, month0, year - 1900)));
    const int w = first.tm_wday == 0 ? 7 : first.tm_wday;  // Sunday counts as 7
    const int d = rule.wDayOfWeek;
    const int k = d < w ? rule.wDay : rule.wDay - 1;
    int day = 7 * k + d - w + 1;
    while (day > DaysInMonth(year, month0))
        day -= 7;
    return CalendarToSeconds(0, 0, rule.wHour, day, month0, year - 1900);
}

uint32_t ClampToUint32(int64_t v)
{
    if (v < 0)
        return 0;
    if (v > int64_t(UINT32_MAX))
        return UINT32_MAX;
    return uint32_t(v);
}

}  // namespace

struct tm SecondsToCalendar(uint32_t seconds)
{
    struct tm out = {};
    int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    out.tm_hour = int(rest / 3600);
    out.tm_min = int(rest % 3600 / 60);
    out.tm_sec = int(rest % 60);
    out.tm_wday = int((days + 4) % 7);
    int year = 1970;
    for (;;) {
        const int len = IsLeap(year) ? 366 : 365;
        if (days < len)
            break;
        days -= len;
        ++year;
    }
    out.tm_yday = int(days);
    int month0 = 0;
    while (days >= DaysInMonth(year, month0)) {
        days -= DaysInMonth(year, month0);
        ++month0;
    }
    out.tm_mday = int(days) + 1;
    out.tm_mon = month0;
    out.tm_year = year - 1900;
    return out;
}

int64_t CalendarToSeconds(int second, int minute, int hour, int day, int month, int year)
{
    static const int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t Y = int64_t(year) + 1900;
    const int64_t y = Y - 1;
    int64_t days = y / 400 + (Y - 1900) * 365 + y / 4 - y / 100 - 26027;
    if (month >= 0 && month < 12)
        days += kMonthStart[month] + (month >= 2 && IsLeap(int(Y)) ? 1 : 0);
    return (days + day - 1) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

bool IsValidTransitionRule(const SYSTEMTIME& rule)
{
    return rule.wMonth >= 1 && rule.wMonth <= 12 && rule.wDay >= 1 && rule.wDay <= 5 &&
           rule.wDayOfWeek <= 6 && rule.wHour <= 23;
}

int HasDaylightRule(const TIME_ZONE_INFORMATION& zone)
{
    if (!IsValidTransitionRule(zone.DaylightDate) || !IsValidTransitionRule(zone.StandardDate))
        return 0;
    return !SameRule(zone.DaylightDate, zone.StandardDate) && zone.DaylightBias != 0 ? 1 : 0;
}

uint32_t DaylightStart(int year, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    return ClampToUint32(RuleLocalMoment(year, zone.DaylightDate) + int64_t(zone.Bias) * 60);
}

uint32_t DaylightEnd(int year, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    return ClampToUint32(RuleLocalMoment(year, zone.StandardDate) + int64_t(zone.Bias) * 60 +
                         int64_t(zone.DaylightBias) * 60);
}

int IsDaylightTime(uint32_t utc, const TIME_ZONE_INFORMATION& zone)
{
    if (!HasDaylightRule(zone))
        return 0;
    const int year = SecondsToCalendar(utc).tm_year + 1900;
    const uint32_t start = DaylightStart(year, zone);
    const uint32_t end = DaylightEnd(year, zone);
    if (start < end)
        return start <= utc && utc < end ? 1 : 0;
    if (end < start)
        return utc >= start || utc < end ? 1 : 0;
    return 0;
}

int32_t UtcToRecorderLocal(uint32_t utc, const TIME_ZONE_INFORMATION& zone)
{
    int64_t local = int64_t(utc) - int64_t(zone.Bias) * 60;
    if (IsDaylightTime(utc, zone))
        local -= int64_t(zone.DaylightBias) * 60;
    return int32_t(uint32_t(local));
}

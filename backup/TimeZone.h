// Time-zone helpers over the recorder's zone record: daylight-saving
// transitions of a year, UTC to recorder-local seconds, calendar splitting
// without the C library's time-zone handling. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <ctime>

#include "backup/TimeZoneInformation.h"

// Seconds since 1970 to calendar fields (the tm layout; tm_isdst is 0).
struct tm SecondsToCalendar(uint32_t seconds);
// month 0-11, year minus 1900.
int64_t CalendarToSeconds(int second, int minute, int hour, int day, int month, int year);

// A rule whose fields lie outside month 1-12, week 1-5, weekday 0-6 or hour
// 0-23 is no rule: such values would otherwise index the month tables.
bool IsValidTransitionRule(const SYSTEMTIME& rule);
int HasDaylightRule(const TIME_ZONE_INFORMATION& zone);
uint32_t DaylightStart(int year, const TIME_ZONE_INFORMATION& zone);
uint32_t DaylightEnd(int year, const TIME_ZONE_INFORMATION& zone);
int IsDaylightTime(uint32_t utc, const TIME_ZONE_INFORMATION& zone);
int32_t UtcToRecorderLocal(uint32_t utc, const TIME_ZONE_INFORMATION& zone);

// Time helpers over a recorder's time-zone record: calendar splitting without
// the C library's time-zone handling, daylight-saving transitions, and UTC to
// recorder-local conversion. Pure functions, called from every thread.
// Seconds count from 1970 (UTC); times before 1970 are not converted.
#pragma once

#include "backup/FrameTime.h"
#include "backup/TimeZoneInformation.h"

#include <cstdint>
#include <ctime>

// Calendar fields in the layout of the C tm record; tm_isdst is always 0.
std::tm SecondsToCalendar(int64_t seconds);
// month 0-11, year minus 1900.
int64_t CalendarToSeconds(int second, int minute, int hour, int day, int month, int year);

// A rule whose fields lie outside month 1-12, week 1-5, weekday 0-6 or hour
// 0-23 is no rule: such values would otherwise index the month tables.
bool IsValidTransitionRule(const SYSTEMTIME& rule);
// 1 when the zone has a usable daylight-saving rule: both transition rules
// valid (month 1-12, week 1-5, weekday 0-6, hour 0-23), different from each
// other, and a daylight bias other than 0.
int HasDaylightRule(const TIME_ZONE_INFORMATION& zone);
// UTC seconds at which daylight saving starts / ends in the given calendar
// year (for example 2021); 0 when the zone has no daylight rule.
int64_t DaylightStart(int year, const TIME_ZONE_INFORMATION& zone);
int64_t DaylightEnd(int year, const TIME_ZONE_INFORMATION& zone);
// Seconds that clocks move forward when daylight saving starts (and back
// when it ends): the zone's daylight bias, 3600 in most zones, 1800 in some.
// 0 without a daylight rule, and for a bias that would move clocks back at
// the start (no such zone is known; nothing is then skipped or repeated).
int64_t DaylightShift(const TIME_ZONE_INFORMATION& zone);
int IsDaylightTime(int64_t utcSeconds, const TIME_ZONE_INFORMATION& zone);
LocalSeconds UtcToRecorderLocal(int64_t utcSeconds, const TIME_ZONE_INFORMATION& zone);
// Recorder-local second to UTC. A local second of the repeated span gives its
// later (standard-time) instant; one of the skipped span gives the instant
// the daylight shift before the daylight-saving start.
int64_t LocalToUtc(LocalSeconds localSeconds, const TIME_ZONE_INFORMATION& zone);
// 1 when the local second lies in the span (DaylightShift long) that clocks
// skip when daylight saving starts / that they repeat when it ends.
int IsInSkippedHour(LocalSeconds localSeconds, const TIME_ZONE_INFORMATION& zone);
int IsInRepeatedHour(LocalSeconds localSeconds, const TIME_ZONE_INFORMATION& zone);
int64_t TimeNow();

// The Win32-shaped calendar and time-zone records that backup files carry
// their recorder's zone in. Plain data; the field names are the platform's.
#pragma once

#include <cstdint>

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

struct TIME_ZONE_INFORMATION {
    int32_t Bias;  // minutes; UTC = local time + Bias
    char16_t StandardName[32];
    SYSTEMTIME StandardDate;
    int32_t StandardBias;
    char16_t DaylightName[32];
    SYSTEMTIME DaylightDate;
    int32_t DaylightBias;
};

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

// The recorder's time zone in the shape of the Win32 record the format copies
// (172 bytes): bias, names, transition dates, biases. Plain data.
#pragma once

#include <cstdint>

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;  // week of the month (1-5, 5 = last) in a transition rule
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

struct TIME_ZONE_INFORMATION {
    int32_t Bias;  // minutes; UTC = local time + bias
    char16_t StandardName[32];
    SYSTEMTIME StandardDate;
    int32_t StandardBias;
    char16_t DaylightName[32];
    SYSTEMTIME DaylightDate;
    int32_t DaylightBias;
};

static_assert(sizeof(TIME_ZONE_INFORMATION) == 172, "the record keeps its 172-byte shape");

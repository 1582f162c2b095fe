// One GPS position as the camera list shows it, and the parsing of the NMEA
// RMC sentence a metadata record carries into it. Plain functions without
// state, called on the play control's scheduler thread; no Qt.
#pragma once

#include <cstdint>
#include <string>

#include "backup/FrameTime.h"
#include "backup/TimeZoneInformation.h"

struct GpsRecord {
    FrameTime utc = 0;  // the frame's second
    // That second in the recorder's local time.
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    // Decimal degrees to 6 decimals, negative in the south; the degree,
    // minute, second and hundredth fields are always positive.
    double latitude = 0;
    int32_t latDegrees = 0;
    int32_t latMinutes = 0;
    int32_t latSeconds = 0;
    int32_t latHundredths = 0;
    char latHemisphere[2] = {};  // "N" or "S"
    double longitude = 0;        // negative in the west
    int32_t lonDegrees = 0;
    int32_t lonMinutes = 0;
    int32_t lonSeconds = 0;
    int32_t lonHundredths = 0;
    char lonHemisphere[2] = {};  // "E" or "W"
    double speedKmh = 0;
    double speedMph = 0;
    double bearing = 0;  // 0 for a course outside -360..360
};

struct NmeaDms {
    int32_t degrees = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
};

// A number field read strictly: blanks around digits with at most one point,
// a sign only where allowSign. No exponent, "inf" or "nan": those become
// doubles no angle or speed can hold. False (and 0) for anything else.
bool ParseNmeaNumber(const char* text, bool allowSign, double* value);

// ddmm.mmmm (or dddmm.mmmm) to decimal degrees, floored to 6 decimals after
// adding half a millionth. A text that is not a number reads as 0.
double NmeaToDegrees(const char* text);

// The same angle as degrees, minutes, seconds and hundredths of a second,
// rounded to the nearest hundredth with carry into seconds, minutes and
// degrees (59.999 seconds is 1 minute, never 60 seconds). Zeros for a text
// that is not a number or an angle beyond any range.
NmeaDms NmeaToDms(const char* text);

// Steps 1 to 7 of the list's sentence parsing: fields split at commas (a run
// of commas is one separator), at most 12, each cut to 59 characters; fewer
// than 10 gives false. A latitude beyond 90 degrees, a longitude beyond 180
// or a non-finite speed or course drops the sentence (false).
bool ParseGpsRecord(FrameTime second, const TIME_ZONE_INFORMATION& zone,
                    const std::string& content, GpsRecord* record);

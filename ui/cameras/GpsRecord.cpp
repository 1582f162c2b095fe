/*
 * Turns one RMC sentence and its UTC second into a display record. The text is split into fields,
 * which are then used by position: the angles go through the two degree conversions, speed and
 * course through the strict number reader. The record is filled in a local and copied out last, so
 * a rejected sentence leaves the caller's record untouched.
 */
#include "ui/cameras/GpsRecord.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "backup/TimeZone.h"

namespace {

constexpr int kMaxFields = 12;
constexpr size_t kFieldChars = 59;
constexpr int kMinFields = 10;
constexpr double kKnotsToKmh = 1.852;
constexpr double kKmhToMph = 0.621371;
// Beyond this a ddmm.mmmm text is no angle; the hundredth count stays far
// inside 64 bits and the degrees inside 32.
constexpr double kLargestNmeaAngle = 1e9;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using Fields = std::array<std::string, kMaxFields>;

// Returns how many fields were filled. Leading and trailing commas make no field, so ",a,,b,"
// gives 2, and text after the twelfth field is ignored.
int SplitFields(const std::string& content, Fields* fields)
{
    // The content is an 8-bit C text: it ends at its first NUL.
    const char* p = content.c_str();
    int count = 0;
    while (*p && count < kMaxFields) {
        while (*p == ',')
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ',')
            ++p;
        (*fields)[size_t(count++)].assign(start, std::min(size_t(p - start), kFieldChars));
    }
    return count;
}

// Reads a latitude or longitude field; false when the angle is out of range.
bool ReadAngle(const std::string& field, const std::string& hemisphere, const char* positive,
               const char* negative, double limit, double* decimal, NmeaDms* dms, char* letter)
{
    const double degrees = NmeaToDegrees(field.c_str());
    // Written as a negated comparison so that a NaN would be refused too.
    if (!(degrees <= limit))
        return false;
    *dms = NmeaToDms(field.c_str());
    if (hemisphere == positive) {
        *decimal = degrees;
        letter[0] = positive[0];
    } else {
        // 0.0 - x rather than -x, so that the equator stays +0 in "%.6f".
        *decimal = 0.0 - degrees;
        letter[0] = negative[0];
    }
    letter[1] = 0;
    return true;
}

void StoreDms(const NmeaDms& dms, int32_t* degrees, int32_t* minutes, int32_t* seconds,
              int32_t* hundredths)
{
    *degrees = dms.degrees;
    *minutes = dms.minutes;
    *seconds = dms.seconds;
    *hundredths = dms.hundredths;
}

}  // namespace

bool ParseNmeaNumber(const char* text, bool allowSign, double* value)
{
    *value = 0;
    if (!text)
        return false;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    const char* start = p;
    if (allowSign && (*p == '-' || *p == '+'))
        ++p;
    // The sign stays outside the range given to from_chars and is applied to the finished value,
    // so "+5" and "-5" both convert the digits "5".
    const char* digits = p;
    int count = 0;
    while (IsDigit(*p)) {
        ++p;
        ++count;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            ++count;
        }
    }
    const char* end = p;
    while (IsBlank(*p))
        ++p;
    // Refuses a text without digits, such as "." or a lone sign, and one with anything but blanks
    // after the number, such as "12a" or "1 2".
    if (count == 0 || *p)
        return false;
    // from_chars takes no leading '+'.
    double v = 0;
    // from_chars ignores the locale, so the point is the decimal separator on every system. It
    // must use up the whole scanned range.
    const auto result = std::from_chars(digits, end, v, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(v))
        return false;
    *value = (*start == '-') ? -v : v;
    return true;
}

// For "4807.038" v / 100 is 48.07038: 48 whole degrees, and the fraction times 100 / 60 turns
// 7.038 minutes into 0.1173, giving 48.1173. The half millionth added before the floor also keeps
// a result just below its decimal value from losing a unit.
double NmeaToDegrees(const char* text)
{
    double v = 0;
    ParseNmeaNumber(text, false, &v);
    const double whole = std::floor(v / 100);
    const double fraction = v / 100 - whole;
    const double r = whole + fraction * 100 / 60;
    return std::floor((r + 0.0000005) * 1000000) / 1000000;
}

NmeaDms NmeaToDms(const char* text)
{
    NmeaDms dms;
    double v = 0;
    // The limit is tested before the casts below, which would be undefined for a value too large
    // for the integer type.
    if (!ParseNmeaNumber(text, false, &v) || v > kLargestNmeaAngle)
        return dms;
    const double degrees = std::floor(v / 100);
    const double minutes = v - degrees * 100;
    // Everything in whole hundredths of a second, so rounding carries.
    const int64_t total = int64_t(degrees) * 360000 + int64_t(std::floor(minutes * 6000 + 0.5));
    // "4807.038" gives a total of 17322228, which splits into 48 degrees, 7 minutes, 2 seconds and
    // 28 hundredths. "4859.99999" rounds to 17640000, exactly 49 degrees.
    dms.degrees = int32_t(total / 360000);
    dms.minutes = int32_t(total / 6000 % 60);
    dms.seconds = int32_t(total / 100 % 60);
    dms.hundredths = int32_t(total % 100);
    return dms;
}

bool ParseGpsRecord(FrameTime second, const TIME_ZONE_INFORMATION& zone,
                    const std::string& content, GpsRecord* record)
{
    Fields fields;
    if (SplitFields(content, &fields) < kMinFields)
        return false;

    GpsRecord r;
    r.utc = second;
    // The clock fields come from the given second shifted to the recorder's zone, not from the
    // sentence's own time field.
    const std::tm local = SecondsToCalendar(UtcToRecorderLocal(second, zone));
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;

    NmeaDms dms;
    if (!ReadAngle(fields[3], fields[4], "N", "S", 90, &r.latitude, &dms, r.latHemisphere))
        return false;
    StoreDms(dms, &r.latDegrees, &r.latMinutes, &r.latSeconds, &r.latHundredths);
    if (!ReadAngle(fields[5], fields[6], "E", "W", 180, &r.longitude, &dms, r.lonHemisphere))
        return false;
    StoreDms(dms, &r.lonDegrees, &r.lonMinutes, &r.lonSeconds, &r.lonHundredths);

    // A speed or course that is no number reads as 0 and does not drop the sentence. 10 knots
    // become 18.52 km/h and about 11.51 mph.
    double knots = 0;
    ParseNmeaNumber(fields[7].c_str(), true, &knots);
    r.speedKmh = knots * kKnotsToKmh;
    r.speedMph = r.speedKmh * kKmhToMph;
    double bearing = 0;
    ParseNmeaNumber(fields[8].c_str(), true, &bearing);
    if (!std::isfinite(r.speedKmh) || !std::isfinite(r.speedMph) || !std::isfinite(bearing))
        return false;
    r.bearing = (bearing > 360 || bearing < -360) ? 0 : bearing;
    *record = r;
    return true;
}

// The camera list's sentence parsing, without Qt: the RMC fields into a
// GpsRecord, the field split and its limits, hostile numbers, and the
// degree/minute/second split with its carries. Run under ASan and UBSan too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/cameras/GpsRecord.h"

namespace {

// Exactly twelve comma-separated fields, so whatever a case appends after them falls beyond the
// field limit. The time 123519 in it never shows up in the expected record: the clock fields come
// from the second passed to ParseGpsRecord.
const char kExample[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";

// The sign lives in decimal alone. The parts are magnitudes and the hemisphere letter gives the
// direction, so 48.1173 south is -48.1173 with 48, 7, 2, 28 and "S".
struct Angle {
    double decimal;
    int degrees, minutes, seconds, hundredths;
    const char* hemisphere;
};

// With parsed false the members after it are never compared, which is why those cases may leave
// both angles as {} with a null hemisphere.
struct SentenceCase {
    const char* name;
    std::string content;
    bool parsed;
    Angle lat;
    Angle lon;
    double kmh;
    double bearing;
};

// An empty argument leaves two commas in a row, which the parser takes as one separator, so the
// later fields move up by one. With an empty course the date 230394 lands in the bearing's place
// and, being beyond 360, gives 0.
std::string Example(const char* lat, const char* latHem, const char* lon, const char* lonHem,
                    const char* speed = "022.4", const char* course = "084.4")
{
    return std::string("$GPRMC,123519,A,") + lat + "," + latHem + "," + lon + "," + lonHem + "," +
           speed + "," + course + ",230394,003.1,W";
}

// 4807.038 is 48 degrees and 7.038 minutes: 7.038 / 60 = 0.1173 for the decimal, and 0.038 * 60 =
// 2.28 for 2 seconds and 28 hundredths.
const Angle kLat{48.1173, 48, 7, 2, 28, "N"};
const Angle kLon{11.516667, 11, 31, 0, 0, "E"};
// Expected where an angle's text is unreadable: the value falls to 0, but the hemisphere still
// comes from the sentence.
const Angle kZeroN{0, 0, 0, 0, 0, "N"};
const Angle kZeroE{0, 0, 0, 0, 0, "E"};
// 22.4 knots * 1.852 km/h per knot.
const double kKmh = 41.4848;

std::vector<SentenceCase> Cases()
{
    std::string many(kExample);
    while (many.size() < 5000)
        many += ",x";
    // Two kinds of bad input must stay apart. Fewer than ten fields or an angle out of range
    // (9000.6 is 90.01 degrees) drops the sentence, while a number that cannot be read becomes 0
    // and the sentence is kept. The NUL case cuts the text after "4807", which leaves four fields.
    return {
        {"example", kExample, true, kLat, kLon, kKmh, 84.4},
        {"empty course: the date becomes the bearing", Example("4807.038", "N", "01131.000", "E", "022.4", ""),
         true, kLat, kLon, kKmh, 0},
        {"south and west negate only the decimals", Example("4807.038", "S", "01131.000", "W"), true,
         {-48.1173, 48, 7, 2, 28, "S"}, {-11.516667, 11, 31, 0, 0, "W"}, kKmh, 84.4},
        {"hemisphere letters are case-sensitive", Example("4807.038", "n", "01131.000", "e"), true,
         {-48.1173, 48, 7, 2, 28, "S"}, {-11.516667, 11, 31, 0, 0, "W"}, kKmh, 84.4},
        {"nine fields", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4", false, {}, {}, 0, 0},
        {"empty fields do not count", "$GPRMC,,,,4807.038,N,01131.000,E,022.4,084.4,,,", false, {}, {}, 0, 0},
        {"runs of commas are one separator", "$GPRMC,,123519,,A,4807.038,N,,01131.000,E,022.4,084.4,230394",
         true, kLat, kLon, kKmh, 84.4},
        {"fields beyond twelve are ignored", std::string(kExample) + ",extra,fields,here,1e999", true,
         kLat, kLon, kKmh, 84.4},
        {"5000 characters of fields", many, true, kLat, kLon, kKmh, 84.4},
        {"5000-digit latitude is cut and out of range", Example(std::string(5000, '9').c_str(), "N", "01131.000", "E"),
         false, {}, {}, 0, 0},
        {"latitude beyond 90", Example("9000.6", "N", "01131.000", "E"), false, {}, {}, 0, 0},
        {"latitude 90 itself", Example("9000.0", "N", "01131.000", "E"), true, {90, 90, 0, 0, 0, "N"},
         kLon, kKmh, 84.4},
        {"longitude beyond 180", Example("4807.038", "N", "18000.01", "E"), false, {}, {}, 0, 0},
        {"exponent, inf and nan read as 0", Example("1e300", "N", "inf", "E", "nan", "-1e5"), true, kZeroN,
         kZeroE, 0, 0},
        {"hex and trailing junk read as 0", Example("0x10", "N", "12abc", "E", "1.5.2", "84.4x"), true,
         kZeroN, kZeroE, 0, 0},
        {"a signed angle is no ddmm.mmmm", Example("-4807.038", "N", "+01131.000", "E"), true, kZeroN,
         kZeroE, kKmh, 84.4},
        {"blanks around numbers", Example(" 4807.038", "N", "01131.000\r\n", "E", " 22.4 ", "84.4 "), true,
         kLat, kLon, kKmh, 84.4},
        {"course beyond 360 either way", Example("4807.038", "N", "01131.000", "E", "0", "-360.5"), true, kLat,
         kLon, 0, 0},
        {"course of -360 is kept", Example("4807.038", "N", "01131.000", "E", "-0.5", "-360"), true, kLat,
         kLon, -0.926, -360},
        {"59-digit speed stays finite", Example("4807.038", "N", "01131.000", "E", std::string(59, '9').c_str()),
         true, kLat, kLon, 1e59 * 1.852, 84.4},
        {"NUL ends the text", std::string(kExample, 20) + std::string(1, '\0') + "N,01131.000,E,1,2,3,4,5",
         false, {}, {}, 0, 0},
    };
}

// The decimal's tolerance is tighter than six decimals: 11 + 31/60 lies about 3.3e-7 from the
// expected 11.516667, so the longitude passes only if the record holds the rounded value.
void ExpectAngle(const Angle& want, double decimal, int d, int m, int s, int h, const char* hemisphere)
{
    EXPECT_NEAR(decimal, want.decimal, 1e-9);
    EXPECT_EQ(d, want.degrees);
    EXPECT_EQ(m, want.minutes);
    EXPECT_EQ(s, want.seconds);
    EXPECT_EQ(h, want.hundredths);
    EXPECT_STREQ(hemisphere, want.hemisphere);
}

}  // namespace

TEST(GpsSentence, FieldsOfTheRmcSentence)
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = -60;  // UTC+1, no daylight rule
    const uint32_t second = 1700000000;  // 2023-11-14 22:13:20 UTC
    for (const SentenceCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        GpsRecord r;
        // A marker value that a dropped sentence must leave in place.
        r.utc = 7;
        // Fatal on a mismatch, because everything below relies on knowing whether the record was
        // filled.
        ASSERT_EQ(ParseGpsRecord(second, zone, c.content, &r), c.parsed);
        if (!c.parsed) {
            EXPECT_EQ(r.utc, 7) << "a dropped sentence leaves the record alone";
            continue;
        }
        EXPECT_EQ(r.utc, second);
        // Local time is UTC minus Bias, so 22:13:20 with a bias of -60 minutes becomes 23:13:20.
        EXPECT_EQ(r.hour, 23);
        EXPECT_EQ(r.minute, 13);
        EXPECT_EQ(r.second, 20);
        ExpectAngle(c.lat, r.latitude, r.latDegrees, r.latMinutes, r.latSeconds, r.latHundredths,
                    r.latHemisphere);
        ExpectAngle(c.lon, r.longitude, r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonHundredths,
                    r.lonHemisphere);
        // The relative part is for the 59-digit speed, where doubles lie far more than 1e-9 apart;
        // the absolute part keeps a usable tolerance when the expected speed is 0.
        EXPECT_NEAR(r.speedKmh, c.kmh, std::fabs(c.kmh) * 1e-12 + 1e-9);
        EXPECT_NEAR(r.speedMph, c.kmh * 0.621371, std::fabs(c.kmh) * 1e-12 + 1e-9);
        EXPECT_NEAR(r.bearing, c.bearing, 1e-9);
    }
}

TEST(GpsSentence, ExampleSpeedInMilesAndTheEquatorSign)
{
    TIME_ZONE_INFORMATION zone{};
    GpsRecord r;
    ASSERT_TRUE(ParseGpsRecord(0, zone, kExample, &r));
    EXPECT_NEAR(r.speedMph, 25.7775, 1e-4);
    // Latitude 0 in the south stays +0, so the map never gets "-0.000000".
    ASSERT_TRUE(ParseGpsRecord(0, zone, Example("0000.000", "S", "00000.000", "W"), &r));
    // The sign bit is tested because -0.0 == 0.0, so comparing values would not notice a negative
    // zero.
    EXPECT_FALSE(std::signbit(r.latitude));
    EXPECT_FALSE(std::signbit(r.longitude));
}

TEST(GpsSentence, DegreesMinutesSecondsCarry)
{
    // Text, decimal degrees and split are listed separately because the two functions differ at
    // the extremes. 4775.5 has 75.5 minutes, which carry into 48 degrees 15 minutes 30 seconds.
    struct {
        const char* text;
        double decimal;
        NmeaDms dms;
    } cases[] = {
        {"4807.038", 48.1173, {48, 7, 2, 28}},
        {"4807.03417", 48.117236, {48, 7, 2, 5}},
        // 5.996 seconds round to 6.00, not 5.100.
        {"4807.0999333", 48.118332, {48, 7, 6, 0}},
        {"4759.9999", 47.999998, {47, 59, 59, 99}},
        // 59.9994 seconds round up into the next degree, not 60 seconds or 60 minutes.
        {"4759.99999", 48.0, {48, 0, 0, 0}},
        {"4775.5", 48.258333, {48, 15, 30, 0}},
        {"0", 0, {0, 0, 0, 0}},
        {".5", 0.008333, {0, 0, 30, 0}},
        {"", 0, {0, 0, 0, 0}},
        {"1e999", 0, {0, 0, 0, 0}},
        // Degrees keep their size; the split gives up beyond any angle.
        {"99999999999", 1000000000.65, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The tolerance grows with the value, since the expected decimals are written to about six
        // places. For 99999999999, which is 999999999 degrees plus 99 minutes, it is about 1000
        // degrees, so that row checks only the magnitude.
        EXPECT_NEAR(NmeaToDegrees(c.text), c.decimal, 1e-6 * std::max(1.0, c.decimal));
        const NmeaDms dms = NmeaToDms(c.text);
        EXPECT_EQ(dms.degrees, c.dms.degrees);
        EXPECT_EQ(dms.minutes, c.dms.minutes);
        EXPECT_EQ(dms.seconds, c.dms.seconds);
        EXPECT_EQ(dms.hundredths, c.dms.hundredths);
    }
}

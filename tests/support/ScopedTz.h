// The C library's zone rules as an independent oracle for the program's own
// time helpers: TZ is set for the scope (a POSIX rule or a tz database name)
// and restored after it. Header only; not for tests that run threads reading
// the zone meanwhile.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTz {
public:
    explicit ScopedTz(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

    // The local second the zone shows for a UTC second.
    static int64_t Local(int64_t utc)
    {
        std::time_t tt = static_cast<std::time_t>(utc);
        std::tm tm{};
        localtime_r(&tt, &tm);
        return utc + tm.tm_gmtoff;
    }
    // The UTC second of a local wall time, read as daylight time (isDst 1) or
    // standard time (0) where the two differ.
    static int64_t Utc(int year, int month, int day, int hour, int minute, int isDst)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_isdst = isDst;
        return static_cast<int64_t>(mktime(&tm));
    }

private:
    bool m_had = false;
    std::string m_old;
};

/*
 * Formats a message on the stack and sends it to the debug output behind the local time.
 */
#include "media/engine/DebugLog.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/core/DebugSink.h"

void DebugLog(const char* format, ...)
{
    if (!format)
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters and a terminating zero.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so the two parts belong together.
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The remainder gives a two-digit year: 2025 becomes 25.
    platform::DebugPrintf(sizeof message + 64, "[%02d-%02d-%02d  %02d:%02d:%02d:%03d]:[Vantory] %s\r\n",
                          (local.tm_year + 1900) % 2000, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, ms, message);
}

/*
 * Formats a message into a 256-byte line, cutting longer text, then prints and flushes it.
 */
#include "gpudecode/GpuvidLog.h"

#include <cstdarg>
#include <cstdio>

void GpuvidError(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    std::fflush(stdout);
}

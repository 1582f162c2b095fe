/*
 * Formats each call's text once, sends it to the debug output and, while recording is on, appends
 * it to the list under the lock.
 */
#include "kits/record/CKitCallRecord.h"

#include <cstdarg>
#include <cstdio>

#include "platform/core/DebugSink.h"

void CKitCallRecord::Add(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Texts over 255 characters are cut, still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    platform::DebugPrintf(320, "%s: %s\n", m_kitName, text);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recording)
        m_calls.emplace_back(text);
}

void CKitCallRecord::SetRecording(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = on;
    // Switching off clears too, so take the calls first.
    m_calls.clear();
}

std::vector<std::string> CKitCallRecord::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    // Swapping empties the record, while recording stays on.
    out.swap(m_calls);
    return out;
}

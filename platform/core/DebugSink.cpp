/*
 * Lines from DebugPrintf and OutputDebugStringA end in CDebugSink::Write, which adds them to the
 * capture list, prints them to stderr, or both. Capturing and the environment switch work
 * independently, and one mutex covers the list and the printing.
 */
#include "platform/core/DebugSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
// Written under the mutex; read without it to skip formatting lines that
// nobody takes.
std::atomic<bool> g_capturing{false};
std::vector<std::string> g_captured;

bool ToStderr()
{
    // The environment is read once, on the first call; later changes to it have no effect.
    static const bool on = [] {
        const char* v = std::getenv("VANTORY_DEBUG");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

}  // namespace

void CDebugSink::Write(const char* text)
{
    if (!text || (!g_capturing.load() && !ToStderr()))
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Asked again under the lock: StopCapture may have run since the first test, and the line
    // would otherwise land in the list just cleared.
    if (g_capturing.load())
        g_captured.emplace_back(text);
    if (ToStderr()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void CDebugSink::StartCapture()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_capturing = true;
    g_captured.clear();
}

std::vector<std::string> CDebugSink::TakeCaptured()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> out;
    // The swap empties the list, but capturing stays on.
    out.swap(g_captured);
    return out;
}

void CDebugSink::StopCapture()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_capturing = false;
    g_captured.clear();
}

void DebugPrintf(size_t bufferSize, const char* format, ...)
{
    if (bufferSize == 0 || !format || (!g_capturing.load() && !ToStderr()))
        return;
    std::string buffer(bufferSize, '\0');
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), bufferSize, format, args);
    va_end(args);
    CDebugSink::Write(buffer.c_str());
}

}  // namespace platform

void OutputDebugStringA(const char* text) { platform::CDebugSink::Write(text); }

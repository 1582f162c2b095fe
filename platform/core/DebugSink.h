// Where the program's diagnostic lines go. Silent by default; with the
// environment variable VANTORY_DEBUG=1 the lines go to stderr; tests can
// capture them. The texts are the callers' own. Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

void OutputDebugStringA(const char* text);

namespace platform {

// Formats like vsnprintf into a buffer of bufferSize bytes (the text is cut
// to bufferSize - 1 characters) and writes the result to the sink.
void DebugPrintf(size_t bufferSize, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

class CDebugSink {
public:
    static void Write(const char* text);
    // Capturing keeps every line written until TakeCaptured or StopCapture.
    static void StartCapture();
    static std::vector<std::string> TakeCaptured();
    static void StopCapture();
};

}  // namespace platform

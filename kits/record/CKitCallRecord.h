// The call log of one kit stand-in: every call becomes a debug-output line
// ("IMV1: SetLens D4SST") and, while a test has recording on, an entry in a
// record the test takes. One object per kit library, called from any thread
// that uses the kit; its mutex guards the record and the flag.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class CKitCallRecord {
public:
    explicit CKitCallRecord(const char* kitName) : m_kitName(kitName) {}

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Recording is off by default, so a long-running program keeps nothing.
    void SetRecording(bool on);
    std::vector<std::string> Take();

private:
    const char* m_kitName;
    std::mutex m_mutex;
    bool m_recording = false;
    std::vector<std::string> m_calls;
};

// The whole-system processor load in percent, from the "cpu" line of a
// /proc/stat file. Each sample gives the load over the time since the one
// before it (the first over the time since Open). Not thread-safe: one
// sampling thread owns it.
#pragma once

#include <cstdint>
#include <string>

class CProcStatLoad {
public:
    explicit CProcStatLoad(std::string path = "/proc/stat");

    // Takes the first reading; false when the file cannot be read or parsed.
    bool Open();
    bool IsOpen() const { return m_open; }
    // Percent 0..100 since the previous reading, or -1 on any failure.
    int Sample();

    // Busy and total jiffies from the text of a /proc/stat file.
    static bool ParseCpuLine(const std::string& text, uint64_t& busy, uint64_t& total);
    // Percent busy between two readings (0 when no time passed).
    static int LoadBetween(uint64_t busy0, uint64_t total0, uint64_t busy1, uint64_t total1);

private:
    bool Read(uint64_t& busy, uint64_t& total) const;

    std::string m_path;
    bool m_open = false;
    uint64_t m_busy = 0;
    uint64_t m_total = 0;
};

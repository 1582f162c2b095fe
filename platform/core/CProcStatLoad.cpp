/*
 * Turns the running counters of a stat file into a load percentage. Open stores a first busy and
 * total pair; Sample reads a new pair, compares the two and keeps the new one. A failed read
 * leaves the stored pair alone, so the next good sample covers the longer span.
 */
#include "platform/core/CProcStatLoad.h"

#include <fstream>
#include <sstream>
#include <utility>

CProcStatLoad::CProcStatLoad(std::string path) : m_path(std::move(path)) {}

bool CProcStatLoad::ParseCpuLine(const std::string& text, uint64_t& busy, uint64_t& total)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // The exact match passes over the per-processor lines such as cpu0.
        if (name != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal; guest time is already
        // counted in user and nice.
        uint64_t v[8] = {};
        int n = 0;
        while (n < 8 && (fields >> v[n]))
            ++n;
        // Idle is the fourth field, so fewer than four give no usable reading.
        if (n < 4)
            return false;
        total = 0;
        for (int i = 0; i < n; ++i)
            total += v[i];
        // Waiting for I/O counts as idle: 10 0 10 70 10 gives total 100, idle 80, busy 20.
        const uint64_t idle = v[3] + (n > 4 ? v[4] : 0);
        busy = total - idle;
        return true;
    }
    return false;
}

int CProcStatLoad::LoadBetween(uint64_t busy0, uint64_t total0, uint64_t busy1, uint64_t total1)
{
    // Counters that stood still or went back give 0, which also keeps the unsigned differences
    // from wrapping and the divisor above zero.
    if (total1 <= total0 || busy1 < busy0)
        return 0;
    const uint64_t dTotal = total1 - total0;
    const uint64_t dBusy = busy1 - busy0;
    if (dBusy >= dTotal)
        return 100;
    // Half the divisor rounds to the nearest percent: 1 of 8 gives 104 / 8 = 13.
    return static_cast<int>((dBusy * 100 + dTotal / 2) / dTotal);
}

bool CProcStatLoad::Read(uint64_t& busy, uint64_t& total) const
{
    std::ifstream f(m_path);
    if (!f)
        return false;
    std::stringstream ss;
    ss << f.rdbuf();
    return ParseCpuLine(ss.str(), busy, total);
}

bool CProcStatLoad::Open()
{
    m_open = Read(m_busy, m_total);
    return m_open;
}

int CProcStatLoad::Sample()
{
    if (!m_open)
        return -1;
    uint64_t busy = 0, total = 0;
    if (!Read(busy, total))
        return -1;
    const int load = LoadBetween(m_busy, m_total, busy, total);
    m_busy = busy;
    m_total = total;
    return load;
}

/*
 * Gives the benchmarks their elapsed time from a steady clock and a baseline read that counts a
 * file's bytes.
 */
#include "BenchRead.h"

#include <cstdio>
#include <vector>

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

uint64_t PlainRead(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t total = 0;
    uint8_t sum = 0;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
        total += n;
        sum ^= buffer[n - 1];
    }
    std::fclose(f);
    // The mask makes the second term 0, so the count returns unchanged.
    return total + (sum & 0);
}

// What the Kav benchmarks measure against: a plain sequential read of a file,
// and the seconds since a start. Run on the benchmark's main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

double Seconds(std::chrono::steady_clock::time_point since);
// Reads the whole file in 1 MiB pieces; the bytes read, or 0 on failure.
uint64_t PlainRead(const std::string& path);

// The reader benchmark's loading cases: opening a Kav file of 160,000 key
// frames and as many segments, and reading a 2.6 MB list file with every key
// the loader asks for, each beside a plain read of the same file. Run from
// the benchmark's main thread.
#pragma once

#include <string>

// Prints the times and their ratios to the plain reads.
void RunLoadingCases(const std::string& folder, int rounds);

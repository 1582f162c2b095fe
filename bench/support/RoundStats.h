// Figures of a benchmark measured in interleaved rounds: every round measures
// each figure once, back to back, so that all figures of a round meet the same
// machine. The median over the rounds is the figure; the spread (lowest and
// highest round) shows how far a single round could have misled.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct RoundFigure {
    double median = 0, lowest = 0, highest = 0;
    size_t rounds = 0;
};

inline RoundFigure Summarise(std::vector<double> values)
{
    RoundFigure f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    f.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    f.lowest = values.front();
    f.highest = values.back();
    f.rounds = n;
    return f;
}

// "label: median 1.234 (spread 1.100-1.300 over 7 rounds) note"
inline void PrintFigure(const std::string& label, const std::vector<double>& values,
                        const char* note = "")
{
    const RoundFigure f = Summarise(values);
    if (f.rounds == 0) {
        std::printf("%s: no rounds counted %s\n", label.c_str(), note);
        return;
    }
    std::printf("%s: median %.3f (spread %.3f-%.3f over %zu rounds) %s\n", label.c_str(), f.median,
                f.lowest, f.highest, f.rounds, note);
}

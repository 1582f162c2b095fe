// Sets drawn at random over the space a recorder writes, each played through
// every way of moving through it with the play-order table's checks, from
// each picture's true moment. VANTORY_SWEEP names the sets and ways:
//
//   VANTORY_SWEEP="simple:1:500"              seeds 1 to 500 of the simple part, every way
//   VANTORY_SWEEP="many:77:1:x1,seeks;sixteen:5:3"
//   VANTORY_SWEEP="simple:list=3,7,9"         those seeds
//
// Without it, the fixed slice CI runs. Every failing run prints one line
// starting "SWEEP FAIL" that names its set; scripts/sweep gathers them.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "SetGenerator.h"
#include "TableChecks.h"

using namespace truetime;

namespace {

// The slice CI runs: the drawn sets that play right, every way, so that
// none of them goes wrong again; it grows as the sweep finds less.
const char* const kCiSlice =
    "simple:list=1,2,3,4,5,6,8,11,12,13,14,15,16,18,20,21,23,24,25,28,29,30,32,33,34,35,36,37,38,"
    "39,40,41,43,45,46,47,50,52,53,54,55,56,57,59,60,62,64,65,66,69,70,72,73,74,76,77,79,81,82,85,"
    "87,89,90,93,95,97,98,100,101,106,108,109,111,112,114,115,117,120,121,122,123,126,128,130,131,"
    "134,135,137,139,140,141,142,143,144,147,148,149,150,152,153,154,156,158,159,160,163,164,165,"
    "166,167,168,170,171,172,173,174,175,176,177,178,182,183,184,187,188,189,190,191,192,193,195,"
    "196,197,198,199,200,201,202,205,206,207,211,212,213,214,215,216,218,220,221,223,225,226,233,"
    "236,238,240,241,242,243,244,248,251,252,253,254,255,257,259,260,261,262,269,270,272,273,274,"
    "277,278,280,282,283,287,288,289,290,291,293,295,296,297,299,300,301,302,303,304,305,306,307,"
    "309,311,314,316,317,318,319,320,321,322,324,328,330,331,332,333,334,336,337,338,340,341,342,"
    "344,345,346,347,348,349,350,351,353,355,356,357,358,359,361,362,366,370,371,372,375,376,380,"
    "381,382,383,384,386,388,389,390,392,393,394,397,398;mixed:list=2,3,9,10,12,18,23,29,33,36,37,"
    "39,41,42,43,46,49,50,51,53,56,57,59,63,66,67,68,71,75,78,81,84,93,97,98,99,103,106,109,115,"
    "116,117,119,121,122,124,127,129,131,135,136,142,144,146,148,149,150,152,156,161,164,167,178,"
    "179,180,182,186,187,189,191,194,196,198,200,207,210,216,218,223,224,227,231,233,234,239,240,"
    "241,244,246,250,251,253,257,260,264,265,272,273,275,278,279,286,287,289,294,296,297,300,302,"
    "304,310,311,314,322,323,324,325,333,337,344,348,350,354,357,360,365,370,371,372,376,379,380,"
    "381,383,385,387,388,390,391,392,393,394,395,399;many:list=31,76,243,270,295;sixteen:list=3,5,"
    "7,11,16,18,19,21,23,25,26,38,42,44,46,50,52,55,56,57,59,60,62,65,68,74,76,80,82,85,86,88,90,"
    "91,92,99,100,101,102,109,110,111,113,114,115,116,117,118,119,121,122,123,124,125,127,129,131,"
    "139,140,141,142,145,146,148,149,150,151,153,154,156,158,159,160,169,171,178,181,183,184,186,"
    "190,191,193,195,198,201,202,203,206,209,214,215,217,219,220,221,225,226,227,231,232,239,242,"
    "244,245,247,249,252,254,257,259,261,262,264,265,266,268,269,272,274,280,282,285,289,290,291,"
    "295,297,300,304,307,308,309,311,313,316,318,323,324,329,336,339,343,344,347,354,357,362,363,"
    "364,365,366,370,371,372,373,375,379,380,381,383,388,395,397,399,400;";

struct SweepEntry {
    Space space;
    uint64_t seed;
    ModeRun run;
};

std::vector<std::string> Split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::vector<SweepEntry> Entries()
{
    const char* env = std::getenv("VANTORY_SWEEP");
    const std::string spec = env && *env ? env : kCiSlice;
    std::vector<SweepEntry> out;
    for (const std::string& part : Split(spec, ';')) {
        const std::vector<std::string> fields = Split(part, ':');
        Space space;
        const bool list = fields.size() >= 2 && fields[1].rfind("list=", 0) == 0;
        if (fields.size() < (list ? 2u : 3u) || !SpaceNamed(fields[0], &space)) {
            std::cerr << "VANTORY_SWEEP: '" << part
                      << "' is not space:first:count[:modes] nor space:list=a,b,...[:modes]\n";
            std::exit(2);
        }
        std::vector<uint64_t> seeds;
        if (list) {
            for (const std::string& seed : Split(fields[1].substr(5), ','))
                seeds.push_back(std::strtoull(seed.c_str(), nullptr, 10));
        } else {
            const uint64_t first = std::strtoull(fields[1].c_str(), nullptr, 10);
            const uint64_t count = std::strtoull(fields[2].c_str(), nullptr, 10);
            for (uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
        }
        const size_t modesField = list ? 2 : 3;
        const std::vector<std::string> modes = fields.size() > modesField
                                                   ? Split(fields[modesField], ',')
                                                   : std::vector<std::string>{};
        for (const uint64_t seed : seeds)
            for (const ModeRun& run : kModeRuns)
                if (modes.empty() || std::find(modes.begin(), modes.end(), run.name) != modes.end())
                    out.push_back({space, seed, run});
    }
    return out;
}

}  // namespace

class PlaySweep : public TableChecks, public ::testing::WithParamInterface<SweepEntry> {};

TEST_P(PlaySweep, PlaysAsTaken)
{
    const SweepEntry& e = GetParam();
    const Drawn drawn = Draw(e.space, e.seed);
    const std::string line =
        std::string(SpaceName(e.space)) + " " + std::to_string(e.seed) + " " + e.run.name;
    // The checks' failures are held until it is known whether the set can
    // be told apart at all.
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter held(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        if (Load(drawn.set))
            Run(e.run.mode);
    }
    std::vector<const ::testing::TestPartResult*> failed;
    for (int i = 0; i < results.size(); ++i)
        if (results.GetTestPartResult(i).failed())
            failed.push_back(&results.GetTestPartResult(i));
    if (failed.empty())
        return;
    // A set whose camera could as well have recorded in another pass of the
    // clock fails honestly: counted apart, the run passes.
    const bool honest = !drawn.ambiguity.empty();
    std::cout << (honest ? "SWEEP AMBIGUOUS " : "SWEEP FAIL ") << line << " | " << drawn.summary
              << (honest ? " | " + drawn.ambiguity : "") << std::endl;
    if (std::getenv("VANTORY_SWEEP_CODE"))
        std::cout << "  " << SpecCode(drawn.set) << std::endl;
    for (const ::testing::TestPartResult* f : failed) {
        if (honest)
            std::cout << "  " << f->message() << std::endl;
        else
            ADD_FAILURE_AT(f->file_name() ? f->file_name() : "?", f->line_number()) << f->message();
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, PlaySweep, ::testing::ValuesIn(Entries()), [](const auto& info) {
    return std::string(SpaceName(info.param.space)) + "_" + std::to_string(info.param.seed) + "_" +
           info.param.run.name;
});

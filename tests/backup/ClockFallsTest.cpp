// Where the recorder's clock was put back, told from the stamps of the video
// frames in the order they are stored: B-frames stored after the picture they
// lean on are not falls of the clock, whatever was read before them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/CClockFalls.h"

namespace {

struct FallsCase {
    std::string name;
    std::vector<int64_t> stamps;  // ms, in stored order
    std::vector<int64_t> falls;   // what Next gives for each
};

TEST(ClockFallsTest, TellsFallsFromReorderedPictures)
{
    const std::vector<FallsCase> cases = {
        // I P B B P B B at 20 a second, from the very first frame a reader
        // ever read: the first B lies between the key frame and the P.
        {"B-frames from the first group",
         {500, 650, 550, 600, 800, 700, 750, 950, 850, 900},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no B-frames, set back 0.15 s onto a picture read",
         {400, 450, 500, 550, 450, 500},
         {0, 0, 0, 0, 150, 0}},
        {"no B-frames, set back between two pictures",
         {400, 450, 500, 550, 425, 475},
         {0, 0, 0, 0, 175, 0}},
        {"B-frames, set back 1 s after a group",
         {500, 650, 550, 600, 800, 700, 750, 950, 850, 900, 0, 150, 50, 100},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0, 0}},
    };
    for (const FallsCase& c : cases) {
        CClockFalls falls;
        std::vector<int64_t> got;
        for (const int64_t stamp : c.stamps) got.push_back(falls.Next(stamp));
        EXPECT_EQ(got, c.falls) << c.name;
    }
}

}  // namespace

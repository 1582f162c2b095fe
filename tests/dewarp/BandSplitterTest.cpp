// The band split, and that the pictures do not depend on it.
#include "DewarpFixture.h"
#include "dewarp/CBandSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using dewarptest::EngineRig;
using dewarptest::RenderSetup;
using warplens::CBandSplitter;

namespace {

// Runs one splitter and returns its bands in ascending order. Helper threads may report in any
// order, so the list is sorted before it can be compared. lastCaller is written only when the
// calling thread itself ran a band; otherwise it keeps the id it came with.
std::vector<std::pair<int, int>> Split(int bands, int units, std::thread::id* lastCaller = nullptr) {
    CBandSplitter splitter(bands);
    std::mutex m;
    std::vector<std::pair<int, int>> seen;
    const auto caller = std::this_thread::get_id();
    splitter.Run(units, [&](int first, int end) {
        // The callback can run on several threads at once, and both seen and lastCaller are shared
        // between them.
        std::lock_guard<std::mutex> lock(m);
        seen.emplace_back(first, end);
        if (lastCaller && std::this_thread::get_id() == caller) *lastCaller = caller;
    });
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST(BandSplitter, CallerTakesTheLastBandAndTheRemainder) {
    std::thread::id callerRan;
    // 15 units over 8 bands give 15 / 8 = 1 unit each. Bands 0 to 6 take one unit, and the last
    // starts at 7 and takes the remaining 8.
    const auto bands = Split(8, 15, &callerRan);
    ASSERT_EQ(bands.size(), 8u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bands[i], std::make_pair(i, i + 1));
    EXPECT_EQ(bands[7], std::make_pair(7, 15));
    EXPECT_EQ(callerRan, std::this_thread::get_id());
}

TEST(BandSplitter, FewerUnitsThanBandsAllGoToTheCaller) {
    EXPECT_EQ(Split(4, 3), (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(Split(1, 5), (std::vector<std::pair<int, int>>{{0, 5}}));
    EXPECT_TRUE(Split(4, 0).empty());
}

TEST(BandSplitter, BandCountIsLimitedTo32) {
    EXPECT_EQ(CBandSplitter(100).Bands(), 32);
    const int automatic = CBandSplitter().Bands();
    EXPECT_GE(automatic, 1);
    EXPECT_LE(automatic, 32);
}

// The helper threads outlive a Run: reuse, fewer and more units, and a change
// of band count must each still cover every unit exactly once.
TEST(BandSplitter, KeptHelpersServeEveryLaterRun) {
    CBandSplitter splitter(8);
    // Each pair is a band count and a unit count. The sequence goes up and down in both, with runs
    // of too few or no units between full ones, so that a helper left over from an earlier step
    // would show as a missed or doubled unit.
    const int plan[][2] = {{8, 100}, {8, 3}, {8, 0}, {8, 15}, {4, 40}, {32, 64}, {32, 7}, {2, 9}, {8, 800}};
    for (const auto& step : plan) {
        splitter.SetBands(step[0]);
        for (int repeat = 0; repeat < 3; ++repeat) {
            std::vector<int> hits(step[1], 0);
            std::mutex m;
            splitter.Run(step[1], [&](int first, int end) {
                std::lock_guard<std::mutex> lock(m);
                for (int u = first; u < end; ++u) ++hits[u];
            });
            for (int u = 0; u < step[1]; ++u)
                ASSERT_EQ(hits[u], 1) << "bands " << step[0] << " units " << step[1] << " unit " << u;
        }
    }
}

TEST(BandSplitter, AThrowingBandStaysInsideItsThread) {
    CBandSplitter splitter(4);
    // 8 units over 4 bands make bands of 2, so first == 2 is the second band. The caller runs the
    // last one, 6 to 8, so the exception arises on a helper thread.
    EXPECT_NO_THROW(splitter.Run(8, [](int first, int) {
        if (first == 2) throw std::runtime_error("band");
    }));
}

// Renders and builds give the same bytes however the rows are split.
TEST(BandSplitter, SameOutputFor1_2_8_And32Bands) {
    const RenderSetup setups[] = {
        {0, 3, 1280, 960, 4, 1280, 960, 4, 1},
        {1, 5, 1600, 1200, 4, 1280, 960, 3, 0},
        {2, 6, 1600, 1200, 4, 1280, 960, 4, 1},
        {0, 2, 1280, 960, 4, 1280, 960, 4, 1},
        {2, 4, 800, 600, 3, 640, 480, 4, 0},
    };
    for (const RenderSetup& s : setups) {
        std::vector<unsigned char> first;
        std::vector<int32_t> firstMap;
        for (int bands : {1, 2, 8, 32}) {
            EngineRig rig;
            ASSERT_EQ(rig.Prepare(s, bands), 1);
            ASSERT_EQ(rig.Update(), 1);
            const auto& m = rig.engine.Maps();
            // The rig ends with each pass of the loop, so the maps are copied out, X entries first
            // and then Y, to be compared with the next band count.
            std::vector<int32_t> map(m.mapX, m.mapX + m.width * m.height);
            map.insert(map.end(), m.mapY, m.mapY + m.width * m.height);
            // The pass with 1 band finds first empty and becomes the reference for 2, 8 and 32.
            if (first.empty()) {
                first = rig.out;
                firstMap = map;
            } else {
                EXPECT_EQ(rig.out, first) << "view " << s.view << " bands " << bands;
                EXPECT_EQ(map, firstMap) << "view " << s.view << " bands " << bands;
            }
        }
    }
}

}  // namespace

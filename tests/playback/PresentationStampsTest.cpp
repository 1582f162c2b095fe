// Stamps handed to pictures in the order they come out, when frames stored
// after a key frame but shown before it are left out unfed: whichever order
// the recorder stamped in, the key frame's picture must carry the stamp a
// continuous play would have given it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backup/CMediaFrame.h"
#include "playback/CPresentationStamps.h"

namespace {

std::unique_ptr<CMediaFrame> Frame(uint32_t second, uint32_t ms, bool key)
{
    FrameInfo info{};
    info.kind = key ? FRAME_KIND_KEY : 0;
    info.time = second;
    info.milliseconds = ms;
    return std::make_unique<CMediaFrame>(info, 0, nullptr, 0);
}

struct Case {
    const char* name;
    // Stored order: the key frame, two left out, then a reference frame.
    uint32_t key, skipped1, skipped2, next;
    // The stamps (ms past second 10) the key frame's and the next picture show.
    uint32_t keyShown, nextShown;
};

TEST(PresentationStampsTest, LeftOutLeadingFramesLeaveTheKeyFrameItsPlaceInShowingOrder)
{
    const Case cases[] = {
        // Stamped in stored order: the key frame is shown third of the four.
        {"stored order", 0, 200, 400, 600, 400, 600},
        // Stamped in showing order: the left-out ones come before the key.
        {"showing order", 400, 0, 200, 800, 400, 800},
    };
    for (const Case& c : cases) {
        CPresentationStamps stamps;
        auto key = Frame(10, c.key, true);
        auto skipped1 = Frame(10, c.skipped1, false);
        auto skipped2 = Frame(10, c.skipped2, false);
        auto next = Frame(10, c.next, false);
        stamps.Fed(*key);
        stamps.Skipped(*skipped1);
        stamps.Skipped(*skipped2);
        stamps.Fed(*next);
        stamps.Restamp(*key);
        stamps.Restamp(*next);
        EXPECT_EQ(key->GetInfo().milliseconds, c.keyShown) << c.name;
        EXPECT_EQ(next->GetInfo().milliseconds, c.nextShown) << c.name;
        EXPECT_EQ(stamps.GetCount(), 0u) << c.name << ": a stamp still waits";
    }
}

TEST(PresentationStampsTest, ALeftOutFrameWithNothingWaitingOrWithoutAStampChangesNothing)
{
    CPresentationStamps stamps;
    auto lone = Frame(10, 200, false);
    stamps.Skipped(*lone);
    EXPECT_EQ(stamps.GetCount(), 0u);

    auto key = Frame(10, 0, true);
    auto unstamped = Frame(10, 1000, false);
    stamps.Fed(*key);
    stamps.Skipped(*unstamped);
    stamps.Restamp(*key);
    EXPECT_EQ(key->GetInfo().milliseconds, 0u);
}

}  // namespace

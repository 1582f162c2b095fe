// Stamps handed to pictures in the order they come out, when frames stored
// after a key frame but shown before it are left out unfed: whichever order
// the recorder stamped in, the key frame's picture must carry the stamp a
// continuous play would have given it.
#include <gtest/gtest.h>

#include <algorithm>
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

// A decoder that holds h pictures back: each frame fed beyond h lets out the
// held picture first in showing order; the rest come out at the end. Stored
// order: P0 P1 K B B' P2; shown P0 P1 B B' K P2. Whichever order the recorder
// stamped in, a picture must show the stamp continuous play gives its place
// in showing order (ms 100 to 600), with the left-out frames' places empty.
struct Stored {
    const char* name;
    int shownAt;  // place in showing order
    bool key;
};
constexpr Stored kStored[] = {{"P0", 0, false}, {"P1", 1, false}, {"K", 4, true},
                              {"B", 2, false},  {"B'", 3, false}, {"P2", 5, false}};

TEST(PresentationStampsTest, PicturesKeepTheirPlaceWhateverTheNumberTheDecoderHoldsBack)
{
    struct LeftOut {
        const char* name;
        std::vector<int> stored;  // indexes into kStored
    };
    const LeftOut leftOuts[] = {{"B", {3}}, {"B and B'", {3, 4}}, {"none", {}}};
    for (const bool storedOrder : {true, false}) {
        for (const LeftOut& leftOut : leftOuts) {
            for (const size_t held : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message()
                             << (storedOrder ? "stamped in stored order" : "stamped as shown")
                             << ", " << leftOut.name << " left out, " << held << " held back");
                CPresentationStamps stamps;
                std::vector<std::unique_ptr<CMediaFrame>> frames;
                std::vector<size_t> inDecoder;  // indexes into frames
                std::vector<std::pair<int, uint32_t>> shown;  // place, ms
                auto out = [&] {
                    const auto first = std::min_element(
                        inDecoder.begin(), inDecoder.end(),
                        [](size_t a, size_t b) { return kStored[a].shownAt < kStored[b].shownAt; });
                    const size_t i = *first;
                    inDecoder.erase(first);
                    stamps.Restamp(*frames[i]);
                    shown.push_back({kStored[i].shownAt, frames[i]->GetInfo().milliseconds});
                };
                for (size_t i = 0; i < std::size(kStored); ++i) {
                    const int place = storedOrder ? int(i) : kStored[i].shownAt;
                    frames.push_back(Frame(10, uint32_t(place + 1) * 100, kStored[i].key));
                    const auto& skip = leftOut.stored;
                    if (std::find(skip.begin(), skip.end(), int(i)) != skip.end()) {
                        stamps.Skipped(*frames[i]);
                        continue;
                    }
                    stamps.Fed(*frames[i]);
                    inDecoder.push_back(i);
                    if (inDecoder.size() > held)
                        out();
                }
                while (!inDecoder.empty())
                    out();
                for (size_t k = 0; k < shown.size(); ++k) {
                    EXPECT_EQ(shown[k].second, uint32_t(shown[k].first + 1) * 100)
                        << "picture " << k << " shown, place " << shown[k].first;
                }
                EXPECT_EQ(stamps.GetCount(), 0u);
            }
        }
    }
}

// A decoder that never gives a picture leaves no more stamps waiting than
// any decoder could hold back.
TEST(PresentationStampsTest, StampsOfPicturesThatNeverComeAreBounded)
{
    CPresentationStamps stamps;
    std::vector<std::unique_ptr<CMediaFrame>> frames;
    for (uint32_t i = 0; i < 1000; ++i) {
        frames.push_back(Frame(10 + i / 10, i % 10 * 100, i % 10 == 0));
        stamps.Fed(*frames.back());
    }
    EXPECT_LE(stamps.GetCount(), CPresentationStamps::kMaxHeldPictures);
}

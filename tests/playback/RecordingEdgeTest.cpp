// The pictures at the edge between two recordings, in simulated time: a clock
// set back between them, a plain gap, or none. The test knows when each
// picture was taken; every tile must show the last picture of the earlier
// recording and the first of the later one, each for its time (the spacing
// of the pictures around it in its own recording), in forward play at x1 and
// in backward play, where key frames only are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlaySimulation.h"

namespace {

constexpr int kFps = 10;
constexpr int kSeconds = 10;
constexpr int kFrames = kFps * kSeconds;
constexpr int64_t kStepMs = 1000 / kFps;

struct EdgeCase {
    const char* name;
    // The later recording's first stamp and the moment it was taken, in
    // seconds after the earlier recording's start.
    uint32_t laterStamp;
    uint32_t laterTaken;
    // Both recordings in one file, with no segments of their own (the
    // writer's one spans the file).
    bool oneFile = false;
    // In one file, each recording with its segment: a gap between segments
    // of one file is no recording's.
    bool ownSegments = false;
};

const EdgeCase kEdges[] = {
    {"clock set back 10 s", kSeconds - 10, kSeconds},
    {"clock set back 10 s in one file", kSeconds - 10, kSeconds, true},
    {"clock set back 5 s", kSeconds - 5, kSeconds},
    {"gap of 5 s", kSeconds + 5, kSeconds + 5},
    {"gap of 5 s in one file", kSeconds + 5, kSeconds + 5, true, true},
    {"back to back", kSeconds, kSeconds},
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

// One picture as recorded: its number, when it was taken, whether it is a key frame.
struct Truth {
    uint8_t number;
    int64_t takenMs;
    bool key;
};

}  // namespace

class RecordingEdgeTest : public PlaySimulationTest,
                          public ::testing::WithParamInterface<EdgeCase> {
protected:
    // Two channels of the same recorder: two files, one recording each.
    void SetUp() override
    {
        PlaySimulationTest::SetUp();
        const EdgeCase& c = GetParam();
        std::vector<uint32_t> times;
        for (int n = 0; n < 2 * kFrames; ++n)
            times.push_back(uint32_t(n < kFrames ? 0 : c.laterStamp * 1000) +
                            uint32_t((n % kFrames) * kStepMs));
        for (int32_t id = 1; id <= 2; ++id) {
            if (c.oneFile) {
                std::vector<std::pair<uint32_t, uint32_t>> segments;
                if (c.ownSegments)
                    segments = {{kT0, kT0 + kSeconds},
                                {kT0 + c.laterStamp, kT0 + c.laterStamp + kSeconds}};
                AddChannel(id, {{.start = kT0, .gop = kFps, .segments = segments, .times = times}});
                continue;
            }
            AddChannel(id, {{.start = kT0,
                             .frames = kFrames,
                             .fps = kFps,
                             .gop = kFps,
                             .segmentEnd = kT0 + kSeconds},
                            {.start = kT0 + c.laterStamp,
                             .frames = kFrames,
                             .fps = kFps,
                             .gop = kFps,
                             .segmentEnd = kT0 + c.laterStamp + kSeconds}});
        }
        for (int n = 0; n < 2 * kFrames; ++n) {
            const int64_t base = n < kFrames ? 0 : int64_t(c.laterTaken) * 1000;
            m_truth.push_back({uint8_t(n), base + (n % kFrames) * kStepMs, n % kFps == 0});
        }
        m_control_viewer.layout = 1;
        m_control_viewer.lastCommand = 3;
    }

    // Plays from the first picture (forward) or the last until play asks
    // for its pause; every picture handed to a tile.
    std::vector<Delivered> PlayAll(int32_t forward)
    {
        m_control_viewer.speed = forward ? 1 : -1;
        const uint32_t from = forward ? kT0 : kT0 + GetParam().laterStamp + kSeconds - 1;
        m_control_viewer.currentTime = from;
        InsertAll(from, forward);
        m_control->Play(from, 1, forward, 1);
        std::vector<Delivered> out;
        for (int i = 0; i < 60000 && m_control_viewer.pauses.load() == 0; ++i) {
            Tick();
            for (const Delivered& d : m_recorder.Take()) {
                out.push_back(d);
                m_control_viewer.currentTime = d.second;
            }
        }
        return out;
    }

    const Truth* TruthOf(uint8_t number) const
    {
        for (const Truth& t : m_truth)
            if (t.number == number)
                return &t;
        return nullptr;
    }

    // Each tile shows the expected pictures once each, in order, and each
    // stays on its tile for its time (`spacing`, the distance to its
    // neighbour in its own recording) before the next comes, but not for
    // the time between two recordings.
    void ExpectShownForTheirTime(const std::vector<Delivered>& shown,
                                 const std::vector<Truth>& expected, int64_t spacing)
    {
        for (int32_t tile = 0; tile < 2; ++tile) {
            SCOPED_TRACE("tile " + std::to_string(tile));
            std::vector<Delivered> own;
            for (const Delivered& d : shown)
                if (d.tile == tile && (own.empty() || own.back().number != d.number))
                    own.push_back(d);
            std::string seen;
            for (const Delivered& d : own)
                seen += " #" + std::to_string(d.number) + "@" + std::to_string(d.at);
            ASSERT_EQ(own.size(), expected.size()) << seen;
            for (size_t i = 0; i < own.size(); ++i) {
                ASSERT_EQ(own[i].number, expected[i].number) << "picture " << i << ":" << seen;
                if (i + 1 == own.size())
                    continue;
                const int64_t onScreen = int64_t(own[i + 1].at - own[i].at);
                EXPECT_GE(onScreen, spacing * 9 / 10)
                    << "#" << int(own[i].number) << " taken at " << expected[i].takenMs
                    << " ms was shown for " << onScreen << " ms only";
                EXPECT_LE(onScreen, spacing + 300)
                    << "#" << int(own[i].number) << " taken at " << expected[i].takenMs
                    << " ms stood " << onScreen << " ms";
            }
        }
    }

    std::vector<Truth> m_truth;
};

// Forward at x1 every picture of both recordings, in the order they were
// taken; backward, every key frame in the reverse order.
TEST_P(RecordingEdgeTest, ForwardAtX1EveryPictureShowsForItsTime)
{
    std::vector<Truth> expected = m_truth;
    ExpectShownForTheirTime(PlayAll(1), expected, kStepMs);
}

TEST_P(RecordingEdgeTest, BackwardEveryKeyFrameShowsForItsTime)
{
    std::vector<Truth> expected;
    for (auto t = m_truth.rbegin(); t != m_truth.rend(); ++t)
        if (t->key)
            expected.push_back(*t);
    ExpectShownForTheirTime(PlayAll(0), expected, kFps * kStepMs);
}

INSTANTIATE_TEST_SUITE_P(Edges, RecordingEdgeTest, ::testing::ValuesIn(kEdges),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

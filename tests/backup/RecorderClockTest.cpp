// A recorder has one clock. Its cameras take pictures at the same moments,
// each with its key frames at its own phase, and stamp them with what that
// clock reads; now and then the clock is corrected. Written here from the
// moment each picture was taken, the sets are laid out and read as the
// player does, and every picture's play time must follow the moment it was
// taken: none falls back or lands on another's, and pictures of different
// cameras taken at one moment play at one time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KavTestFiles.h"
#include "backup/CFileGroup.h"
#include "backup/CPlayOrder.h"

namespace {

constexpr int64_t kT0 = 1'700'000'000;
constexpr int64_t kStepMs = 50;  // twenty pictures a second
constexpr int64_t kKeyMs = 1000;

// The clock moved by `byMs` (negative: set back) at true moment `atMs`. A
// move forward just at every camera's key frame reads as a gap in recording.
struct Move {
    int64_t atMs;
    int64_t byMs;
    bool readsAsGap = false;
};

struct Camera {
    std::vector<std::pair<int64_t, int64_t>> recordings;  // true ms, [from, to)
    int64_t phaseMs = 0;                                  // of its key frames
    std::vector<int64_t> fileBreaks;                      // true ms where a new file starts
};

Camera Cam(std::vector<std::pair<int64_t, int64_t>> recordings, int64_t phaseMs = 0,
           std::vector<int64_t> fileBreaks = {})
{
    return {std::move(recordings), phaseMs, std::move(fileBreaks)};
}

struct Picture {
    int64_t trueMs;
    int64_t stampMs;  // from kT0
    bool key;
};

int64_t Stamp(int64_t trueMs, const std::vector<Move>& moves)
{
    int64_t s = trueMs;
    for (const Move& m : moves)
        if (trueMs >= m.atMs)
            s += m.byMs;
    return s;
}

std::vector<Picture> Pictures(const Camera& c, const std::vector<Move>& moves)
{
    std::vector<Picture> out;
    for (const auto& [from, to] : c.recordings)
        for (int64_t t = from; t < to; t += kStepMs) {
            const int64_t phase = ((t - c.phaseMs) % kKeyMs + kKeyMs) % kKeyMs;
            const bool fileStart = std::find(c.fileBreaks.begin(), c.fileBreaks.end(), t) != c.fileBreaks.end();
            out.push_back({t, Stamp(t, moves), phase == 0 || t == from || fileStart});
        }
    return out;
}

// Each file's frames, with a segment for each run of the clock in it.
std::vector<CKavWriter> Files(const Camera& c, const std::vector<Picture>& pictures)
{
    std::vector<CKavWriter> files(1);
    size_t brk = 0;
    int64_t runStart = 0, runEnd = 0;
    bool open = false;
    auto closeRun = [&] {
        if (open)
            files.back().AddSegment(2, uint32_t(kT0 + runStart / 1000), uint32_t(kT0 + runEnd / 1000));
        open = false;
    };
    int64_t last = 0;
    for (const Picture& p : pictures) {
        if (brk < c.fileBreaks.size() && p.trueMs >= c.fileBreaks[brk]) {
            closeRun();
            files.emplace_back();
            ++brk;
        }
        if (open && (p.stampMs < last || p.stampMs > last + 2000))
            closeRun();
        if (!open) {
            runStart = p.stampMs;
            open = true;
        }
        runEnd = p.stampMs;
        last = p.stampMs;
        const int64_t s = kT0 * 1000 + p.stampMs;
        files.back().AddVideo(3, p.key ? 1 : 0, 0, uint32_t(s / 1000), uint32_t(s % 1000), 32, 16,
                              std::vector<uint8_t>(24, uint8_t(p.trueMs / kStepMs)));
    }
    closeRun();
    return files;
}

struct Case {
    std::string what;
    std::vector<Camera> cameras;
    std::vector<Move> moves;
};

// What each camera's pictures got, in reading order.
std::vector<std::vector<int64_t>> PlayTimes(const Case& c, CTempFolder& folder,
                                            std::vector<std::vector<Picture>>* truth)
{
    std::vector<std::unique_ptr<CFileGroup>> groups;
    std::vector<CFileGroup*> set;
    for (size_t i = 0; i < c.cameras.size(); ++i) {
        truth->push_back(Pictures(c.cameras[i], c.moves));
        auto group = std::make_unique<CFileGroup>(int32_t(i + 1), int32_t(i));
        int f = 0;
        for (const CKavWriter& w : Files(c.cameras[i], truth->back())) {
            auto file = OpenBytes(folder, w.Build(), int32_t(i + 1),
                                  "c" + std::to_string(i) + "f" + std::to_string(f++) + ".kav");
            EXPECT_TRUE(file) << c.what;
            if (file)
                group->AddFile(std::move(file));
        }
        set.push_back(group.get());
        groups.push_back(std::move(group));
    }
    CPlayOrder::Build(set);
    std::vector<std::vector<int64_t>> out;
    for (auto& g : groups) {
        int32_t first = 0;
        g->SeekToFrameIndex(&first);
        out.emplace_back();
        for (int guard = 0; guard < 100000; ++guard) {
            std::unique_ptr<CMediaFrame> frame = g->ReadNextFrame();
            if (!frame)
                break;
            out.back().push_back(frame->GetPlayMs());
        }
    }
    return out;
}

// Play follows true time: each picture after the one before by as much as
// it was taken after it (more only where the clock was put forward just as
// every camera started a group of pictures, which reads as a gap), and every
// camera's picture of one moment at one time.
void ExpectTrueTime(const Case& c)
{
    CTempFolder folder;
    std::vector<std::vector<Picture>> truth;
    const std::vector<std::vector<int64_t>> play = PlayTimes(c, folder, &truth);
    const int64_t tolerance = 5;
    bool any = false;
    int64_t shift = 0;  // play minus true time, where the clock never went forward
    for (size_t cam = 0; cam < truth.size(); ++cam) {
        ASSERT_EQ(play[cam].size(), truth[cam].size()) << c.what << ": camera " << cam;
        for (size_t i = 0; i < truth[cam].size(); ++i) {
            const Picture& p = truth[cam][i];
            int64_t forward = 0;
            for (const Move& m : c.moves)
                if (m.readsAsGap && p.trueMs >= m.atMs)
                    forward += m.byMs;
            const int64_t d = play[cam][i] - p.trueMs - forward;
            if (!any) {
                shift = d;
                any = true;
            }
            ASSERT_NEAR(d, shift, tolerance)
                << c.what << ": camera " << cam << "'s picture taken at " << p.trueMs << " ms (stamped "
                << p.stampMs << ") plays at " << play[cam][i] << ", " << d - shift << " ms off";
        }
    }
}

std::vector<Case> Corrections()
{
    std::vector<Case> cases;
    for (const int64_t back : {200, 1000, 1500, 2000, 2500, 3000, 3500, 5000, 10000, 3600000})
        for (const int64_t phase : {0, 250, 500, 750}) {
            const std::string what = "set back " + std::to_string(back) + " ms, phase " + std::to_string(phase);
            Camera one = Cam({{0, 15000}});
            Camera two = Cam({{0, 15000}}, phase);
            cases.push_back({what + ", one file", {one, two}, {{6500, -back}}});
            one.fileBreaks = two.fileBreaks = {6500};
            cases.push_back({what + ", new files at the correction", {one, two}, {{6500, -back}}});
        }
    return cases;
}

}  // namespace

TEST(RecorderClock, EveryCorrectionBackPlaysEachPictureAtTheMomentItWasTaken)
{
    for (const Case& c : Corrections())
        ExpectTrueTime(c);
}

TEST(RecorderClock, CamerasThatRecordedOnOneSideOfACorrectionPlayBesideTheOthers)
{
    const std::vector<Move> back50{{10000, -50000}};
    ExpectTrueTime({"a camera only after the correction", {Cam({{0, 20000}}), Cam({{10000, 20000}}, 500)}, back50});
    ExpectTrueTime({"a camera only before it", {Cam({{0, 20000}}), Cam({{2000, 8000}}, 250)}, back50});
    ExpectTrueTime({"a camera that stops before it and starts after it",
                    {Cam({{0, 20000}}), Cam({{1000, 6000}, {14000, 19000}}, 750, {14000})},
                    back50});
    // Within the seconds the clock repeats, a camera alone cannot tell which
    // pass of them it recorded in: it plays in the first.
    ExpectTrueTime({"a camera only within the repeated seconds, before the correction",
                    {Cam({{0, 20000}}), Cam({{5000, 8000}}, 500)},
                    {{10000, -5000}}});
}

TEST(RecorderClock, ManyCamerasAtTheirOwnPhasesAndAClockPutForward)
{
    std::mt19937 random(7);
    std::vector<Camera> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(Cam({{0, 12000}}, int64_t(random() % 20) * kStepMs));
    ExpectTrueTime({"16 cameras, set back 1.5 s", sixteen, {{5025, -1500}}});
    ExpectTrueTime({"put forward 3 s", {Cam({{0, 12000}}), Cam({{0, 12000}}, 500)}, {{6025, 3000}}});
    ExpectTrueTime({"put forward 1 s", {Cam({{0, 12000}}, 250), Cam({{0, 12000}}, 750)}, {{6025, 1000}}});
    ExpectTrueTime({"put forward 3 s as both cameras start a group of pictures",
                    {Cam({{0, 12000}}), Cam({{0, 12000}})},
                    {{6000, 3000, true}}});
    ExpectTrueTime({"set back twice", {Cam({{0, 20000}}), Cam({{0, 20000}}, 250)}, {{5000, -1000}, {12000, -3500}}});
}

TEST(RecorderClock, StampsAtEitherEndOfTheSecondRange)
{
    const int64_t top = int64_t(UINT32_MAX);
    // Moved as a whole, the set's stamps end at the last second there is, or
    // start at its first.
    const int64_t toTop = (top - kT0 - 11) * 1000;
    const int64_t toBottom = -kT0 * 1000;
    ExpectTrueTime({"stamps up to the last second", {Cam({{0, 12000}}), Cam({{0, 12000}}, 500)},
                    {{0, toTop}, {6500, -1500}}});
    ExpectTrueTime({"stamps from the first second", {Cam({{0, 12000}}), Cam({{0, 12000}}, 500)},
                    {{0, toBottom}, {8000, -2000}}});

    // Key frames four seconds apart up to the last second: every second their
    // pictures carry is found on the play time line and read back.
    CTempFolder folder;
    CKavWriter w;
    for (int64_t s = top - 8; s <= top; ++s)
        w.AddVideo(3, (top - s) % 4 == 0 ? 1 : 0, 0, uint32_t(s), 0, 32, 16, std::vector<uint8_t>(24, 1));
    CFileGroup group(1, 0);
    group.AddFile(OpenBytes(folder, w.Build()));
    for (int64_t s = top - 8; s <= top; ++s) {
        int64_t play = -1;
        ASSERT_TRUE(group.PlayOfSecond(uint32_t(s), &play)) << "second " << s;
        EXPECT_EQ(int64_t(CPlayOrder::SecondOfPlay(group.GetPlayTimes(), play)), s);
    }
}

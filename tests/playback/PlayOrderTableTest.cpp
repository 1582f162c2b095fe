// Every way of moving through a set, on sets whose recorder's clock was
// corrected (back by 0.2 s to an hour, forward, a day fast set right), with
// cameras whose key frames lie at their own phase or that record only before,
// after or within the repeated seconds of a correction, gaps, drop-outs,
// files listed against their stamps and single frames stamped a minute off.
// The set writer (TrueTimeSets.h) knows the moment each picture was taken:
// what each tile must show, in which order and how far apart, comes from
// those moments, never from the player's rules.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "TableChecks.h"

using namespace truetime;

namespace {

const unsigned kSteps = kStepForward | kStepBack;
// Where a correction makes a difference: every mode but Next and Previous
// Record, which move 600 s.
const unsigned kAround = kAllModes & ~kRecords;

struct Case {
    std::string name;
    SetSpec set;
    unsigned modes;
};

FileSpec File(std::vector<Stretch> stretches, bool segment = false)
{
    return {stretches, segment};
}

ChannelSpec Channel(std::vector<FileSpec> files)
{
    return {.files = std::move(files)};
}

// Two channels of one recorder, the same files.
SetSpec Both(std::vector<FileSpec> files, std::vector<Correction> corrections = {},
             uint32_t origin = kT0)
{
    return {origin, std::move(corrections), {Channel(files), Channel(files)}};
}

// Between two pictures of the grid.
constexpr int64_t kCorrectionMs = 6525;
constexpr int64_t kRecordingEndMs = 12000;

// Channel 1 with its key frames at phase 0, channel 2 at `phase` (its camera
// starts there); one recording to 12 s, the clock moved by `by` at 6.525 s,
// in one file or in two split there (each file starting with a key frame).
SetSpec CorrectedAtPhase(int64_t by, int64_t phase, bool twoFiles)
{
    auto files = [&](int64_t from) {
        if (!twoFiles)
            return std::vector<FileSpec>{File({{from, kRecordingEndMs}})};
        const int64_t split = kCorrectionMs + kStepMs / 2;
        return std::vector<FileSpec>{File({{from, split}}), File({{split, kRecordingEndMs}})};
    };
    return {kT0, {{kCorrectionMs, by}}, {Channel(files(0)), Channel(files(phase))}};
}

// "0.25 s", "10 s", "1 h".
std::string Amount(int64_t ms)
{
    if (ms != 0 && ms % 3'600'000 == 0)
        return std::to_string(ms / 3'600'000) + " h";
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return std::to_string(ms / 1000) + (fraction.empty() ? "" : "." + fraction) + " s";
}

// Channel 1 camera drops out for `gap` ms at 8 s (its segment spans the gap);
// channel 2 records on.
SetSpec DropOut(int64_t gap)
{
    return {kT0,
            {},
            {Channel({File({{0, 8000}, {8000 + gap, 20000}}, true)}),
             Channel({File({{0, 20000}}, true)})}};
}

// Channel 1's pictures from 6.4 s stamped `ms` off, inside a group of
// pictures (key frames every 2 s).
SetSpec OddStamps(int count, int64_t ms)
{
    ChannelSpec odd = Channel({File({{0, kRecordingEndMs}})});
    odd.gop = 2 * kGop;
    odd.oddFirst = 128;
    odd.oddCount = count;
    odd.oddMs = ms;
    ChannelSpec plain = Channel({File({{0, kRecordingEndMs}})});
    plain.gop = 2 * kGop;
    return {kT0, {}, {odd, plain}};
}

// A camera recording only in `late`, beside one recording from 0 to `end`.
SetSpec LateCamera(std::vector<Correction> corrections, int64_t end, Stretch late)
{
    return {kT0, std::move(corrections), {Channel({File({{0, end}})}), Channel({File({late})})}};
}

// A recorder that syncs its clock again and again: `count` corrections of
// `smallest` to `largest` ms (`sign` -1 back, +1 forward), one every
// `everyMs`, each between two pictures; one camera a phase, recording
// throughout.
SetSpec Syncs(const std::vector<int64_t>& phases, int count, int64_t everyMs, int sign,
              int64_t smallest = 100, int64_t largest = 2000)
{
    SetSpec set{kT0, {}, {}};
    for (int k = 0; k < count; ++k) {
        // Sizes spread over the range in no order, at whole 5 ms.
        const int64_t size = smallest + (int64_t(k) * 389 % (largest - smallest + 1)) / 5 * 5;
        const int64_t at = 1525 + int64_t(k) * everyMs + int64_t(k * 7 % 10) * kStepMs;
        set.corrections.push_back({at, sign * size});
    }
    const int64_t end = 1525 + int64_t(count) * everyMs + 2000;
    for (const int64_t phase : phases) set.channels.push_back(Channel({File({{phase, end}})}));
    return set;
}

// A camera of one picture every `period` ms, each a key frame, through one
// 60 s recording its segment spans; alone or beside one of 20 pictures a
// second.
SetSpec TimeLapse(int64_t period, uint8_t codec, bool beside)
{
    ChannelSpec slow = Channel({File({{0, 60'000}}, true)});
    slow.periodMs = period;
    slow.gop = 1;
    slow.codec = codec;
    SetSpec set{kT0, {}, {slow}};
    if (beside)
        set.channels.push_back(Channel({File({{0, 60'000}}, true)}));
    return set;
}

// A camera of three pictures `period` ms apart, each a key frame, the first
// alone in a file of its own: only the second file tells its rhythm (a
// segment over its two pictures). Alone, or beside a camera of 20 pictures a
// second from 1.5 s to 4 s.
SetSpec FewTimeLapsePictures(int64_t period, bool beside)
{
    ChannelSpec slow = Channel({File({{700, 700 + period}}), File({{700 + period, 700 + 3 * period}})});
    slow.periodMs = period;
    slow.gop = 1;
    SetSpec set{kT0, {}, {slow}};
    if (beside)
        set.channels.push_back(Channel({File({{1500, 4000}})}));
    return set;
}

// Channel 1 MJPEG (every picture a key frame), channel 2 H.264 with a key
// frame a second; one 15 s recording, the clock set back `back` at 6.525 s.
SetSpec AllKeySetBack(int64_t back, int64_t phase = 0)
{
    ChannelSpec mjpeg = Channel({File({{0, 15'000}})});
    mjpeg.gop = 1;
    mjpeg.codec = kMjpeg;
    return {kT0, {{kCorrectionMs, -back}}, {mjpeg, Channel({File({{phase, 15'000}})})}};
}

// Sixteen cameras from random phases to `end`, the clock set back `back` at `at`.
SetSpec Sixteen(unsigned seed, int64_t end, int64_t at, int64_t back)
{
    SetSpec sixteen{kT0, {{at, -back}}, {}};
    std::mt19937 random(seed);
    for (int i = 0; i < 16; ++i)
        sixteen.channels.push_back(Channel({File({{int64_t(random() % 20) * kStepMs, end}})}));
    return sixteen;
}

// A camera of key frames every 3.9 s beside one of a key frame a second, both
// recording to `end`; its last group is longer than the frames read ahead.
SetSpec SparseKeysToTheEnd(int64_t end)
{
    ChannelSpec sparse = Channel({File({{0, end}})});
    sparse.gop = 78;
    return {kT0, {}, {sparse, Channel({File({{0, end}})})}};
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const int64_t back : {200, 1000, 1500, 2000, 2500, 3000, 3500, 5000, 10'000, 3'600'000})
        for (const int64_t phase : {0, 250, 500, 750})
            cases.push_back({"set back " + Amount(back) + ", phase " + Amount(phase) + ", one file",
                             CorrectedAtPhase(-back, phase, false),
                             phase == 500 ? kAround : kAround & ~(kX16 | kBack16)});
    for (const int64_t back : {200, 1000, 1500, 2000, 2500, 3000, 3500, 5000, 10'000, 3'600'000})
        cases.push_back({"set back " + Amount(back) + ", phase 0.5 s, two files",
                         CorrectedAtPhase(-back, 500, true), kX1 | kX2 | kBack1 | kSeeks});
    cases.push_back(
        {"set back 1 h, phase 0.5 s, records", CorrectedAtPhase(-3'600'000, 500, false), kRecords});
    // Put forward by exactly the bound an odd stamp lies off the others: a
    // correction does not come back.
    for (const int64_t forward : {1000, 2000, 10'000})
        cases.push_back({"forward " + Amount(forward) + ", phase 0.5 s",
                         CorrectedAtPhase(forward, 500, false), kAround});
    // Channel 1 records 10 s, the clock is set back 50 s, 10 s more; channel 2
    // only those last 10 s, or only the first.
    cases.push_back({"a camera only after a set-back of 50 s",
                     LateCamera({{9975, -50'000}}, 20'000, {10'000, 20'000}), kAround});
    cases.push_back({"a camera only before a set-back of 50 s",
                     LateCamera({{9975, -50'000}}, 20'000, {0, 10'000}), kAround});
    // Set back 5 s at 14.975 s; one camera records 0 s to 18 s, the other
    // 9.55 s to 13.2 s (key frames 3.5 s apart), before the set-back only.
    // Backward from the set's last second (12 s, repeated), whichever camera
    // is put in first: the set stands in the second pass, where the other
    // camera shows it.
    for (const bool shortFirst : {true, false}) {
        ChannelSpec before = Channel({File({{9550, 13'200}})});
        before.gop = 70;
        ChannelSpec throughout = Channel({File({{0, 18'000}})});
        SetSpec set{kT0, {{14'975, -5000}}, {before, throughout}};
        if (!shortFirst)
            std::swap(set.channels[0], set.channels[1]);
        cases.push_back({std::string("a camera only before a set-back, put in ") +
                             (shortFirst ? "first" : "last"),
                         set, kAround});
    }
    // Set back 5 s at 6.525 s: the seconds 1 to 6 repeat. Channel 2 records
    // 2 s to 5 s of the clock once. Nothing in its file tells whether it did
    // so before the correction or after it: a camera alone within repeated
    // seconds plays in their first pass, which is the truth here.
    cases.push_back({"a camera only within repeated seconds, before",
                     LateCamera({{kCorrectionMs, -5000}}, kRecordingEndMs, {2000, 5000}), kAround});
    cases.push_back({"16 channels at random phases, set back 3.5 s",
                     Sixteen(67, kRecordingEndMs, kCorrectionMs, 3500), kAround});
    // Fast play to the end of the set after a correction.
    for (const unsigned seed : {67u, 5u})
        cases.push_back({"16 channels at random phases, set back 2.5 s, 30 s, seed " +
                             std::to_string(seed),
                         Sixteen(seed, 30'000, 12'325, 2500), kAround});
    // Fast play to the set's end shows the sparse camera's last group whole.
    for (const int64_t end : {11'650, 15'600})
        cases.push_back({"key frames 3.9 s apart beside 1 s, fast to the end " + Amount(end),
                         SparseKeysToTheEnd(end), kX2 | kX16 | kSpeedUp | kLateSpeedUp});
    // Time-lapse cameras: a picture is due at its own time however far apart.
    for (const int64_t period : {3000, 10'000})
        for (const uint8_t codec : {kH264, kMjpeg})
            for (const bool beside : {false, true})
                cases.push_back({"one picture every " + Amount(period) +
                                     (codec == kMjpeg ? ", MJPEG" : ", H.264") +
                                     (beside ? ", beside 20 a second" : ", alone"),
                                 TimeLapse(period, codec, beside), kAround});
    // A time-lapse camera beside one of 20 a second that starts after it, or
    // again after a gap of every segment: stepping, the fast camera's step is
    // not known until its second picture, and the slow camera's next picture
    // seconds on waits for the fast camera's pictures before it.
    for (const int64_t period : {1950, 5700})
        for (const bool again : {false, true}) {
            // Starting 1.7 s after the slow camera's second picture.
            const int64_t start = period + 1700;
            SetSpec set = TimeLapse(period, kH264, true);
            set.channels[1].files = again ? std::vector<FileSpec>{File({{0, 23'750}, {30'450, 60'000}})}
                                          : std::vector<FileSpec>{File({{start, 60'000}})};
            cases.push_back({"one picture every " + Amount(period) + ", beside 20 a second " +
                                 (again ? "again after 6.7 s" : "from " + Amount(start)),
                             set, kStepForward});
        }
    // Its pictures across a file edge are one recording where the next
    // file's segment spans a step of the same rhythm.
    for (const int64_t period : {2700, 5100, 8950})
        for (const bool beside : {false, true})
            cases.push_back({"three pictures " + Amount(period) + " apart, the first alone in its file" +
                                 (beside ? ", beside 20 a second" : ""),
                             FewTimeLapsePictures(period, beside), kAround});
    for (const int64_t back : {200, 500, 1000, 3500})
        cases.push_back({"every picture a key frame, set back " + Amount(back),
                         AllKeySetBack(back), kAround});
    // Set back less than the H.264 camera's key frames (at 0.25 s past each
    // second) show, and the MJPEG camera's seconds do not fall: only the
    // count of pictures in a second, or reading them, finds it.
    for (const int64_t back : {50, 100})
        cases.push_back({"every picture a key frame, set back " + Amount(back) +
                             " no key frame shows",
                         AllKeySetBack(back, 250), kAround});
    for (const int64_t back : {0, 1000}) {
        SetSpec b = CorrectedAtPhase(-back, 500, false);
        if (!back)
            b.corrections.clear();
        b.channels[1].bFrames = true;
        cases.push_back({back ? "B-frames, set back 1 s" : "B-frames, orderly", b, kAround});
    }
    cases.push_back({"stamps from second 1", Both({File({{0, 20'000}}, true)}, {}, 1), kAround});
    // Two key frames in one second (a file of four pictures, then the next
    // starting a group of 3.65 s): a seek seconds on shows the later one.
    cases.push_back({"two key frames in the first second, a group of 3.65 s after them",
                     SetSpec{kT0,
                             {},
                             {ChannelSpec{.files = {{{{450, 650}}, false}, {{{650, 3796}}, false}}, .gop = 73},
                              ChannelSpec{.files = {{{{2500, 7100}}, false}}, .gop = 28},
                              ChannelSpec{.files = {{{{4050, 5203}}, true}}, .gop = 77}}},
                     kSeeks | kSeekPlay});
    // Set back twice inside one group of pictures (key frames 2.35 s apart):
    // no key frame's second shows the second set-back, and the key frame
    // after it lies in a second the pass between them showed (10, at
    // 11.75 s). A seek to second 10 or 11 went to that key frame, in the
    // later pass. Alone, and beside a camera of 3.4 s groups recording
    // across both.
    for (const bool beside : {false, true}) {
        SetSpec set{kT0, {{9430, -50}, {11'110, -740}}, {Channel({File({{0, 15'350}})})}};
        set.channels[0].gop = 47;
        if (beside) {
            set.channels.push_back(Channel({File({{8300, 12'550}})}));
            set.channels.back().gop = 68;
        }
        cases.push_back({std::string("set back twice inside one group of pictures") +
                             (beside ? ", beside another camera" : ", alone"),
                         set, kAround});
    }
    // A camera's last group of pictures runs past the second its key
    // frames' step gives: from 2.9 s (second 2, 2 s after the key frame
    // before) to 5.6 s, key frames 2.8 s apart. A seek to second 5 showed
    // nothing of the camera.
    cases.push_back({"a last group of 2.75 s from a key frame 0.9 s into its second",
                     SetSpec{kT0,
                             {},
                             {ChannelSpec{.files = {{{{100, 5650}}, false}}, .gop = 56},
                              ChannelSpec{.files = {{{{3000, 8000}}, false}}}}},
                     kSeeks | kSeekPlay});
    // The same where a file starts a key frame 1.1 s after the one before
    // (its second one on, the clock put forward between them), its group of
    // key frames 4 s apart running 2.8 s: the step from the key frame before
    // is not the camera's.
    cases.push_back({"a file starting a key frame 1.1 s after the one before, its group of 2.8 s",
                     SetSpec{kT0,
                             {{1862, 5824}},
                             {ChannelSpec{.files = {{{{13'200, 15'300}}, false}, {{{15'300, 17'950}}, false}}, .gop = 33},
                              ChannelSpec{.files = {{{{0, 4250}}, false}, {{{4250, 5250}}, true}, {{{5250, 9604}}, true}},
                                          .gop = 10},
                              ChannelSpec{.files = {{{{0, 2050}}, false}, {{{2050, 3150}}, true}, {{{3150, 5971}}, false}},
                                          .gop = 80}}},
                     kSeeks | kSeekPlay});
    cases.push_back({"stamps up to second 4294967294",
                     Both({File({{0, 20'000}}, true)}, {}, 4'294'967'295u - 21), kAround});

    // A recorder's routine syncs: each camera's key frames show a different
    // subset of them, but every camera recorded across each.
    const unsigned kSyncModes = kX1 | kBack1 | kX1ThenBack | kSteps | kSeeks | kSeekPlay;
    // Not held: the first move forward (0.1 s) shows in no camera's key
    // frames and reading mends only falls, so play jumps by it on every
    // camera alike: x1 is off the truth there by 0.1 s, and a seek's still
    // may stand for a picture across it.
    for (const int sign : {-1, 1}) {
        const std::string way = sign < 0 ? " back" : " forward";
        cases.push_back({"24 syncs" + way + ", two cameras half a second apart",
                         Syncs({0, 500}, 24, 4000, sign), sign < 0 ? kSyncModes : kSyncModes & ~kX1});
        cases.push_back({"24 syncs" + way + ", four cameras a quarter second apart",
                         Syncs({0, 250, 500, 750}, 24, 4000, sign),
                         sign < 0 ? kSyncModes : kSyncModes & ~(kX1 | kSeeks)});
    }
    {
        SetSpec many = Syncs({0, 500}, 70, 3000, -1);
        for (Correction& c : many.corrections) c.byMs = -1300;
        cases.push_back({"70 set-backs of 1.3 s", many, kSyncModes});
    }
    // Set-backs that no key frame shows add up: reading mends each, and play
    // still reaches the last picture.
    for (const auto& [phases, name] : std::vector<std::pair<std::vector<int64_t>, std::string>>{
             {{0, 500}, "phases 0 and 0.5 s"}, {{250, 750}, "phases 0.25 and 0.75 s"}})
        cases.push_back({"11 set-backs of 0.05 to 0.3 s, " + name,
                         Syncs(phases, 11, 4000, -1, 50, 300),
                         kX1 | kSpeedUp | kLateSpeedUp | kStepForward | kBack1});
    // The clock put forward less than a key frame's period: only the cameras
    // whose key frames straddle it see their seconds jump.
    cases.push_back({"forward 0.6 s, three cameras at phases 0, 0.5 and 0.75 s",
                     {kT0, {{kCorrectionMs, 600}}, {Channel({File({{0, kRecordingEndMs}})}),
                                                     Channel({File({{500, kRecordingEndMs}})}),
                                                     Channel({File({{750, kRecordingEndMs}})})}},
                     kSyncModes});
    // The clock put forward inside a group of pictures of the only camera
    // recording then: its pictures run on at their pace, and a camera that
    // starts later plays beside the moments it was taken with. Not held: a
    // jump under a key frame's step shows in no key frame's second, and
    // reading mends only falls (a B-frame camera's references jump too), so
    // x1 waits it out.
    for (const int64_t forward : {2500, 9660})
        cases.push_back({"forward " + Amount(forward) + " seen by the one camera recording, another after it",
                         {kT0, {{7340, forward}}, {Channel({File({{0, 15'000}})}),
                                                   Channel({File({{9300, 15'000}})})}},
                         kAround});
    {
        // Key frames 0.5 to 2 s apart at no rhythm, beside a steady camera.
        SetSpec irregular = Syncs({0, 250}, 8, 4000, -1);
        for (size_t k = 0; k < irregular.corrections.size(); ++k)
            irregular.corrections[k].byMs = -600 + int64_t(k % 3) * 100;
        irregular.channels[1].gops = {10, 37, 23, 14, 40, 11, 29, 19};
        // Not yet held at x1 and seeks: one set-back neither camera's key
        // frames show plays unmended on both.
        // A still after a seek shows a key frame up to 2 s from the picture
        // due here, which the landing check does not take: the tiles'
        // distance is measured by playing on.
        cases.push_back({"irregular key frames, set-backs under a second", irregular,
                         kSyncModes & ~kSeeks});
    }
    // Set back 5 s at 6.525 s, then 0.3 s at 9.525 s, where the clock reads
    // below the first's reading: the second comes after the first however
    // their readings lie. The camera from 0.5 s shows only the first in its
    // key frames (a phase over 0.3 s hides the second), the one from 7 s only
    // the second: it started after the first, within seconds that repeat.
    // Either camera listed first.
    for (const bool throughFirst : {true, false}) {
        SetSpec set{kT0,
                    {{kCorrectionMs, -5000}, {kCorrectionMs + 3000, -300}},
                    {Channel({File({{500, 15'000}})}), Channel({File({{7000, 15'000}})})}};
        if (!throughFirst)
            std::swap(set.channels[0], set.channels[1]);
        cases.push_back({std::string("set back 5 s, then 0.3 s reading below it, ") +
                             (throughFirst ? "camera through both first" : "late camera first"),
                         set, kSyncModes});
    }
    // Set back 0.1 s where neither camera's key frames show it (their seconds
    // rise by one across it): only reading the pictures finds it.
    cases.push_back({"set back 0.1 s no key frame shows, phases 0.25 and 0.75 s",
                     {kT0, {{kCorrectionMs, -100}}, {Channel({File({{250, kRecordingEndMs}})}),
                                                     Channel({File({{750, kRecordingEndMs}})})}},
                     kSyncModes});
    // Corrected inside the first group of pictures of both cameras.
    cases.push_back({"set back 0.4 s in the first group",
                     {kT0, {{675, -400}}, {Channel({File({{0, kRecordingEndMs}})}),
                                           Channel({File({{500, kRecordingEndMs}})})}},
                     kSyncModes});

    // Backward from the set's end, a camera that stopped earlier stands at
    // its last key frame: several key frames a second (every 0.4 s, or every
    // picture), the last not the first of its second.
    for (const int gop : {8, 1}) {
        ChannelSpec early = Channel({File({{150, 8800}})});
        early.gop = gop;
        early.codec = gop == 1 ? kMjpeg : kH264;
        cases.push_back({std::string(gop == 1 ? "every picture a key frame" : "key frames 0.4 s apart") +
                             ", stopped 3 s before the set's end",
                         {kT0, {}, {early, Channel({File({{0, kRecordingEndMs}})})}},
                         kBack1 | kBack16 | kX1ThenBack | kStepBack});
    }
    // The first tile's camera starts after the set's first second and stops
    // early: the second tile, put in at the first second, stands apart from
    // the first tile's still. Stepping moves both: stepping back from the
    // set's end starts from the last picture shown, whose second holds two
    // key frames after its start.
    {
        ChannelSpec keys = Channel({File({{0, kRecordingEndMs}})});
        keys.gop = 8;
        cases.push_back({"the first tile from 3 s to 5 s, the second stepped to the end",
                         {kT0, {}, {Channel({File({{3000, 5000}})}), keys}},
                         kSteps});
    }

    // The set's first picture is not the first tile's: the picture play
    // starts from keeps its time.
    cases.push_back({"the first tile starts 2.35 s after the second",
                     {kT0, {}, {Channel({File({{2350, kRecordingEndMs}})}),
                                Channel({File({{0, kRecordingEndMs}})})}},
                     kX1 | kSeekPlay});
    // A camera that starts 0.75 s into the set's first second, beside one
    // that starts seconds on (the set then stands there, and play from the
    // first second seeks to it): its first picture is due at 0.75 s, not as
    // play starts.
    cases.push_back({"tiles starting 3.15 s and 0.75 s after the third",
                     {kT0, {}, {Channel({File({{3150, kRecordingEndMs}})}),
                                Channel({File({{750, kRecordingEndMs}})}),
                                Channel({File({{0, kRecordingEndMs}})})}},
                     kAround});

    // At x2 every picture is read and only key frames shown: a camera whose
    // next key frame comes seconds later holds the set until it is decoded,
    // beside one that starts after it.
    {
        ChannelSpec sparse = Channel({File({{0, 13'400}})});
        sparse.gop = 79;
        ChannelSpec after = Channel({File({{14'400, 17'100}})});
        after.gop = 24;
        cases.push_back({"key frames 3.95 s apart, then a camera after them", {kT0, {}, {after, sparse}},
                         kX1 | kX2 | kSpeedUp});
    }

    // Sixteen cameras at x2, key frames 0.3 to 3.85 s apart, in one to three
    // files each: every picture is read, and a camera of sparse key frames
    // falls over a second behind the set's clock while it reads each group.
    // Its late key frame is the one picture of its group shown: left out to
    // catch up, the camera skipped a key frame (the first of its second
    // file).
    cases.push_back(
        {"sixteen cameras in files, key frames 0.3 to 3.85 s apart",
         SetSpec{kT0,
                 {},
                 {ChannelSpec{.files = {{{{5600, 6950}}, false}, {{{6950, 8250}}, false}, {{{8250, 12'084}}, true}}, .gop = 47},
                  ChannelSpec{.files = {{{{2400, 5925}}, true}}, .gop = 60},
                  ChannelSpec{.files = {{{{0, 12'600}}, true}}, .gop = 40},
                  ChannelSpec{.files = {{{{6650, 12'600}}, false}}, .gop = 62},
                  ChannelSpec{.files = {{{{6350, 6850}}, true}, {{{6850, 8000}}, false}, {{{8000, 8977}}, false}}, .gop = 68},
                  ChannelSpec{.files = {{{{0, 1925}}, false}}, .gop = 74},
                  ChannelSpec{.files = {{{{10'700, 11'000}}, true}, {{{11'000, 12'500}}, false}, {{{12'500, 12'600}}, true}},
                              .gop = 17},
                  ChannelSpec{.files = {{{{5600, 8450}}, false}, {{{8450, 11'610}}, false}}, .gop = 6},
                  ChannelSpec{.files = {{{{6900, 9550}}, false}, {{{9550, 11'867}}, true}}, .gop = 16},
                  ChannelSpec{.files = {{{{0, 9650}}, false}, {{{9650, 12'600}}, true}}, .gop = 55},
                  ChannelSpec{.files = {{{{0, 3900}}, false}, {{{3900, 12'600}}, false}}, .gop = 74},
                  ChannelSpec{.files = {{{{11'700, 12'487}}, false}}, .gop = 9},
                  ChannelSpec{.files = {{{{3450, 4500}}, false}, {{{4500, 5750}}, true}, {{{5750, 6333}}, false}}, .gop = 45},
                  ChannelSpec{.files = {{{{750, 3450}}, true}, {{{3450, 6144}}, true}}, .gop = 59},
                  ChannelSpec{.files = {{{{4700, 12'600}}, false}}, .gop = 77},
                  ChannelSpec{.files = {{{{0, 150}}, true}, {{{150, 2340}}, false}}, .gop = 59}}},
         kAllModes});

    // A camera that starts after the first, in files of 0.1 s and 0.25 s
    // (each starting a key frame): its last key frame comes 0.35 s into the
    // second its recording starts in, and only the pictures from there on
    // are its last group, shown whole; fast play shows the key frames before.
    cases.push_back(
        {"key frames 0.1 and 0.25 s apart in short files, the last in the first second",
         SetSpec{kT0,
                 {},
                 {ChannelSpec{.files = {{{{0, 9000}}, false}}, .gop = 67},
                  ChannelSpec{.files = {{{{10'000, 10'100}}, false}, {{{10'100, 10'350}}, true},
                                        {{{10'350, 11'400}}, false}},
                              .gop = 71}}},
         kX2 | kX16 | kSpeedUp | kLateSpeedUp});

    // Key frames 2.5 to 3.7 s apart, each camera's files starting one: each
    // camera's rhythm is one recording, paced backward as forward, not
    // stretches a gap apart.
    cases.push_back(
        {"key frames 2.5 to 3.7 s apart, in files",
         SetSpec{kT0,
                 {},
                 {ChannelSpec{.files = {{{{6100, 7900}}, true}, {{{7900, 14250}}, false}}, .gop = 74},
                  ChannelSpec{.files = {{{{6650, 9750}}, false}, {{{9750, 13650}}, true}}, .gop = 50},
                  ChannelSpec{.files = {{{{0, 8150}}, false}, {{{8150, 11400}}, false}, {{{11400, 14250}}, false}},
                              .gop = 70}}},
         kAround});

    // A camera that starts after a set-back, its stamps running past the
    // clock's reading before it: it recorded after the set-back, however
    // much of its seconds the first pass also showed.
    cases.push_back({"a camera from 8 s after a set-back of 3 s at 6.5 s",
                     LateCamera({{kCorrectionMs, -3000}}, 15'000, {8000, 15'000}), kAround});
    {
        SetSpec quarter = LateCamera({{kCorrectionMs, -1000}}, 15'000, {7000, 15'000});
        quarter.channels[1].gop = 5;
        cases.push_back({"key frames every 0.25 s from 7 s after a set-back of 1 s at 6.5 s", quarter,
                         kAround});
    }

    // The clock corrected in a camera's last group of pictures (no key frame
    // after it shows the correction), and a camera that starts after it:
    // set back 9.2 s under a camera of one key frame, its stamps then below
    // both cameras', or put forward 116 s where the late camera's stamps
    // lie far past the first's. Read only from key frames, the set had no
    // correction: the late camera stood 9 s before the other, or 116 s
    // after it. Not held: a seek to a second the first camera shows only
    // after the correction (its last stretch covers that second alone), and
    // for the set-back, x2 and stepping forward.
    cases.push_back({"set back 9.2 s in a camera's only group, another after it",
                     {kT0,
                      {{1013, -9208}},
                      {ChannelSpec{.files = {File({{2200, 4450}}, true), File({{4450, 8000}}, true)}, .gop = 48},
                       ChannelSpec{.files = {File({{0, 3013}})}, .gop = 67}}},
                     kAround & ~(kSeeks | kX2 | kStepForward)});
    cases.push_back({"put forward 116 s in a camera's last group, another after it",
                     {kT0,
                      {{21'328, 116'377}},
                      {ChannelSpec{.files = {File({{21'750, 25'400}}), File({{25'400, 26'700}})}, .gop = 73},
                       ChannelSpec{.files = {File({{14'500, 15'350}}, true), File({{15'350, 20'050}}),
                                             File({{20'050, 22'525}})},
                                   .gop = 68}}},
                     kAround & ~kSeeks});

    // A set-back of 0.26 s no key frame shows (two cameras of key frames
    // 3.75 and 3.9 s apart record across it), and a camera that starts 7 s
    // after it: the headers of the ones recording across its start tell the
    // set, and it plays beside them.
    cases.push_back(
        {"a set-back of 0.26 s no key frame shows, a camera 7 s after it",
         SetSpec{kT0,
                 {{1992, -264}},
                 {ChannelSpec{.files = {{{{1900, 3850}}, true}, {{{3850, 16800}}, false}, {{{16800, 18700}}, true}},
                              .gop = 78},
                  ChannelSpec{.files = {{{{0, 5300}}, false}}, .gop = 75},
                  ChannelSpec{.files = {{{{9050, 12400}}, true}, {{{12400, 13050}}, true}}, .gop = 75}}},
         kAround});

    // The same, the set-back 5 groups of pictures before the late camera's
    // start (key frames 1.25 s apart, which show it in no second): reading
    // only the group holding that start found nothing, and the late camera
    // played 0.2 s apart from the other.
    cases.push_back(
        {"a set-back of 0.2 s no key frame shows, 5 groups before a camera starts",
         SetSpec{kT0,
                 {{12'375, -200}},
                 {ChannelSpec{.files = {{{{6100, 15'850}}, false}, {{{15'850, 23'150}}, false}}, .gop = 25},
                  ChannelSpec{.files = {{{{20'100, 25'000}}, false}}, .gop = 80}}},
         kAround});

    // The clock set back just after a camera's first key frame, which alone
    // reads the clock before it: the set starts at that key frame, and the
    // pictures after the fall come a step after it, not at once.
    cases.push_back(
        {"set back 0.83 s inside a camera's first group",
         SetSpec{kT0,
                 {{12'970, -830}},
                 {ChannelSpec{.files = {{{{12'950, 23'850}}, false}}, .gop = 41},
                  ChannelSpec{.files = {{{{24'200, 25'800}}, false}}, .gop = 56}}},
         kX1 | kSeeks});
    cases.push_back(
        {"set back 0.87 s inside a camera's first group, another before it",
         SetSpec{kT0,
                 {{11'810, -870}},
                 {ChannelSpec{.files = {{{{11'800, 12'550}}, false}}, .gop = 29},
                  ChannelSpec{.files = {{{{11'500, 11'900}}, false}, {{{11'900, 12'200}}, false}, {{{12'200, 12'550}}, false}},
                              .gop = 31}}},
         kX1 | kSeeks});

    // The clock set back 6.5 s in the last group of pictures of a camera that
    // stops 0.43 s after it, before its next key frame; the other camera's
    // key frames show it. Nothing after the readings bounded a read of the
    // stopping camera's headers, its pictures after the set-back were taken
    // for odd stamps and shown under the second before it.
    cases.push_back(
        {"set back 6.5 s in the last group of a camera stopping 0.43 s after it",
         SetSpec{kT0,
                 {{18'317, -6485}},
                 {ChannelSpec{.files = {{{{18'250, 24'091}}, true}}, .gop = 73},
                  ChannelSpec{.files = {{{{4300, 18'742}}, true}}, .gop = 80}}},
         kAround});
    // The clock set back 0.18 s one picture after the key frame that starts
    // a camera's last file, its last group: the pictures after the fall are
    // a piece with no key frame of its own, which had no stretch, and
    // backward play from the end showed that camera's first key frame first.
    cases.push_back(
        {"set back 0.18 s in the last group of a camera, one picture after its file's key frame",
         SetSpec{kT0,
                 {{6258, -178}},
                 {ChannelSpec{.files = {{{{4800, 6100}}, true}, {{{6100, 6250}}, true}, {{{6250, 6842}}, false}},
                              .gop = 74},
                  ChannelSpec{.files = {{{{700, 1350}}, true}, {{{1350, 7250}}, false}}, .gop = 39},
                  ChannelSpec{.files = {{{{5900, 7250}}, true}}, .gop = 11}}},
         kAround});
    // Put forward twice 1.5 s apart, the second 4 ms before a camera's key
    // frame: its first key frame after the first is the one the second
    // moved, so no key frame of its own lay between the two to read from.
    cases.push_back(
        {"put forward 7.44 s, then 4.63 s just before a camera's next key frame",
         SetSpec{kT0,
                 {{23'940, 7443}, {25'446, 4626}},
                 {ChannelSpec{.files = {{{{12'050, 12'550}}, false}, {{{12'550, 18'750}}, false},
                                        {{{18'750, 28'250}}, false}},
                              .gop = 67},
                  ChannelSpec{.files = {{{{0, 24'718}}, true}}, .gop = 60},
                  ChannelSpec{.files = {{{{20'150, 22'900}}, false}, {{{22'900, 26'600}}, false},
                                        {{{26'600, 27'639}}, false}},
                              .gop = 30}}},
         kAround});
    // Put forward, then set back in a camera's last group, just after the
    // key frame that starts its last file: that key frame and the one
    // before share a second of the clock, and backward play from the end
    // stood at the first of them and never showed the second.
    cases.push_back(
        {"put forward 0.78 s, then set back 0.71 s after a file's key frame in the second of the one before",
         SetSpec{kT0,
                 {{3047, 777}, {3892, -712}},
                 {ChannelSpec{.files = {{{{0, 550}}, false}, {{{550, 3850}}, true}, {{{3850, 4621}}, false}},
                              .gop = 20},
                  ChannelSpec{.files = {{{{150, 4270}}, false}}, .gop = 72}}},
         kAround});
    // One camera records 2.2 s, the other 6.1 s some minutes or an hour
    // later: fast play passes the gap between them in a moment, as x1 does.
    for (const int64_t gap : {468'445, 3'600'000})
        cases.push_back({"a camera alone " + Amount(gap) + " after the other",
                         SetSpec{kT0,
                                 {},
                                 {ChannelSpec{.files = {{{{0, 500}}, true}, {{{500, 2224}}, false}}, .gop = 55},
                                  ChannelSpec{.files = {{{{5650 + gap, 11'786 + gap}}, true}}, .gop = 34}}},
                         kX1 | kX16 | kBack16});

    // Backward from the set's end, the first tile put in stopped 1 s into
    // the second pass of a set-back: the set's last second lies past all its
    // seconds, its first pass's running higher than its second's. It stands
    // at its last key frame in play order, where backward play starts.
    cases.push_back(
        {"set back 1.955 s, the first tile stops 1 s after it",
         SetSpec{kT0,
                 {{12'020, -1955}},
                 {ChannelSpec{.files = {{{{0, 8150}}, false}, {{{8150, 13'027}}, false}}, .gop = 44},
                  ChannelSpec{.files = {{{{17'400, 17'650}}, true}, {{{17'650, 18'055}}, false}}, .gop = 34},
                  ChannelSpec{.files = {{{{8000, 13'250}}, false}, {{{13'250, 15'060}}, true}}, .gop = 14}}},
         kBack1 | kBack16 | kX1ThenBack | kStepBack});

    // The third camera records alone when, at one of its key frames, the
    // clock is put forward 9.38 s, or the camera pauses as long and starts
    // again there: either way no camera records in between, and x1 passes
    // it as a gap of the set.
    for (const bool jump : {true, false}) {
        const std::vector<Stretch> third =
            jump ? std::vector<Stretch>{{8750, 15'075}} : std::vector<Stretch>{{8750, 12'700}, {22'100, 24'475}};
        cases.push_back(
            {jump ? "put forward 9.38 s at a key frame of a camera alone"
                  : "a camera alone pausing 9.4 s, starting again at a key frame",
             SetSpec{kT0,
                     jump ? std::vector<Correction>{{12'670, 9380}} : std::vector<Correction>{},
                     {ChannelSpec{.files = {{{{0, 4700}}, true}, {{{4700, 6700}}, true}, {{{6700, 11'876}}, false}},
                                  .gop = 36},
                      ChannelSpec{.files = {{{{0, 3400}}, false}, {{{3400, 3850}}, true}, {{{3850, 5400}}, false}},
                                  .gop = 9},
                      ChannelSpec{.files = {{third, false}}, .gop = 79}}},
             kX1});
    }
    // Set back 0.8 s just after the cameras' first picture, 0.95 s into its
    // second, where no key frame shows it: play starts from that picture,
    // and the pictures after the fall, whose stamps lie before it, play on
    // from it. Not held: backward after x1 strides on the key frames' play
    // times, which know only the layout's corrections.
    cases.push_back({"set back 0.8 s after the first picture, late in its second",
                     {kT0, {{975, -800}}, {Channel({File({{950, kRecordingEndMs}})}),
                                           Channel({File({{950, kRecordingEndMs}})})}},
                     kAround & ~kX1ThenBack});
    // The cases of the table before.
    cases.push_back(
        {"orderly", Both({File({{0, 20'000}}, true), File({{20'000, 40'000}}, true)}), kAllModes});
    cases.push_back({"gap between recordings",
                     Both({File({{0, 20'000}}, true), File({{25'000, 45'000}}, true)}), kAllModes});
    cases.push_back({"long gap between recordings",
                     Both({File({{0, 20'000}}, true), File({{1'000'000, 1'020'000}}, true)}),
                     kX1 | kX16 | kBack16 | kSeeks | kRecords});
    cases.push_back({"drop-out of 2 s", DropOut(2000), kX1});
    cases.push_back({"drop-out of 3 s", DropOut(3000), kX1});
    cases.push_back({"drop-out of 8 s", DropOut(8000), kAllModes});
    const std::vector<FileSpec> oneFile = {File({{0, 40'000}})};
    const std::vector<FileSpec> twoFiles = {File({{0, 20'000}}), File({{20'000, 40'000}})};
    cases.push_back({"set back 10 s in one file", Both(oneFile, {{19'975, -10'000}}), kAllModes});
    cases.push_back(
        {"set back 10 s between two files", Both(twoFiles, {{19'975, -10'000}}), kAllModes});
    cases.push_back({"set back 3 s in one file", Both(oneFile, {{19'975, -3000}}), kAllModes});
    cases.push_back(
        {"set back 3 s between two files", Both(twoFiles, {{19'975, -3000}}), kAllModes});
    cases.push_back({"set back 25 s", Both(oneFile, {{19'975, -25'000}}), kAllModes});
    cases.push_back({"set back 1 h", Both(oneFile, {{19'975, -3'600'000}}), kAllModes});
    // The first file stamped 30 s to 50 s, the second 0 s to 20 s.
    cases.push_back({"files listed against their stamps",
                     Both(twoFiles, {{19'975, -50'000}}, kT0 + 30), kAllModes});
    cases.push_back({"a day fast then set right",
                     Both(oneFile, {{19'975, -86'380'000}}, kT0 + 86'400), kAllModes});
    // Stamps 0 to 10 s, 20 to 30 s, then 12 to 18 s: the last stretch lies
    // in the first one's gap.
    cases.push_back({"set back into a gap",
                     Both({File({{0, 10'000}, {20'000, 36'000}})}, {{29'975, -18'000}}),
                     kX1 | kBack1 | kSteps | kSeeks});
    for (const int count : {1, 2, 3, 5})
        for (const int64_t ms : {60'000, -60'000})
            cases.push_back({std::to_string(count) + " odd stamps " + (ms > 0 ? "ahead" : "behind"),
                             OddStamps(count, ms), kX1 | kStepForward});
    // Put in at the set's first second, a camera whose stamps all lie below
    // it (it recorded after a set-back of 9.7 s) holds none of that second:
    // it stands where the set stands, not past its own end, and steps in
    // at its first picture.
    cases.push_back({"a camera all of whose seconds lie below the first, after a set-back",
                     SetSpec{kT0,
                             {{780, -9687}},
                             {ChannelSpec{.files = {{{{15'400, 17'089}}, false}}, .gop = 26},
                              ChannelSpec{.files = {{{{0, 17'100}}, false}}, .gop = 20},
                              ChannelSpec{.files = {{{{6650, 9108}}, false}}, .gop = 25}}},
                     kAllModes});
    return cases;
}

const std::vector<Case>& AllCases()
{
    static const std::vector<Case> cases = Cases();
    return cases;
}

}  // namespace

struct TableEntry {
    size_t caseIndex;
    ModeRun run;
};

void PrintTo(const TableEntry& e, std::ostream* os)
{
    *os << AllCases()[e.caseIndex].name << ", " << e.run.name;
}

std::vector<TableEntry> Table()
{
    std::vector<TableEntry> out;
    for (size_t i = 0; i < AllCases().size(); ++i)
        for (const ModeRun& run : kModeRuns)
            if (AllCases()[i].modes & run.mode)
                out.push_back({i, run});
    return out;
}

class PlayOrderTable : public TableChecks, public ::testing::WithParamInterface<TableEntry> {};

TEST_P(PlayOrderTable, ShowsEveryPictureInTheOrderItWasTaken)
{
    if (Load(AllCases()[GetParam().caseIndex].set))
        Run(GetParam().run.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayOrderTable, ::testing::ValuesIn(Table()), [](const auto& info) {
    std::string name = AllCases()[info.param.caseIndex].name + "_" + info.param.run.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// The checks of the play-order table: a set whose every picture's true
// moment is known (TrueTimeSets.h) is played in one way of moving through
// it, and what each tile must show, in which order and how far apart, comes
// from those moments, never from the player's rules. The table's named cases
// and the sweep over drawn sets both run through here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlaySimulation.h"
#include "TrueTimeSets.h"

namespace truetime {

enum Mode : unsigned {
    kX1 = 1 << 0,
    kX2 = 1 << 1,
    kX16 = 1 << 2,
    kBack1 = 1 << 3,
    kBack16 = 1 << 4,
    kStepForward = 1 << 5,
    kStepBack = 1 << 6,
    kSeeks = 1 << 7,
    kRecords = 1 << 8,
    kX1ThenBack = 1 << 9,
    // After each seek, play on for a while: how far apart the tiles stand.
    kSeekPlay = 1 << 10,
    // Fast forward pressed once a second from x2 to x16, as a user does.
    kSpeedUp = 1 << 11,
    // x1, then x4 two seconds before the end: the reader stands inside the
    // last group of pictures.
    kLateSpeedUp = 1 << 12,
    kAllModes = (1 << 13) - 1,
};

struct ModeRun {
    Mode mode;
    const char* name;
};

// Every mode with the name a test or a sweep line gives it.
extern const ModeRun kModeRuns[13];

// Which picture of a tile each delivery showed, and when.
struct Shown {
    int index;
    uint32_t at;
    uint32_t second;
    bool still;
    // The tile was cleared since the picture before it.
    bool afterBlank;
};

class TableChecks : public PlaySimulationTest {
protected:
    // Writes the set's files and lays them out; false (and a failure) when
    // the set's pictures cannot be told apart by number and second.
    bool Load(const SetSpec& set);
    // Runs one way of moving through the loaded set, with its checks.
    void Run(Mode mode);

    const TrueSet& Set() const { return *m_set; }
    const Picture& At(size_t tile, int index) const { return Set().Tile(tile)[size_t(index)]; }
    std::string D(size_t tile, int index) const { return Set().Describe(tile, index); }

    // Inserted where play in that direction begins, the still taken away.
    void Open(int32_t forward, bool paused = true);

    // The viewer's current time follows the pictures shown.
    void Follow(const std::vector<Delivered>& shown);

    int IndexOf(const Delivered& d) const { return Set().Find(size_t(d.tile), d.number, d.second); }

    int StillOf(size_t tile) const;

    // A tile's deliveries, the still first; a picture the tile does not hold
    // fails the run.
    std::vector<Shown> TileShows(size_t tile, const std::vector<Delivered>& delivered,
                                 bool withStill);

    std::string List(size_t tile, const std::vector<Shown>& shown) const;
    // The true moments and wall times of the shows around one.
    std::string Times(size_t tile, const std::vector<Shown>& shown, size_t around) const;

    // The tile showed exactly `want`, in that order.
    void ExpectSequence(size_t tile, const std::vector<Shown>& shown, const std::vector<int>& want,
                        const std::string& what);

    // Plays from where the set opens in that direction until play asks for
    // its pause or has run twice as long as the set lasts.
    std::vector<Delivered> PlayAt(int32_t speed);

    int64_t SpanWallMs() const;

    // Ticks until play asks for its pause (again) or `limit` ms have passed.
    std::vector<Delivered> RunPlay(int64_t limit, bool pause = false);

    // At x1: every picture once in true order, each after the one before as
    // long as they were taken apart (a gap of the whole set passed at once,
    // the last picture before it shown for its time), under its own second
    // (an odd stamp under one between its neighbours'); pictures taken at the
    // same moment shown within one picture interval of each other.
    void CheckX1();

    // Pictures taken at the same moment shown within one picture interval
    // (and the longest tick) of each other.
    void ExpectTogether(const std::vector<Delivered>& delivered, const std::string& what);

    void ExpectPaced(size_t tile, const std::vector<Shown>& shown);

    // No tile is cleared between two pictures of one recording of its camera.
    void ExpectLit(size_t tile, const std::vector<Shown>& shown, const std::string& what);

    void ExpectShownSeconds(size_t tile, const std::vector<Shown>& shown, const std::string& what);

    // Fast and backward play: key frames only, each further on in true time
    // in the direction of play (play that reaches the end of the set shows
    // its last group whole). At x2 and -1 every key frame passed is shown; at
    // x16 and -16 every stretch of a tile between gaps and corrections shows
    // one, two if it lasts 16 s.
    void CheckFast(int32_t speed);

    // Speed changes during forward play, each `after` ms of the wall after
    // the one before. Read ahead, a channel may stand at the set's end, or
    // inside its last group of pictures, while play is still far from it:
    // whatever it read there shows once. Every tile shows its pictures in
    // rising true order, and play that reaches the end shows its last group
    // to the set's last picture.
    struct SpeedChange {
        int64_t after;
        int32_t speed;
    };
    void CheckSpeedChanges(const std::vector<SpeedChange>& changes, const std::string& what);

    // Backward at -1, each key frame shown stays until the one before it in
    // true time is due, wherever the set has no gap and the clock no
    // correction between them. Not judged: the time of the first picture
    // play hands (the still again).
    void ExpectPacedBack(size_t tile, const std::vector<Shown>& shown);

    // Play at x1 through half the set, then backward at x1 from where it
    // stands (the latest moment a tile showed): each tile shows every key
    // frame taken before its picture of that place, once, in falling true
    // order (the picture at the place, or the last it showed, may be shown
    // first, as a still is).
    void CheckX1ThenBack();

    // Steps forward from the start show every picture in true order, the
    // tiles beside each other (none with a picture left unshown more than one
    // interval before what another shows); steps back from the end show every
    // key frame before the picture shown, in falling true order.
    void CheckSteps(bool forward);

    // Where a command lands: each tile with pictures in the landing
    // occurrence of a second shows its first there; any other tile shows
    // nothing new or its picture nearest that place in true time.
    struct Landing {
        int64_t at = 0;
        std::vector<int> must;
    };

    // The tiles' first orderly pictures of `second` in the stretch of true
    // time where the clock shows it around `moment`, from `notBefore` on.
    Landing LandingAt(uint32_t second, int64_t moment, int64_t notBefore) const;

    // The first moment in true order whose picture carries the second.
    std::optional<int64_t> FirstCarrying(uint32_t second) const;

    // A still may show the key frame that stands for the picture due: one of
    // the same recording and stretch of the clock, either side of it with no
    // key frame between, or whose stamp carries the second due or one next
    // to it (a camera of key frames seconds apart has none in most seconds).
    bool StandsFor(size_t tile, int got, int due) const;

    void ExpectLanding(const std::vector<Delivered>& shown, const Landing& landing,
                       const std::string& what);

    // The seconds to seek to: the middle one of each stretch of each tile,
    // and every second the clock showed twice.
    std::vector<uint32_t> SeekSeconds() const;

    std::string SecondName(uint32_t s) const;

    // A seek to a second lands on the first picture in true order carrying
    // it: a second the clock showed twice plays from its first showing.
    void CheckSeeks();

    // Where each tile stands after a seek shows when the set plays on:
    // pictures of one moment together, as playing from the start puts them.
    void CheckSeekPlay();

    // Play at x1 from where the set stands for `ms` of the wall, then
    // paused: what was shown.
    std::vector<Delivered> PlayOnFor(int64_t ms, uint32_t second);

    // From the landing of a seek, Next Record and Previous Record move 600 s
    // of true time: into a recording there (no case has one), else to the
    // first picture after that place (the first of the last second before it,
    // backward), else nowhere.
    void CheckRecords();

    std::optional<TrueSet> m_set;
    std::vector<Delivered> m_still;
    // The longest tick of the last play, measured as it runs. Simulated time
    // moves by whole ticks: a picture goes out on the first tick at or after
    // it falls due, so two shown pictures' distance on the wall is off their
    // due distance by less than the longest tick. A tick is the 1 ms timer
    // step plus the workers' own rests (the scheduler's, each decode and
    // render worker's): 6 ms with two channels, 34 ms with sixteen.
    int64_t m_tickMs = 0;
};

}  // namespace truetime

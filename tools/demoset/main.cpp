// vantory-demo-set FOLDER [--plain] [--channels N] [--full-hd] | FOLDER --bframes |
// FOLDER --setback SECONDS [--channels N] [--split-files] [--glitch] |
// FOLDER --dropout SECONDS | FOLDER --time-lapse SECONDS | FOLDER --three-recordings |
// FOLDER --day-fast |
// FOLDER --correction SECONDS [--correction-at SECONDS] [--seconds N]
// [--channels N] [--phase SECONDS] [--key-phases] [--late-camera]
// [--late-from SECONDS] |
// FOLDER --syncs COUNT --sync-every SECONDS [--correction SECONDS]
// [--seconds N] [--channels N] [--phase SECONDS] [--key-phases]:
// writes a demo backup set into FOLDER, encrypted under the pass phrase
// "demo" unless --plain is given; --channels writes N channels (1 to 16,
// default 4), --full-hd 1080p pictures at a recorder's bit rate; --bframes
// writes the plain four-codec set with a B-frame channel. The rest write
// plain sets of numbered pictures whose recorder's clock was not orderly:
// --setback, two recordings of 20 s with the clock set back SECONDS (0 to
// 86400) between them, in N channels (2 or 4, default 2), with --split-files
// each in its own file and the later-stamped file listed first, with
// --glitch one picture stamped a minute ahead in its frame header;
// --dropout, one recording of 20 s in which the first camera's pictures stop
// for SECONDS (1 to 10) while the second records on; --time-lapse, one
// camera of one picture every SECONDS (each a key frame) through 60 s;
// --three-recordings,
// recordings at +0 (10 s), +40 (10 s) and +12 (18 s) in one file a channel;
// --day-fast, 20 s stamped a day ahead, then 20 s with the clock set right;
// --correction, one recording of N seconds (1 to 300, default 15) in N
// channels (1 to 16, default 2) with the clock set back by SECONDS (to the
// millisecond, negative: set forward; 0: left alone, one segment throughout,
// the same set without the correction) at --correction-at (true seconds from
// the start, default 6.5), channel n (from 0) taking its pictures and key
// frames n times --phase seconds (a multiple of 0.05 below 1) after the
// first's, with --key-phases starting to record at its ((n * 7) mod 20)-th
// picture, so that its key frames fall at a phase of the second of its own
// (channel 1 at 0.35 s, 2 at 0.7 s, 3 at 0.05 s ..) while its pictures keep
// the others' moments, with --late-camera the channels after the first
// recording only from the correction on (with --late-from from SECONDS, true
// time, on); --syncs, a recorder's routine
// syncs: COUNT (1 to 100) set-backs, one every --sync-every SECONDS (0.2 to
// 60, a multiple of 0.1) of true time from half that plus 0.025 s on,
// between two pictures, each of 0.1 to 2 s (0.1 + ((k * 389) mod 1901) /
// 1000 for the k-th from 0, to 5 ms) or of --correction SECONDS (0.001 to
// 60) each, in one recording that by default ends with the last interval (at
// most 300 s).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demoset/CBFrameSetWriter.h"
#include "tools/demoset/CDemoSetWriter.h"
#include "tools/demoset/CRecordingsSetWriter.h"

namespace {

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s FOLDER [--plain] [--channels N] [--full-hd]\n"
                 "       %s FOLDER --bframes\n"
                 "       %s FOLDER --setback SECONDS [--channels 2|4] [--split-files] [--glitch]\n"
                 "       %s FOLDER --dropout SECONDS\n"
                 "       %s FOLDER --time-lapse SECONDS\n"
                 "       %s FOLDER --three-recordings\n"
                 "       %s FOLDER --day-fast\n"
                 "       %s FOLDER --correction SECONDS [--correction-at SECONDS] [--seconds N]\n"
                 "           [--channels 1-16] [--phase SECONDS] [--key-phases] [--late-camera]\n"
                 "           [--late-from SECONDS]\n"
                 "       %s FOLDER --syncs COUNT --sync-every SECONDS [--correction SECONDS]\n"
                 "           [--seconds N] [--channels 1-16] [--phase SECONDS] [--key-phases]\n",
                 program, program, program, program, program, program, program, program, program);
    return 2;
}

// A whole number from low to high, or -1.
long Number(const char* text, long low, long high)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && n >= low && n <= high ? n : -1;
}

// Seconds to the millisecond from low to high, as milliseconds; false when
// the text is none.
bool Millis(const char* text, double low, double high, int64_t* ms)
{
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds >= low && seconds <= high))
        return false;
    *ms = std::llround(seconds * 1000);
    return true;
}

constexpr long kMaxSeconds = 300;  // a picture's number fits vantory-numbers' blocks
constexpr long kMaxSyncs = 100;

// False, saying why on stderr.
bool Refuse(const char* why)
{
    std::fprintf(stderr, "vantory-demo-set: %s\n", why);
    return false;
}

// --correction SECONDS or --syncs COUNT and what may follow them; false when
// the words are off, saying why.
bool ParseCorrection(int argc, char** argv, RecordingsSetShape* shape)
{
    const bool syncs = std::strcmp(argv[2], "--syncs") == 0;
    long count = 0;
    int64_t backMs = 0;
    if (syncs) {
        count = argc > 3 ? Number(argv[3], 1, kMaxSyncs) : -1;
        if (count < 0)
            return Refuse("--syncs takes a count of 1 to 100");
    } else if (argc < 4 || !Millis(argv[3], -86400, 86400, &backMs)) {
        return Refuse("--correction takes seconds from -86400 to 86400");
    }
    int64_t atMs = 6500;
    int64_t everyMs = 0;
    long seconds = 0;
    int channels = 2;
    int64_t phaseMs = 0;
    bool late = false;
    int64_t lateFromMs = 0;
    bool keyPhases = false;
    for (int i = 4; i < argc; ++i) {
        const std::string word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (word == "--late-camera" && !syncs) {
            late = true;
            continue;
        }
        if (word == "--key-phases") {
            keyPhases = true;
            continue;
        }
        bool ok = false;
        if (word == "--correction-at" && !syncs) {
            ok = Millis(value, 0, kMaxSeconds, &atMs) || Refuse("--correction-at is off");
        } else if (word == "--late-from" && !syncs) {
            late = true;
            ok = (Millis(value, 0.05, kMaxSeconds, &lateFromMs) && lateFromMs % 50 == 0) ||
                 Refuse("--late-from takes seconds inside the recording, a multiple of 0.05");
        } else if (word == "--sync-every" && syncs) {
            ok = (Millis(value, 0.2, 60, &everyMs) && everyMs % 100 == 0) ||
                 Refuse("--sync-every takes 0.2 to 60 seconds, a multiple of 0.1");
        } else if (word == "--correction" && syncs) {
            ok = Millis(value, 0.001, 60, &backMs) ||
                 Refuse("a sync's --correction is 0.001 to 60 seconds set back");
        } else if (word == "--seconds") {
            seconds = Number(value, 1, kMaxSeconds);
            ok = seconds > 0 || Refuse("--seconds takes 1 to 300");
        } else if (word == "--channels") {
            channels = int(Number(value, 1, RecordingsSetShape::kMaxChannels));
            ok = channels > 0 || Refuse("--channels takes 1 to 16");
        } else if (word == "--phase") {
            ok = Millis(value, 0, 0.95, &phaseMs) || Refuse("--phase takes 0 to 0.95 seconds");
        } else {
            ok = Refuse(("no " + word + " here").c_str());
        }
        if (!ok)
            return false;
        ++i;
    }
    if (syncs) {
        if (everyMs == 0)
            return Refuse("--syncs needs --sync-every");
        // By default the recording ends with the last sync's interval.
        if (seconds == 0)
            seconds = long((count * everyMs + 999) / 1000);
        if (seconds > kMaxSeconds)
            return Refuse("the syncs take more than 300 s; fewer or more often");
        *shape = RecordingsSetShape::Syncs(int(count), everyMs, backMs, int(seconds), channels);
        if (shape->corrections.back().atMs >= seconds * 1000)
            return Refuse("the last sync falls after the recording's end");
    } else {
        if (seconds == 0)
            seconds = 15;
        if (atMs <= 0 || atMs >= seconds * 1000)
            return Refuse("--correction-at falls outside the recording");
        if (lateFromMs >= seconds * 1000)
            return Refuse("--late-from falls after the recording's end");
        *shape = RecordingsSetShape::Corrected(backMs, atMs, int(seconds), channels);
        shape->lateCamera = late;
        shape->lateFromMs = lateFromMs;
    }
    shape->phaseMs = int(phaseMs);
    shape->keyPhases = keyPhases;
    return true;
}

// --setback SECONDS and what may follow it; false when the words are off.
bool ParseSetBack(int argc, char** argv, RecordingsSetShape* shape)
{
    const long setBack = argc > 3 ? Number(argv[3], 0, 86400) : -1;
    if (setBack < 0)
        return false;
    *shape = RecordingsSetShape::SetBack(int(setBack));
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--glitch") == 0) {
            shape->glitch = true;
        } else if (std::strcmp(argv[i], "--split-files") == 0) {
            shape->splitFiles = true;
        } else if (std::strcmp(argv[i], "--channels") == 0 && i + 1 < argc) {
            const long n = Number(argv[++i], 2, 4);
            if (n != 2 && n != 4)
                return false;
            shape->channels = int(n);
        } else {
            return false;
        }
    }
    return true;
}

// The sets of numbered pictures; 2 for words that are off.
int WriteRecordingsSet(int argc, char** argv)
{
    const std::string option = argv[2];
    RecordingsSetShape shape;
    if (option == "--setback") {
        if (!ParseSetBack(argc, argv, &shape))
            return Usage(argv[0]);
    } else if (option == "--correction" || option == "--syncs") {
        if (!ParseCorrection(argc, argv, &shape))
            return Usage(argv[0]);
    } else if (option == "--dropout") {
        const long seconds = argc == 4 ? Number(argv[3], 1, 10) : -1;
        if (seconds < 0)
            return Usage(argv[0]);
        shape = RecordingsSetShape::Dropout(int(seconds));
    } else if (option == "--time-lapse") {
        // One camera, one picture every SECONDS through a minute.
        int64_t periodMs = 0;
        if (argc != 4 || !Millis(argv[3], 0.05, 30, &periodMs))
            return Usage(argv[0]);
        shape = RecordingsSetShape::TimeLapse(int(periodMs), 60);
    } else if (option == "--three-recordings" && argc == 3) {
        shape = RecordingsSetShape::ThreeRecordings();
    } else if (option == "--day-fast" && argc == 3) {
        shape = RecordingsSetShape::DayFast();
    } else {
        return Usage(argv[0]);
    }
    return CRecordingsSetWriter(argv[1], shape).Write() ? 0 : 1;
}

bool IsRecordingsOption(const char* option)
{
    for (const char* name : {"--setback", "--dropout", "--three-recordings", "--day-fast",
                             "--correction", "--time-lapse", "--syncs"}) {
        if (std::strcmp(option, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(argv[0]);
    if (argc == 3 && std::strcmp(argv[2], "--bframes") == 0)
        return CBFrameSetWriter(argv[1]).Write() ? 0 : 1;
    if (argc >= 3 && IsRecordingsOption(argv[2]))
        return WriteRecordingsSet(argc, argv);
    bool plain = false;
    DemoSetShape shape;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) {
            plain = true;
        } else if (std::strcmp(argv[i], "--full-hd") == 0) {
            shape.fullHd = true;
        } else if (std::strcmp(argv[i], "--channels") == 0 && i + 1 < argc) {
            const long n = Number(argv[++i], 1, DemoSetShape::kMaxChannels);
            if (n < 0)
                return Usage(argv[0]);
            shape.channels = int(n);
        } else {
            return Usage(argv[0]);
        }
    }
    const char* passPhrase = plain ? "" : "demo";
    CDemoSetWriter writer(argv[1], passPhrase, shape);
    if (!writer.Write())
        return 1;
    if (!plain)
        std::printf("vantory-demo-set: the set is encrypted; its pass phrase is \"%s\"\n",
                    passPhrase);
    return 0;
}

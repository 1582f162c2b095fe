// Writes small sets whose recorders' clocks were not orderly: each channel
// holds recordings of numbered pictures (CNumberedVideo: 20 a second, a key
// frame every second from the camera's first picture), each stated as a
// segment, stamped by the recorder's clock as it stood: set back by some
// seconds, by an hour, jumped ahead, a day fast and then set right. The
// recordings lie in one file per channel in the order recorded, or each in
// its own file with the list file naming the later-stamped file first. The
// clock may also be corrected inside a recording, by any number of
// milliseconds: the pictures after it carry the corrected stamps and the
// channel's segment ends there, a new one starting. A camera may drop out
// for a few seconds inside its recording while the other channels record
// on, may take its pictures (and key frames) a phase after the first
// camera's, may start recording a few pictures into the recording (its key
// frames then falling at a phase of the second of its own while its
// pictures keep the others' moments), or may start recording only at the
// first correction. A picture's
// number is the moment it was taken, in twentieths of a second from the
// first recording's start, recordings following one another in true time:
// numbers rise in the order taken on every channel and one number is one
// moment on all of them, so a screenshot tells which picture a tile shows
// and whether the tiles are in step. The recorder's zone lies 5 hours west of
// UTC without daylight saving; the second channel has a privacy mask in the
// trailer. Not encrypted. With a glitch, one picture of the second channel's
// eleventh second (not a key frame) carries a time a minute later in its
// frame header, as a damaged header may; its index entry stays right. Runs
// once on the tool's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CKavWriter;
struct EncodedPicture;

struct RecordingsSetShape {
    static constexpr int kMaxChannels = 16;
    struct Recording {
        uint32_t start;  // the clock's time of the first camera's first picture
        int seconds;
    };
    int channels = 2;                   // 1 to kMaxChannels
    std::vector<Recording> recordings;  // in the order recorded
    bool splitFiles = false;
    // The first channel's pictures stop for this many seconds from its
    // recording's ninth second on; its segment spans the gap.
    int dropoutSeconds = 0;
    bool glitch = false;
    // A correction of the recorder's clock inside a recording: the pictures
    // taken from atMs on (true time from the first recording's start) are
    // stamped backMs earlier than before it (negative: later).
    struct Correction {
        int64_t atMs;
        int64_t backMs;
    };
    std::vector<Correction> corrections;  // in the order made
    // Channel n (from 0) takes its pictures n * phaseMs after the first
    // camera's: a multiple of 50 ms, so that numbers stay moments.
    int phaseMs = 0;
    // The channels after the first record only from the first correction on,
    // or from lateFromMs (true time) where that is set.
    bool lateCamera = false;
    int64_t lateFromMs = 0;
    // Channel n (from 0) starts recording at its ((n * 7) mod 20)-th picture
    // of the first recording, so that every channel's key frames fall at a
    // phase of the second of their own (0, 0.35, 0.7, 0.05 .. s: apart for
    // up to 20 channels, spread like cameras started at random moments),
    // and it records on to the recording's end.
    bool keyPhases = false;
    static int KeyPhasePictures(int channel) { return channel * 7 % 20; }
    // Every camera takes one picture this often (a multiple of 50 ms), each
    // a key frame when over 50 ms: a time-lapse camera.
    int periodMs = 50;

    // Two recordings of 20 s, the second starting when the clock, set back
    // by seconds, says so.
    static RecordingsSetShape SetBack(int seconds, int channels = 2);
    // 10 s; 10 s after the clock jumped 30 s ahead; 18 s after it was set
    // back 38 s: at +0, +40 and +12 seconds.
    static RecordingsSetShape ThreeRecordings();
    // 20 s stamped a day ahead, then 20 s with the clock set right.
    static RecordingsSetShape DayFast();
    // One recording of 20 s with the first channel dropping out.
    static RecordingsSetShape Dropout(int seconds);
    // One recording of seconds of one camera taking a picture every periodMs.
    static RecordingsSetShape TimeLapse(int periodMs, int seconds);
    // One recording of seconds with the clock set back by backMs at atMs;
    // with backMs 0 the clock is left alone, one segment throughout.
    static RecordingsSetShape Corrected(int64_t backMs, int64_t atMs, int seconds,
                                        int channels = 2);
    // A recorder's routine syncs: count set-backs in one recording of
    // seconds, one every everyMs of true time from everyMs / 2 + 25 ms on
    // (between two pictures whatever the phase, everyMs being a multiple of
    // 100), each backMs, or with backMs 0 each SyncSetBackMs(k).
    static RecordingsSetShape Syncs(int count, int64_t everyMs, int64_t backMs, int seconds,
                                    int channels = 2);
    // The k-th (from 0) of varying syncs: 0.1 to 2 s in 5 ms steps, spread
    // without order so that small and large ones follow one another.
    static int64_t SyncSetBackMs(int k);
};

class CRecordingsSetWriter {
public:
    CRecordingsSetWriter(std::string folder, RecordingsSetShape shape)
        : m_folder(std::move(folder)), m_shape(std::move(shape))
    {
    }
    // False with a message on stderr when a file cannot be written or the
    // shape is out of range.
    bool Write();

private:
    // A picture a camera took inside a recording.
    struct Picture {
        int number;        // the moment taken, in 1/20 s (see above)
        int64_t stampMs;   // the recorder's clock, ms since 1970
        size_t recording;  // in the order recorded
        int stretch;       // corrections inside the recording before it
        bool stored;       // false inside a drop-out
    };

    // False with a message on stderr when the shape cannot be written.
    bool Check() const;
    // The channel's pictures in the order taken.
    std::vector<Picture> Pictures(int channel) const;
    bool WriteChannel(int channel);
    // The recording's stored pictures, each with its packet, and its
    // segments: one for each stretch of the clock between corrections.
    void AddRecording(CKavWriter& writer, int channel, size_t recording,
                      const std::vector<Picture>& pictures,
                      const std::vector<EncodedPicture>& packets) const;
    // The file a recording of a channel lies in.
    std::string FileName(int channel, size_t recording) const;
    // Files of a channel in the order the list file names them.
    std::vector<std::string> ListedFiles(int channel) const;

    std::string m_folder;
    RecordingsSetShape m_shape;
};

// Writes small sets whose recorders' clocks were not orderly: each channel
// holds recordings of 320x240 H.264 (20 pictures a second, a key frame every
// second), each stated as a segment, stamped by the recorder's clock as it
// stood: set back by some seconds, by an hour, jumped ahead, a day fast and
// then set right. The recordings lie in one file per channel in the order
// recorded, or each in its own file with the list file naming the
// later-stamped file first. A camera may drop out for a few seconds inside
// its recording while the other channels record on. Every picture carries
// its running number through all of a channel's recordings as a row of
// 16-pixel blocks 48 pixels below its top (bit n of the number lit in block
// n from the left, clear of the player's text over a tile), so a screenshot
// tells which picture a tile shows. The recorder's zone lies 5 hours west of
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
    static constexpr int kMaxChannels = 4;
    struct Recording {
        uint32_t start;  // the clock's time of its first picture
        int seconds;
    };
    int channels = 2;                   // 1 to kMaxChannels
    std::vector<Recording> recordings;  // in the order recorded
    bool splitFiles = false;
    // The first channel's pictures stop for this many seconds from its
    // recording's ninth second on; its segment spans the gap.
    int dropoutSeconds = 0;
    bool glitch = false;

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
    bool WriteChannel(int channel);
    // The recording's pictures from the next of the channel's packets on,
    // and its segment.
    void AddRecording(CKavWriter& writer, int channel, size_t recording,
                      const std::vector<EncodedPicture>& packets, size_t* next) const;
    // The file a recording of a channel lies in.
    std::string FileName(int channel, size_t recording) const;
    // Files of a channel in the order the list file names them.
    std::vector<std::string> ListedFiles(int channel) const;

    std::string m_folder;
    RecordingsSetShape m_shape;
};

// Writes the demo backup set: four channels of H.264 video (G.711 audio on
// the first), GPS sentences and text pages as metadata, privacy masks, and a
// recorder time zone whose daylight saving ends during the recording, beside
// the list file that names the channels. With a pass phrase every payload is
// encrypted under it. A larger set has more channels (the first four as
// above, the rest video alone) and 1080p pictures at a recorder's bit rate.
// Runs once on the tool's main thread.
#pragma once

#include <string>

class CKavWriter;

struct DemoSetShape {
    static constexpr int kMaxChannels = 16;
    int channels = 4;  // 1 to kMaxChannels
    // 1920 x 1080 at 4 Mbit/s: one second of pictures encoded per channel
    // and repeated, so a set of many channels is written in seconds.
    bool fullHd = false;
};

class CDemoSetWriter {
public:
    // An empty pass phrase writes a set that is not encrypted.
    CDemoSetWriter(std::string folder, std::string passPhrase, DemoSetShape shape = {});
    // False with a message on stderr when a file cannot be written or the
    // shape is out of range.
    bool Write();

private:
    bool WriteChannel(int channel);
    bool AddVideoAndAudio(CKavWriter& writer, int channel);
    void AddMetadata(CKavWriter& writer, int channel) const;

    std::string m_folder;
    std::string m_passPhrase;
    DemoSetShape m_shape;
};

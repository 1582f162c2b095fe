// Writes the demo backup set: four channels of H.264 video (G.711 audio on
// the first), GPS sentences and text pages as metadata, privacy masks, and a
// recorder time zone whose daylight saving ends during the recording, beside
// the list file that names the channels. With a pass phrase every payload is
// encrypted under it. Runs once on the tool's main thread.
#pragma once

#include <string>

class CKavWriter;

class CDemoSetWriter {
public:
    // An empty pass phrase writes a set that is not encrypted.
    CDemoSetWriter(std::string folder, std::string passPhrase);
    // False with a message on stderr when a file cannot be written.
    bool Write();

private:
    bool WriteChannel(int channel);
    bool AddVideoAndAudio(CKavWriter& writer, int channel);
    void AddMetadata(CKavWriter& writer, int channel) const;

    std::string m_folder;
    std::string m_passPhrase;
};

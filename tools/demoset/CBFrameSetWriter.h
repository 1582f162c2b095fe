// Writes a four-channel set of 320x240 pictures at 20 a second with a key
// frame every second: H.264, H.265, MPEG-4, and MPEG-4 with two B-frames
// whose frames are stamped in the order they are stored, as some recorders
// do. Every picture carries its running number as a row of blocks (bit n of
// the number lit in block n, top left), readable in a screenshot. Not
// encrypted. Runs once on the tool's main thread.
#pragma once

#include <string>

class CBFrameSetWriter {
public:
    explicit CBFrameSetWriter(std::string folder) : m_folder(std::move(folder)) {}
    // False with a message on stderr when a file cannot be written.
    bool Write();

private:
    bool WriteChannel(int channel);

    std::string m_folder;
};

// Writes a two-channel set recorded across a clock set back: each channel's
// file holds two recordings of 20 s (320x240 H.264, 20 pictures a second, a
// key frame every second), the second starting a given number of seconds
// before the first ended, both stated as segments. The recorder's zone lies
// 5 hours west of UTC without daylight saving, and the second channel has a
// privacy mask in the trailer. Every picture carries its running number as a
// row of blocks (bit n of the number lit in block n, top left), so a
// screenshot tells which recording it shows. Not encrypted. Runs once on the
// tool's main thread. With a glitch, one picture of the first channel's
// eleventh second (not a key frame) carries a time a minute later in its
// frame header, as a damaged header may; its index entry stays right.
#pragma once

#include <string>

class CSetBackSetWriter {
public:
    CSetBackSetWriter(std::string folder, int setBackSeconds, bool glitch = false)
        : m_folder(std::move(folder)), m_setBack(setBackSeconds), m_glitch(glitch)
    {
    }
    // False with a message on stderr when a file cannot be written.
    bool Write();

private:
    bool WriteChannel(int channel);

    std::string m_folder;
    int m_setBack;
    bool m_glitch;
};

// What the demo set writers share: when the recording starts and how long it
// runs, the recorder every channel names, and the writing of the channel
// files and of the list file that names them. Runs on the tool's main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKavWriter;

class CDemoSetFiles {
public:
    // 27 October 2024, 00:59:30 UTC: 02:59:30 summer time in the recorder's
    // zone, so that clocks go back from 03:00 to 02:00 half a minute in.
    static constexpr uint32_t kStart = 1729990770;
    static constexpr int kSeconds = 60;

    explicit CDemoSetFiles(std::string folder) : m_folder(std::move(folder)) {}

    // Each channel by writeChannel, then the list file; false at the first
    // that cannot be written (with a message on stderr).
    bool WriteSet(int channels, const std::function<bool(int channel)>& writeChannel) const;
    // channelNN.kav, or the name given, from the writer, labelled as the demo
    // recorder's channel.
    bool WriteChannel(CKavWriter& writer, int channel, const char* title,
                      const std::string& name = {}) const;
    // The list file naming channel01.kav .. in their own groups.
    bool WriteListFile(int channels) const;
    // The list file: one group a channel, its files in the order given, which
    // is the order the player takes them in.
    bool WriteListFile(const std::vector<std::vector<std::string>>& groups) const;
    // channelNN.kav of a channel counted from 0.
    static std::string ChannelFileName(int channel);

private:
    std::string m_folder;
};

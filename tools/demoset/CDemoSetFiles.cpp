/*
 * Labels and writes the channel files of a demo set, then the list file that names them. WriteSet
 * drives a whole set through the caller's callback, while a caller with its own file names can use
 * WriteChannel and the grouped WriteListFile directly. ChannelFileName supplies the default name
 * to both sides, so the list matches the files on disk.
 */
#include "tools/demoset/CDemoSetFiles.h"

#include <cstdio>

#include "support/CKavWriter.h"

namespace {

// Widens each char with a zero high byte, low byte first, which is right for ASCII only: "A"
// becomes 41 00.
void AppendUtf16(std::string& out, const std::string& ascii)
{
    for (char ch : ascii) {
        out += ch;
        out += '\0';
    }
}

}  // namespace

bool CDemoSetFiles::WriteSet(int channels, const std::function<bool(int)>& writeChannel) const
{
    for (int channel = 0; channel < channels; ++channel) {
        if (!writeChannel(channel))
            return false;
    }
    // Comes last, so a failed channel ends the set before a list naming it is written.
    return WriteListFile(channels);
}

std::string CDemoSetFiles::ChannelFileName(int channel)
{
    char name[32];
    std::snprintf(name, sizeof name, "channel%02d.kav", channel + 1);
    return name;
}

bool CDemoSetFiles::WriteChannel(CKavWriter& writer, int channel, const char* title,
                                 const std::string& name) const
{
    writer.deviceName = "Demo Recorder";
    writer.deviceType = "NVR";
    writer.channelTitle = title;
    writer.channelByte = uint8_t(channel);
    writer.viewIndex = 1;
    const std::string path = m_folder + "/" + (name.empty() ? ChannelFileName(channel) : name);
    if (!writer.WriteFile(path)) {
        std::fprintf(stderr, "vantory-demo-set: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool CDemoSetFiles::WriteListFile(int channels) const
{
    std::vector<std::vector<std::string>> groups;
    for (int channel = 0; channel < channels; ++channel)
        groups.push_back({ChannelFileName(channel)});
    return WriteListFile(groups);
}

bool CDemoSetFiles::WriteListFile(const std::vector<std::vector<std::string>>& groups) const
{
    std::string lines = "[general]\r\ngroup=" + std::to_string(groups.size()) + "\r\n";
    for (size_t group = 0; group < groups.size(); ++group) {
        char section[64];
        // Groups and files are numbered from 1 here: the first are group001 and kav0001.
        std::snprintf(section, sizeof section, "[group%03zu]\r\nnum=%zu\r\n", group + 1,
                      groups[group].size());
        lines += section;
        for (size_t file = 0; file < groups[group].size(); ++file) {
            char key[32];
            std::snprintf(key, sizeof key, "kav%04zu=", file + 1);
            lines += key + groups[group][file] + "\r\n";
        }
    }
    // The little-endian byte order mark is already two bytes, so it must not go through
    // AppendUtf16.
    std::string utf16 = "\xFF\xFE";
    AppendUtf16(utf16, lines);
    const std::string path = m_folder + "/vantory.kavlist";
    // Binary mode keeps the C library from translating line ends inside the UTF-16 text.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(utf16.data(), 1, utf16.size(), f) != utf16.size()) {
        if (f)
            std::fclose(f);
        std::fprintf(stderr, "vantory-demo-set: cannot write %s\n", path.c_str());
        return false;
    }
    // Closing flushes what is still buffered, so a write can still fail here.
    return std::fclose(f) == 0;
}

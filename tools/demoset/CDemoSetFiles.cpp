#include "tools/demoset/CDemoSetFiles.h"

#include <cstdio>

#include "support/CKavWriter.h"

namespace {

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
    return WriteListFile(channels);
}

bool CDemoSetFiles::WriteChannel(CKavWriter& writer, int channel, const char* title) const
{
    writer.deviceName = "Demo Recorder";
    writer.deviceType = "NVR";
    writer.channelTitle = title;
    writer.channelByte = uint8_t(channel);
    writer.viewIndex = 1;
    char name[32];
    std::snprintf(name, sizeof name, "/channel%02d.kav", channel + 1);
    if (!writer.WriteFile(m_folder + name)) {
        std::fprintf(stderr, "vantory-demo-set: cannot write %s%s\n", m_folder.c_str(), name);
        return false;
    }
    return true;
}

bool CDemoSetFiles::WriteListFile(int channels) const
{
    std::string lines = "[general]\r\ngroup=" + std::to_string(channels) + "\r\n";
    for (int channel = 0; channel < channels; ++channel) {
        char section[96];
        std::snprintf(section, sizeof section, "[group%03d]\r\nnum=1\r\nkav0001=channel%02d.kav\r\n",
                      channel + 1, channel + 1);
        lines += section;
    }
    std::string utf16 = "\xFF\xFE";
    AppendUtf16(utf16, lines);
    const std::string path = m_folder + "/vantory.kavlist";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(utf16.data(), 1, utf16.size(), f) != utf16.size()) {
        if (f)
            std::fclose(f);
        std::fprintf(stderr, "vantory-demo-set: cannot write %s\n", path.c_str());
        return false;
    }
    return std::fclose(f) == 0;
}

// Reader of the backup set's list file: UTF-16LE text (byte-order mark
// optional, CR LF or LF line ends) of "[section]" lines and key=value lines.
// Section names and keys compare without regard to ASCII case; a section named
// twice is one section and a key given twice keeps its last value. The file is
// read a piece at a time, never whole, and looked up through hash maps, so a
// large list neither doubles in memory nor loads in quadratic time. Texts are
// kept as UTF-8. Used on the user-interface thread only; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CIniFile {
public:
    // 1 when the file was opened and read, 0 when it cannot be opened, is no
    // regular file, is larger than kMaxFileSize or does not fit in memory.
    // Without merge the sections read before are dropped first.
    int Load(const std::string& path, bool merge);
    // The value, or "" when the section or the key is missing.
    std::string GetValue(const std::string& section, const std::string& key) const;
    void Clear() { m_sections.clear(); }

    // A line longer than this is read as several lines.
    static constexpr size_t kMaxLine = 511;
    // 64 groups of 9,999 names of a few hundred characters fit well below.
    static constexpr int64_t kMaxFileSize = int64_t(512) * 1024 * 1024;

private:
    // Entries by key in lower case.
    using Section = std::unordered_map<std::string, std::string>;
    bool ReadLines(int fd, int64_t size);
    void ParseLine(std::u16string_view line, Section*& current);

    // Sections by name in lower case.
    std::unordered_map<std::string, Section> m_sections;
};

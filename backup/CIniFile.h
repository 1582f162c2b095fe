// Reader of the backup set's list file: UTF-16LE text (byte-order mark
// optional, CR LF or LF line ends) of "[section]" lines and key=value lines.
// Section names and keys compare without regard to ASCII case; a section named
// twice is one section and a key given twice keeps its last value. Texts are
// kept as UTF-8. Used on the user-interface thread only; no lock.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CIniFile {
public:
    // 1 when the file was opened and read, 0 when it cannot be opened. Without
    // merge the sections read before are dropped first.
    int Load(const std::string& path, bool merge);
    // Reads UTF-16LE text already in memory (the body of Load).
    void Parse(const std::u16string& text);
    // The value, or "" when the section or the key is missing.
    std::string GetValue(const std::string& section, const std::string& key) const;
    void Clear() { m_sections.clear(); }

    // A line longer than this is read as several lines.
    static constexpr size_t kMaxLine = 511;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    void ParseLine(std::u16string line, Section*& current);
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::vector<Section> m_sections;
};

#include "backup/CIniFile.h"

#include "backup/TextCoding.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

int CIniFile::Load(const std::string& path, bool merge)
{
    if (!merge)
        Clear();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return 0;
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Parse(Utf16LeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return 1;
}

void CIniFile::Parse(const std::u16string& text)
{
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find(u'\n', pos);
        const size_t end = nl == std::u16string::npos ? text.size() : nl + 1;
        // Lines longer than the reader's buffer come out in pieces.
        for (size_t p = pos; p < end; p += kMaxLine)
            ParseLine(text.substr(p, std::min(kMaxLine, end - p)), current);
        pos = end;
    }
}

void CIniFile::ParseLine(std::u16string raw, Section*& current)
{
    if (!raw.empty() && raw[0] == u'\xFEFF')
        raw.erase(0, 1);
    while (!raw.empty() && (raw.back() == u'\n' || raw.back() == u'\r'))
        raw.pop_back();
    std::string line = Utf16ToUtf8(raw);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return;
    line.erase(0, first);

    if (line[0] == '#')
        return;  // comment, even when it holds an equals sign
    if (line[0] == '[') {
        const size_t last = line.find_last_not_of(" \t\r\n");
        if (line[last] == ']') {
            const std::string name = TrimBlanks(line.substr(1, last - 1));
            current = FindSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            return;
        }
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || !current)
        return;
    const std::string key = TrimBlanks(line.substr(0, eq));
    const std::string value = line.substr(eq + 1);
    for (auto& [k, v] : current->entries) {
        if (EqualsNoCase(k, key)) {
            v = value;
            return;
        }
    }
    current->entries.emplace_back(key, value);
}

CIniFile::Section* CIniFile::FindSection(const std::string& name)
{
    for (auto& s : m_sections)
        if (EqualsNoCase(s.name, name))
            return &s;
    return nullptr;
}

const CIniFile::Section* CIniFile::FindSection(const std::string& name) const
{
    return const_cast<CIniFile*>(this)->FindSection(name);
}

std::string CIniFile::GetValue(const std::string& section, const std::string& key) const
{
    const Section* s = FindSection(TrimBlanks(section));
    if (!s)
        return {};
    const std::string k = TrimBlanks(key);
    for (const auto& [name, value] : s->entries)
        if (EqualsNoCase(name, k))
            return value;
    return {};
}

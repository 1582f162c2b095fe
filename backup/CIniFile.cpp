#include "backup/CIniFile.h"

#include "backup/RegularFile.h"
#include "backup/TextCoding.h"
#include "platform/core/DebugSink.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

std::string LowerAscii(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

}  // namespace

int CIniFile::Load(const std::string& path, bool merge)
{
    if (!merge)
        Clear();
    // A named pipe in the list file's place never holds the program up.
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0)
        return 0;
    if (st.st_size > kMaxFileSize) {
        platform::DebugPrintf(600, "\r\nCIniFile - %s refused: %lld bytes, more than a list holds",
                              path.c_str(), (long long)st.st_size);
        ::close(fd);
        return 0;
    }
    bool read = false;
    try {
        read = ReadLines(fd, int64_t(st.st_size));
    } catch (const std::bad_alloc&) {
        platform::DebugPrintf(600, "\r\nCIniFile - %s does not fit in memory", path.c_str());
        Clear();
    }
    ::close(fd);
    return read ? 1 : 0;
}

bool CIniFile::ReadLines(int fd, int64_t size)
{
    // A list of a few groups is read in one piece of its own size; a large
    // one in pieces of kChunk. An even size keeps a piece's characters whole.
    constexpr size_t kChunk = 64 * 1024;
    const size_t piece = std::min(kChunk, size_t(std::max<int64_t>(size, 0) + 2) & ~size_t(1));
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[piece + 1]);
    Section* current = nullptr;
    std::u16string line;
    size_t carried = 0;  // an odd byte left from the previous chunk
    for (int64_t position = 0;;) {
        const iovec part{chunk.get() + carried, piece - carried + 1};
        const ssize_t n = ReadFileOnce(fd, &part, 1, position);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        position += n;
        const size_t have = carried + size_t(n);
        size_t i = 0;
        for (; i + 1 < have; i += 2) {
            const char16_t c = char16_t(chunk[i] | (chunk[i + 1] << 8));
            line += c;
            // Lines longer than the reader's buffer come out in pieces.
            if (c == u'\n' || line.size() == kMaxLine) {
                ParseLine(line, current);
                line.clear();
            }
        }
        carried = have - i;
        if (carried)
            chunk[0] = chunk[i];
    }
    if (!line.empty())
        ParseLine(line, current);
    return true;
}

void CIniFile::ParseLine(std::u16string_view raw, Section*& current)
{
    size_t begin = !raw.empty() && raw[0] == u'\xFEFF' ? 1 : 0;
    size_t end = raw.size();
    while (end > begin && (raw[end - 1] == u'\n' || raw[end - 1] == u'\r'))
        --end;
    while (begin < end && (raw[begin] == u' ' || raw[begin] == u'\t'))
        ++begin;
    if (begin == end)
        return;
    // One copy of the line; names and keys are looked at in place.
    const std::string text = Utf16ToUtf8(raw.substr(begin, end - begin));
    const std::string_view line = text;

    if (line[0] == '#')
        return;  // comment, even when it holds an equals sign
    if (line[0] == '[') {
        const size_t last = line.find_last_not_of(" \t\r\n");
        if (line[last] == ']') {
            current = &m_sections[LowerAscii(TrimBlanks(line.substr(1, last - 1)))];
            return;
        }
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0 || !current)
        return;
    (*current)[LowerAscii(TrimBlanks(line.substr(0, eq)))].assign(line.substr(eq + 1));
}

std::string CIniFile::GetValue(const std::string& section, const std::string& key) const
{
    const auto s = m_sections.find(LowerAscii(TrimBlanks(section)));
    if (s == m_sections.end())
        return {};
    const auto entry = s->second.find(LowerAscii(TrimBlanks(key)));
    return entry == s->second.end() ? std::string() : entry->second;
}

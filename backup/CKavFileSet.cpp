/*
 * Finds the recorded files of a backup set, opens each as a CKavFile and keeps those that open in
 * channel groups. Load picks one of four ways to find files; each way builds its groups and hands
 * them to AddGroup, which stores the owner in m_groups and a plain pointer in m_slots. The names
 * for all but the caller's paths are built by MakePath from m_programPath, so that path must be
 * right before Load. Once the groups stand, Load shares the recorder's zone among the files and
 * has CPlayOrder lay out the play times that GetFirstPlaySecond reads. Clear must empty both
 * containers together, since the slots point into the groups.
 */
#include "backup/CKavFileSet.h"

#include "backup/CPlayOrder.h"

#include "backup/CIniFile.h"
#include "platform/core/DebugSink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string RunningExecutable()
{
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty path, for which MakePath returns "" and no file beside the program is
    // looked for.
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

bool IsReadableRegularFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file passes, while a folder or a device
    // does not.
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

// A decimal number, or -1 when the text is missing or not a number.
long ParseCount(const std::string& text)
{
    if (text.empty())
        return -1;
    // strtol reports an overflow only through errno and never resets it, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Blanks after the number are allowed: "12 " gives 12, while "12x" gives -1.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (errno != 0 || end == text.c_str() || (end && *end != '\0'))
        return -1;
    return v;
}

// The executable's name without a final ".exe".
std::string BaseName(const std::string& programPath)
{
    const size_t slash = programPath.find_last_of('/');
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    // The comparison minds case: "Rec0102.exe" becomes "Rec0102", but "Rec0102.EXE" stays whole.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

// The record has no padding (172 bytes), and what a trailer does not fill
// stays zero.
bool SameZone(const TIME_ZONE_INFORMATION& a, const TIME_ZONE_INFORMATION& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

CKavFileSet::CKavFileSet() : m_programPath(RunningExecutable()) {}

CKavFileSet::~CKavFileSet() { Clear(); }

std::string CKavFileSet::ProgramFolder() const
{
    const size_t slash = m_programPath.find_last_of('/');
    // The slash is kept, so that callers can append a file name directly.
    return slash == std::string::npos ? std::string("./") : m_programPath.substr(0, slash + 1);
}

// A numbered slot always gives a ".kav" name, whatever the extension. For "/opt/Rec0102.exe" and
// slot 4 the name "Rec0102.kav" has 11 characters, the digits "05" go to indexes 3 and 4, and the
// result is "/opt/Rec0502.kav".
std::string CKavFileSet::MakePath(int slot, const std::string& extension) const
{
    const std::string base = BaseName(m_programPath);
    if (base.empty())
        return {};
    if (slot < 0) {
        const std::string name = base + "." + extension;
        platform::DebugPrintf(512, "FILE: %s\r\n", name.c_str());
        return ProgramFolder() + name;
    }
    if (slot >= kSlotCount)
        return {};
    // The two digits go over the 8th and 7th characters from the end of the
    // ".kav" name; a shorter name cannot carry them.
    std::string name = base + ".kav";
    // With the four characters of ".kav", this asks for a program name of at least four
    // characters.
    if (name.size() < 8)
        return {};
    const int n = slot + 1;
    name[name.size() - 8] = char('0' + n / 10);
    name[name.size() - 7] = char('0' + n % 10);
    return ProgramFolder() + name;
}

// Reads the same two characters that MakePath writes for a numbered slot. The result runs from 1
// to 99 and so may exceed kSlotCount; it is a channel number, not an index into m_slots.
int32_t CKavFileSet::ChannelFromSingleName(const std::string& name)
{
    if (name.size() < 8)
        return 1;
    const char a = name[name.size() - 8], b = name[name.size() - 7];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return 1;
    const int32_t channel = (a - '0') * 10 + (b - '0');
    return channel == 0 ? 1 : channel;
}

std::string CKavFileSet::SafeListName(const std::string& raw)
{
    std::string name = raw;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // Tested after the backslashes are turned, so a name that starts with "\" is refused as
    // absolute too.
    if (name.empty() || name[0] == '/')
        return {};
    size_t start = 0;
    // A last component after a slash may be empty, so start may equal the size; the final step
    // sets it to size + 1 and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Only a whole component counts: "cam/../x" is refused, "cam..1/x" passes.
        if (name.compare(start, end - start, "..") == 0)
            return {};
        start = end + 1;
    }
    return name;
}

CFileGroup* CKavFileSet::GetGroup(int32_t i) const
{
    return i >= 0 && i < int32_t(m_groups.size()) ? m_groups[size_t(i)].get() : nullptr;
}

// Ids need not match positions in m_groups: the list file leaves gaps in the ids where a group
// gave no file.
CFileGroup* CKavFileSet::FindGroupById(int32_t id) const
{
    for (const auto& g : m_groups)
        if (g->GetId() == id)
            return g.get();
    return nullptr;
}

// Null also for a slot in range whose file or group was not loaded. The set keeps ownership, and
// the pointer ends with Clear.
CFileGroup* CKavFileSet::GetGroupInSlot(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[size_t(slot)] : nullptr;
}

void CKavFileSet::AddGroup(std::unique_ptr<CFileGroup> group, int slot)
{
    // The plain pointer is taken before the move empties group. It stays good when m_groups grows,
    // because only the owners move, not the groups.
    if (slot >= 0 && slot < kSlotCount)
        m_slots[size_t(slot)] = group.get();
    m_groups.push_back(std::move(group));
}

void CKavFileSet::Clear()
{
    while (!m_groups.empty()) {
        // A group closes its current file while it is still whole, and only then is destroyed.
        m_groups.front()->CloseCurrent();
        m_groups.erase(m_groups.begin());
    }
    // The slots own nothing and would otherwise point at destroyed groups.
    m_slots.fill(nullptr);
}

// The progress hears only of files that opened; a failed one is left to the caller to log and
// drop.
bool CKavFileSet::OpenFile(CKavFile& file)
{
    if (!file.Open(m_progress))
        return false;
    if (m_progress)
        m_progress->FileOpened();
    return true;
}

// Channel and slot follow the place in the list, ids only the files that opened. If the second of
// three paths fails, the others get channels 1 and 3, slots 0 and 2, ids 0 and 1.
bool CKavFileSet::LoadFromPaths(const std::vector<std::string>& paths)
{
    int32_t nextId = 0;
    const size_t count = std::min<size_t>(paths.size(), kSlotCount);
    for (size_t i = 0; i < count; ++i) {
        auto file = std::make_unique<CKavFile>(paths[i], paths[i], int32_t(i) + 1, nextId);
        if (!OpenFile(*file)) {
            platform::DebugPrintf(600, "\r\nKAV file cannot be opened: %s", paths[i].c_str());
            continue;
        }
        auto group = std::make_unique<CFileGroup>(int32_t(i) + 1, nextId);
        group->AddFile(std::move(file));
        AddGroup(std::move(group), int(i));
        ++nextId;
    }
    return true;
}

// True as soon as the list could be loaded, even if it yields no group; Load then tries no other
// way.
bool CKavFileSet::LoadFromListFile()
{
    const std::string listPath = MakePath(-1, "kavlist");
    // The load refuses what is missing, unreadable or not a regular file.
    CIniFile ini;
    if (!ini.Load(listPath, false))
        return false;
    OutputDebugStringA("Load Complete");
    const long groups = ParseCount(ini.GetValue("general", "group"));
    const std::string folder = ProgramFolder();
    // A missing or malformed count is -1, so the loop does not run; a count above 64 is cut to the
    // slots there are.
    for (long j = 1; j <= std::min<long>(groups, kSlotCount); ++j) {
        char section[16];
        std::snprintf(section, sizeof section, "group%03ld", j);
        const long files = ParseCount(ini.GetValue(section, "num"));
        if (files <= 0)
            continue;
        // Unlike the other ways, the id follows the section number, so "group003" has channel 3
        // and id 2 even when "group002" gave nothing.
        auto group = std::make_unique<CFileGroup>(int32_t(j), int32_t(j - 1));
        platform::DebugPrintf(512, "Vantory Path: %s", folder.c_str());
        // kav%04d names run to kav9999.
        for (long k = 1; k <= std::min<long>(files, 9999); ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "kav%04ld", k);
            const std::string raw = ini.GetValue(section, key);
            const std::string name = SafeListName(raw);
            if (name.empty()) {
                platform::DebugPrintf(512, "KAV Path refused: %s", raw.c_str());
                continue;
            }
            const std::string path = folder + name;
            platform::DebugPrintf(512, "KAV Path: %s", path.c_str());
            auto file = std::make_unique<CKavFile>(path, name, int32_t(j), int32_t(j - 1));
            if (OpenFile(*file))
                group->AddFile(std::move(file));
            else
                platform::DebugPrintf(600, "\r\nKAV file cannot be opened: %s", path.c_str());
        }
        // A group joins only with at least one opened file; otherwise it is dropped and its slot
        // stays null.
        if (group->GetFileCount() > 0)
            AddGroup(std::move(group), int(j - 1));
    }
    return true;
}

// True when the file is there and readable, even if it then fails to open, so the numbered files
// are not tried in its place.
bool CKavFileSet::LoadSingleFile()
{
    const std::string path = MakePath(-1, "kav");
    if (!IsReadableRegularFile(path))
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int32_t channel = ChannelFromSingleName(name);
    auto file = std::make_unique<CKavFile>(path, name, channel, 0);
    if (OpenFile(*file)) {
        auto group = std::make_unique<CFileGroup>(channel, 0);
        group->AddFile(std::move(file));
        // The slot is 0 whatever channel the name carries.
        AddGroup(std::move(group), 0);
    }
    return true;
}

void CKavFileSet::LoadNumberedFiles()
{
    int32_t nextId = 0;
    // The limit counts loaded groups, not tries: gaps in the numbering are passed over until 16
    // files have opened or all 64 slots are tried.
    for (int m = 0; m < kSlotCount && int(m_groups.size()) < kMaxNumberedGroups; ++m) {
        const std::string path = MakePath(m, "kav");
        // A name too short for one slot is too short for all of them, so the search ends.
        if (path.empty())
            return;
        auto file = std::make_unique<CKavFile>(path, path, m + 1, nextId);
        if (!OpenFile(*file))
            continue;
        auto group = std::make_unique<CFileGroup>(m + 1, nextId);
        group->AddFile(std::move(file));
        AddGroup(std::move(group), m);
        ++nextId;
    }
}

// Given paths exclude the other ways, even if none of them opens. Groups already held are not
// removed here, so a new set needs Clear first.
int CKavFileSet::Load(const std::vector<std::string>& paths)
{
    if (!paths.empty())
        LoadFromPaths(paths);
    else if (!LoadFromListFile() && !LoadSingleFile())
        LoadNumberedFiles();
    // Needs every file loaded, since one file that disagrees stops the sharing.
    ShareRecorderZone();
    std::vector<CFileGroup*> groups;
    for (const auto& g : m_groups)
        groups.push_back(g.get());
    CPlayOrder::Build(groups);
    return HasGroups();
}

// A file that lost its trailer would show its pictures' UTC times as local
// ones beside the other cameras. A set is one recorder's backup, so the zone
// the other files hold is its zone; files that disagree (two recorders, or a
// zone changed between backups) leave it as it was, since none is surely
// right. A camera's own title is not the set's to give.
void CKavFileSet::ShareRecorderZone()
{
    const CKavFile* holder = nullptr;
    bool sameName = true;
    std::vector<CKavFile*> lost;
    for (const auto& g : m_groups) {
        for (int32_t i = 0; i < g->GetFileCount(); ++i) {
            CKavFile* file = g->GetFile(i);
            // Files with a trailer but no zone fall through both tests: they neither give a zone
            // nor receive one.
            if (file->LostTrailer()) {
                lost.push_back(file);
            } else if (file->HoldsTimeZone()) {
                if (!holder) {
                    holder = file;
                    continue;
                }
                // Nothing has been changed yet at this point, so a disagreement leaves all files
                // untouched.
                if (!SameZone(file->GetTimeZone(), holder->GetTimeZone()))
                    return;
                // Differing names do not stop the zone: with equal zones but the names "A" and
                // "B", the lost files get the zone and an empty name.
                sameName = sameName && file->GetDeviceName() == holder->GetDeviceName();
            }
        }
    }
    if (!holder)
        return;
    for (CKavFile* file : lost) {
        file->TakeRecorderZone(holder->GetTimeZone(),
                               sameName ? holder->GetDeviceName() : std::string());
        platform::DebugPrintf(1024, "\r\nCKavFileSet - %s lost its trailer; it takes the zone "
                                    "of %s",
                              file->GetPath().c_str(), holder->GetPath().c_str());
    }
}

uint32_t CKavFileSet::GetFirstPlaySecond() const
{
    const GroupPlayTimes* first = nullptr;
    for (const auto& g : m_groups) {
        const GroupPlayTimes& times = g->GetPlayTimes();
        // Groups without spans are passed over, and on a tie the group loaded first stays.
        if (!times.spans.empty() && (!first || times.spans.front().playStart < first->spans.front().playStart))
            first = &times;
    }
    // Play positions are not recorder seconds, so the start is turned back through the times of
    // the group it came from.
    return first ? CPlayOrder::SecondOfPlay(*first, first->spans.front().playStart) : 0;
}

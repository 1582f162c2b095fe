// The loaded backup set: its channel groups in loading order and by slot
// (0-63). Load finds the set beside the program: paths from the caller, the
// list file, the single file, or the numbered files, the first way that
// applies winning; a file that lost its trailer takes the zone of the
// recorder that the set's other files agree on. Loaded and cleared on the
// user-interface thread before playback starts and after it stops; no lock.
#pragma once

#include "backup/CFileGroup.h"
#include "backup/CLoadProgress.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CKavFileSet {
public:
    static constexpr int kSlotCount = 64;
    // The numbered files give at most this many groups.
    static constexpr int kMaxNumberedGroups = 16;

    CKavFileSet();
    ~CKavFileSet();
    CKavFileSet(const CKavFileSet&) = delete;
    CKavFileSet& operator=(const CKavFileSet&) = delete;

    // The program's executable path, from which the set's names come; by
    // default the running executable.
    void SetProgramPath(const std::string& path) { m_programPath = path; }
    const std::string& GetProgramPath() const { return m_programPath; }

    // Told how loading goes, and heard for a cancel of a file's scan (the
    // file is then left out); null for none. Set before Load; Load may then
    // run on another thread while nothing else touches the set.
    void SetProgress(CLoadProgress* progress) { m_progress = progress; }
    // 1 when at least one group was loaded.
    int Load(const std::vector<std::string>& paths);
    // Slot -1: the list file or single file beside the program ("" for an
    // empty program name). Slot 0-63: the numbered file, "" when the name is
    // too short to carry the two digits.
    std::string MakePath(int slot, const std::string& extension) const;
    void Clear();

    int32_t GetGroupCount() const { return int32_t(m_groups.size()); }
    CFileGroup* GetGroup(int32_t i) const;
    CFileGroup* FindGroupById(int32_t id) const;
    CFileGroup* GetGroupInSlot(int32_t slot) const;
    int HasGroups() const { return m_groups.empty() ? 0 : 1; }
    // The recorder second the set's play order starts at: the first second
    // of its first leg (for an orderly set, its earliest second); 0 when no
    // group has a key frame. Load lays the groups on one time line.
    uint32_t GetFirstPlaySecond() const;

    // The channel number that a single file's name carries: the two characters
    // before its last six ("Rec0102.kav" gives 1); 1 when they are no number or 00.
    static int32_t ChannelFromSingleName(const std::string& name);
    // A file name from the list file, made safe: "\" becomes "/"; absolute
    // names and ".." components are refused (""), as are empty names.
    static std::string SafeListName(const std::string& name);

private:
    bool LoadFromPaths(const std::vector<std::string>& paths);
    bool LoadFromListFile();
    bool LoadSingleFile();
    void LoadNumberedFiles();
    void AddGroup(std::unique_ptr<CFileGroup> group, int slot);
    // Gives the files that lost their trailer the zone (and name) of the
    // recorder that the other files agree on.
    void ShareRecorderZone();
    std::string ProgramFolder() const;

    // Opens the file through the progress; true when it opened.
    bool OpenFile(CKavFile& file);

    std::string m_programPath;
    CLoadProgress* m_progress = nullptr;
    std::vector<std::unique_ptr<CFileGroup>> m_groups;
    std::array<CFileGroup*, kSlotCount> m_slots{};
};

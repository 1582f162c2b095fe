// libFuzzer target: a backup set from one input. The input is a list file
// followed by up to four Kav files, each after the separator "#KAVFILE"
// (written as f1.kav to f4.kav beside the list). The set is loaded through
// its list file and every group is read across its files, sought in and
// asked for its segments.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "backup/CKavFileSet.h"

namespace {

constexpr char kSeparator[] = "#KAVFILE";
constexpr size_t kSeparatorLength = sizeof kSeparator - 1;
constexpr int kMaxFiles = 4;
// Bounds the work of one input across all its groups.
constexpr int kMaxFramesPerInput = 4000;

std::vector<std::pair<const uint8_t*, size_t>> Split(const uint8_t* data, size_t size)
{
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    size_t start = 0;
    for (size_t i = 0; i + kSeparatorLength <= size && parts.size() < kMaxFiles; ++i) {
        if (std::memcmp(data + i, kSeparator, kSeparatorLength) == 0) {
            parts.push_back({data + start, i - start});
            start = i + kSeparatorLength;
            i = start - 1;
        }
    }
    parts.push_back({data + start, size - start});
    return parts;
}

int ReadGroup(CFileGroup& group, int budget)
{
    return DrainFrames([&group] { return group.ReadNextFrame(); }, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parts = Split(data, size);
    if (!WriteFuzzFile("player.kavlist", parts[0].first, parts[0].second))
        return 0;
    for (int i = 1; i <= kMaxFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".kav";
        const bool present = size_t(i) < parts.size();
        if (!WriteFuzzFile(name, present ? parts[size_t(i)].first : nullptr,
                           present ? parts[size_t(i)].second : 0))
            return 0;
    }
    CKavFileSet set;
    set.SetProgramPath(FuzzFolder() + "/player");
    if (!set.Load({}))
        return 0;
    int budget = kMaxFramesPerInput;
    for (int32_t g = 0; g < set.GetGroupCount() && budget > 0; ++g) {
        CFileGroup& group = *set.GetGroup(g);
        // The seeds' encrypted files use this pass phrase.
        group.CheckPassword("seed");
        budget = ReadGroup(group, budget);
        const std::vector<Segment> segments = group.GetMergedSegments();
        const uint32_t first = segments.empty() ? 0 : segments.front().start;
        const uint32_t last = group.GetLastSegmentEnd();
        for (const uint32_t t : {first, first + (last - first) / 2, last + 1}) {
            group.SeekToTime(t, 1, 0);
            budget = ReadGroup(group, std::min(budget, 8)) + std::max(budget - 8, 0);
            group.NextRecordingTime(t, 1);
            group.NextRecordingTime(t, 0);
            group.IsBeyondRecording(t, 1);
        }
        int32_t n = group.GetTotalKeyFrames() / 2;
        group.SeekToFrameIndex(&n);
        budget = ReadGroup(group, std::min(budget, 8)) + std::max(budget - 8, 0);
        group.GetCurrentKeyFrameNumber(1);
        group.IsAtEdge();
        group.IsAtStart();
        group.IsAtEnd();
        std::string format, content;
        group.GetFormatText(first, &format, &content);
    }
    return 0;
}

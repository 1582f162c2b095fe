// libFuzzer target: one Kav file, opened with the seeds' pass phrase, read as
// a channel reads it (through a group, past frames and headers that cannot
// be read), sought in, and its metadata index built and looked up at every
// second it holds. The seeds are encrypted, so mutants exercise decryption
// of frames, metadata and the check block.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"

namespace {

constexpr int kMaxFramesPerInput = 4000;
constexpr size_t kMaxLookups = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteFuzzFile("input.kav", data, size))
        return 0;
    const std::string path = FuzzFolder() + "/input.kav";
    auto file = std::make_unique<CKavFile>(path, "fuzz", 1, 0);
    if (!file->Open())
        return 0;
    file->CheckPassword("seed");
    CFileGroup group(1, 0);
    group.AddFile(std::move(file));
    CKavFile& kav = *group.GetFile(0);
    kav.GetFrameIndex()->SeekToEntry(0);

    int budget = kMaxFramesPerInput;
    uint32_t firstTime = 0;
    while (budget-- > 0) {
        auto frame = group.ReadNextFrame();
        if (!frame)
            break;
        if (firstTime == 0)
            firstTime = frame->GetInfo().time;
        TouchFrame(*frame);
    }
    group.SeekToTime(firstTime + 1, 0, 0);
    DrainFrames([&group] { return group.ReadNextFrame(); }, std::min(budget, 4));

    if (CKavMetaIndex* meta = kav.GetMetaIndex()) {
        const std::vector<MetaIndexEntry>& entries = meta->GetContentEntries();
        for (size_t i = 0; i < entries.size() && i < kMaxLookups; ++i) {
            std::string label, format, content;
            std::u16string text;
            meta->GetPageText(entries[i].second, &label, &text);
            meta->GetFormatText(entries[i].second, &format, &content);
        }
        std::string format, content;
        meta->GetFormatText(firstTime, &format, &content);
    }
    return 0;
}

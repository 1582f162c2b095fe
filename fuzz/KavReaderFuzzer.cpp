// libFuzzer target: opens the input as a Kav file, tries the seeds' pass
// phrase, reads every frame it can reach (from each key-frame entry and from
// the start of the data), looks up the metadata of a few seconds and runs the
// watermark check over every record to its verdict.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/CWatermarkCheck.h"
#include "FuzzSupport.h"

namespace {

// Bounds the work of one input: an index may list the same frames many times.
constexpr int kMaxFramesPerInput = 4000;

const std::string& InputPath()
{
    static const std::string path = FuzzFolder() + "/input.kav";
    return path;
}

int ReadFrom(CKavFrameIndex* index, int budget)
{
    return DrainFrames([index] { return index->ReadFrame(); }, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteFuzzFile("input.kav", data, size))
        return 0;
    CKavFile file(InputPath(), "fuzz", 1, 0);
    if (!file.Open())
        return 0;
    // The seeds' encrypted file uses this pass phrase; mutants keep it often.
    file.CheckPassword("seed");
    CKavFrameIndex* index = file.GetFrameIndex();
    int budget = kMaxFramesPerInput;
    for (uint32_t e = 0; e < index->GetEntryCount() && budget > 0; ++e) {
        if (index->SeekToEntry(e) == 1)
            budget = ReadFrom(index, budget);
    }
    if (index->SetPosition(0, CFileStream::FromStart) == 1)
        ReadFrom(index, budget);

    const CKavSegmentList* segments = file.GetSegmentList();
    if (segments->GetCount() > 0) {
        const uint32_t t = segments->GetSegments()[0].start;
        segments->ContainsBoth(t, segments->GetLastEnd());
        if (index->GetEntryCount() > 0) {
            index->FindOffsetByTime(t, 0);
            index->FindOffsetByTime(t, 1);
            index->CompareTime(t);
            index->FindEntryByPosition(t);
        }
    }
    if (CKavMetaIndex* meta = file.GetMetaIndex()) {
        const std::vector<MetaIndexEntry>& entries = meta->GetContentEntries();
        for (size_t i = 0; i < entries.size() && i < 8; ++i) {
            std::string label, format, content;
            std::u16string text;
            meta->GetPageText(entries[i].second, &label, &text);
            meta->GetFormatText(entries[i].second + 1, &format, &content);
        }
    }
    file.GetLensId();

    // Without a deadline one step runs to the verdict: every record moves it
    // on, so it ends with the file.
    CWatermarkCheck check(file);
    check.Step(CWatermarkCheck::Clock::time_point::max());
    return 0;
}

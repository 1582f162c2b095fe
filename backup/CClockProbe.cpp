#include "backup/CClockProbe.h"

#include <cstdlib>

#include "backup/CClockFalls.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFrameIndex.h"

namespace {

// A stamp this far off the frames around it, coming back within a few
// frames, is an odd stamp and no correction of the clock.
constexpr int64_t kOddMs = 2000;
constexpr int kOddRun = 8;
constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

}  // namespace

bool CClockProbe::Read(int32_t i, int64_t from, int64_t to, int extra, std::vector<Stamp>* out) const
{
    CKavFile* f = m_group.GetFile(i);
    CKavFrameIndex* index = f ? f->GetFrameIndex() : nullptr;
    if (!index)
        return true;
    const int64_t saved = index->Tell();
    const bool current = i == m_group.GetCurrentFileIndex();
    int64_t at = from;
    bool room = true;
    while (at < f->GetFrameDataEnd() && (at < to || extra > 0)) {
        if (out->size() >= size_t(kMaxFrames)) {
            room = false;
            break;
        }
        FrameInfo info;
        if (index->SetPosition(at, CFileStream::FromStart) != 1 || !index->GetFrameHeader(&info))
            break;
        if (at >= to)
            --extra;
        if (info.streamType == STREAM_TYPE_VIDEO && info.kind != FRAME_KIND_MASK_RECORD &&
            info.milliseconds != kNoStamp)
            out->push_back({i, at, int64_t(info.time) * 1000 + int64_t(info.milliseconds % 1000)});
        const int64_t next = at + f->GetHeaderSize() + int64_t(info.storedLength);
        if (next <= at)
            break;
        at = next;
    }
    if (saved >= 0)
        index->SetPosition(saved, CFileStream::FromStart);
    if (!current)
        f->ReleaseReading();
    return room;
}

bool CClockProbe::FindFall(const std::vector<Key>& keys, size_t a, size_t b, ClockFall* out) const
{
    if (a >= b || b >= keys.size())
        return false;
    std::vector<Stamp> stamps;
    const Key& ka = keys[a];
    const Key& kb = keys[b];
    bool room = true;
    if (ka.file == kb.file) {
        room = Read(ka.file, ka.offset, kb.offset, kOddRun, &stamps);
    } else {
        room = Read(ka.file, ka.offset, INT64_MAX, 0, &stamps);
        for (int32_t i = ka.file + 1; room && i < kb.file; ++i) {
            CKavFile* f = m_group.GetFile(i);
            if (f && f->GetFrameIndex() && f->GetFrameIndex()->GetEntryCount() > 0)
                room = Read(i, f->GetFrameIndex()->GetEntryOffset(0), INT64_MAX, 0, &stamps);
        }
        CKavFile* fb = m_group.GetFile(kb.file);
        if (room && fb && fb->GetFrameIndex() && fb->GetFrameIndex()->GetEntryCount() > 0)
            Read(kb.file, fb->GetFrameIndex()->GetEntryOffset(0), kb.offset, kOddRun, &stamps);
    }
    CClockFalls falls;
    int64_t settled = 0;  // the last stamp that was not odd
    bool any = false;
    for (size_t j = 0; j < stamps.size(); ++j) {
        const Stamp& s = stamps[j];
        // A jump far off is odd when a frame soon after comes back near the
        // stamps before it.
        if (any && std::llabs(s.ms - settled) > kOddMs) {
            bool back = false;
            for (size_t k = j + 1; k < stamps.size() && k <= j + kOddRun; ++k) {
                const int64_t due = settled + int64_t(k - j + 1) * falls.Step();
                if (std::llabs(stamps[k].ms - due) <= kOddMs)
                    back = true;
            }
            if (back)
                continue;
        }
        const int64_t fall = falls.Next(s.ms);
        any = true;
        settled = s.ms;
        if (fall > 0) {
            const Stamp& before = stamps[j - 1 < stamps.size() ? j - 1 : j];
            *out = {s.file, s.position, s.ms + fall, s.ms, before.file == s.file};
            return true;
        }
    }
    return false;
}

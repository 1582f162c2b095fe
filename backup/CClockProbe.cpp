#include "backup/CClockProbe.h"

#include <algorithm>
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
// A jump forward inside a group of pictures at least this long (and this
// many pictures) is the clock put forward, not a late picture. One picture
// lost is no correction; two may be, and are taken for one only where
// another channel shows the same jump.
constexpr int64_t kForwardMs = 100;
constexpr int64_t kForwardSteps = 2;
// Steps under this are a wandering camera clock, not a frame rate.
constexpr int64_t kLeastStepMs = 5;

}  // namespace

bool CClockProbe::Read(int32_t i, int64_t from, int64_t to, int extra, std::vector<Stamp>* out) const
{
    CKavFile* f = m_group.GetFile(i);
    CKavFrameIndex* index = f ? f->GetFrameIndex() : nullptr;
    if (!index)
        return true;
    const int64_t saved = index->Tell();
    // A file is handed back as it stood: one that held no descriptor (at
    // load even the current file holds none) is released again.
    const bool held = f->GetStream().HoldsDescriptor();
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
            out->push_back({i, at, int64_t(info.time) * 1000 + int64_t(info.milliseconds % 1000),
                            info.kind == FRAME_KIND_KEY});
        const int64_t next = at + f->GetHeaderSize() + int64_t(info.storedLength);
        if (next <= at)
            break;
        at = next;
    }
    if (saved >= 0)
        index->SetPosition(saved, CFileStream::FromStart);
    if (!held)
        f->ReleaseReading();
    return room;
}

std::vector<ClockFall> CClockProbe::FindCorrections(const Key* previous, const Key& ka, const Key& kb,
                                                    bool atKeys) const
{
    std::vector<ClockFall> out;
    std::vector<size_t> starts;  // where each was read
    if (kb.file < ka.file || (kb.file == ka.file && kb.offset <= ka.offset))
        return out;
    std::vector<Stamp> stamps;
    // The group before, where the file holds one, gives the step between
    // pictures before the first of this group is judged.
    const int64_t from = previous && previous->file == ka.file && previous->offset < ka.offset
                             ? previous->offset
                             : ka.offset;
    bool room = true;
    if (ka.file == kb.file) {
        room = Read(ka.file, from, kb.offset, kOddRun, &stamps);
    } else {
        room = Read(ka.file, from, INT64_MAX, 0, &stamps);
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
    int64_t highest = 0;
    bool any = false;
    for (size_t j = 0; j < stamps.size(); ++j) {
        const Stamp& s = stamps[j];
        // A jump far off is odd when a frame soon after comes back: near
        // the stamps before it, and nearer them than the run the jump
        // began. A correction does not come back, whatever its size (the
        // bound alone took a clock put forward by just that much for odd
        // stamps).
        if (any && std::llabs(s.ms - settled) > kOddMs) {
            bool back = false;
            for (size_t k = j + 1; k < stamps.size() && k <= j + kOddRun; ++k) {
                const int64_t due = settled + int64_t(k - j + 1) * falls.Step();
                const int64_t onFromJump = s.ms + int64_t(k - j) * falls.Step();
                const int64_t off = std::llabs(stamps[k].ms - due);
                if (off <= kOddMs && off < std::llabs(stamps[k].ms - onFromJump))
                    back = true;
            }
            if (back)
                continue;
        }
        // Inside a group of pictures a camera does not stop recording: a jump
        // on there is the clock put forward. B-frames stored after the
        // picture they lean on fill the moments it jumped over; the clock
        // never reads the seconds it skipped.
        const int64_t jump = s.ms - highest - falls.Step();
        const auto filled = [&] {
            for (size_t k = j + 1; k < stamps.size() && k <= j + kOddRun; ++k)
                if (stamps[k].ms > highest && stamps[k].ms < s.ms)
                    return true;
            return false;
        };
        if (any && (!s.key || atKeys) && falls.KnowsStep() && (s.file != ka.file || s.position > ka.offset) &&
            jump >= std::max<int64_t>(kForwardSteps * falls.Step(), kForwardMs) && !filled()) {
            // The clock reads on from there: the stamps after it are judged
            // against it.
            const Stamp& before = stamps[j - 1];
            out.push_back({s.file, s.position, highest + falls.Step(), s.ms, before.file == s.file, highest});
            starts.push_back(j);
        }
        const bool knewStep = falls.KnowsStep();
        int64_t fall = falls.Next(s.ms);
        const int64_t last = highest;
        highest = any ? std::max(highest, s.ms) : s.ms;
        any = true;
        settled = s.ms;
        if (fall > 0 && (s.file != ka.file || s.position > ka.offset)) {
            // A fall in a camera's first group comes before any step was
            // read: the pictures after it tell it.
            // The smallest rise of the next few (B-frames stored after their
            // reference rise by one step from the one before).
            int64_t after = 0;
            for (size_t k = j + 1; !knewStep && k < stamps.size() && k <= j + kOddRun; ++k) {
                const int64_t rise = stamps[k].ms - stamps[k - 1].ms;
                if (rise >= kLeastStepMs && rise <= 1000)
                    after = after == 0 ? rise : std::min(after, rise);
            }
            if (after > 0)
                fall += after - falls.Step();
            const Stamp& before = stamps[j - 1 < stamps.size() ? j - 1 : j];
            out.push_back({s.file, s.position, s.ms + fall, s.ms, before.file == s.file, last});
            starts.push_back(j);
            // Set back, the clock reads on from here: a jump forward after
            // it is judged from its new readings.
            highest = s.ms;
        }
    }
    // How far the pictures after each reach: their stamps rise, and a run
    // far off that comes back is odd.
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t until = i + 1 < out.size() ? starts[i + 1] : stamps.size();
        int64_t reach = stamps[starts[i]].ms;
        for (size_t k = starts[i] + 1; k < until; ++k)
            if (stamps[k].ms > reach && stamps[k].ms - reach <= kOddMs)
                reach = stamps[k].ms;
        out[i].reachMs = reach;
    }
    return out;
}

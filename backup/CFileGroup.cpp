#include "backup/CFileGroup.h"

#include <algorithm>

#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CPlayOrder.h"
#include "platform/core/DebugSink.h"

namespace {

constexpr uint32_t kLastEntry = 0xFFFFFFFFu;

uint32_t KeyFrameCount(CKavFile& f)
{
    CKavFrameIndex* index = f.GetFrameIndex();
    return index ? index->GetEntryCount() : 0;
}

}  // namespace

CFileGroup::CFileGroup(int32_t number, int32_t id) : m_number(number), m_id(id) {}

void CFileGroup::AddFile(std::unique_ptr<CKavFile> file)
{
    if (!file)
        return;
    m_files.push_back(std::move(file));
    if (m_current < 0)
        m_current = 0;
    m_laidOut = false;
}

void CFileGroup::SetPlayTimes(GroupPlayTimes times)
{
    m_playTimes = std::move(times);
    m_reached.clear();
    m_readReach = std::make_unique<std::atomic<int64_t>[]>(m_playTimes.spans.size());
    for (size_t j = 0; j < m_playTimes.spans.size(); ++j)
        m_readReach[j].store(std::numeric_limits<int64_t>::min(), std::memory_order_relaxed);
    m_laidOut.store(true, std::memory_order_release);
}

const GroupPlayTimes& CFileGroup::GetPlayTimes() const
{
    if (!m_laidOut.load(std::memory_order_acquire)) {
        // Laid out alone: a group read without a set (tools, tests), once
        // for all its files.
        std::lock_guard<std::mutex> hold(m_layoutLock);
        if (!m_laidOut.load())
            CPlayOrder::Build({const_cast<CFileGroup*>(this)});
    }
    return m_playTimes;
}

void CFileGroup::ForgetReading()
{
    m_readPiece = -1;
    m_readShift = 0;
    m_readFalls.Reset();
    m_readKey = -1;
    m_readFrom = std::numeric_limits<int64_t>::min();
    for (const size_t j : m_reached)
        m_readReach[j].store(std::numeric_limits<int64_t>::min(), std::memory_order_relaxed);
    m_reached.clear();
}

void CFileGroup::CloseCurrent()
{
    if (CKavFile* f = GetCurrentFile())
        f->Close();
}

CKavFile* CFileGroup::GetFile(int32_t i) const
{
    return i >= 0 && i < int32_t(m_files.size()) ? m_files[size_t(i)].get() : nullptr;
}

int32_t CFileGroup::GetChannelNumber() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetChannelNumber() : m_number;
}

std::u16string CFileGroup::GetChannelTitle() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetChannelTitle() : std::u16string();
}

std::string CFileGroup::GetDeviceName() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetDeviceName() : std::string();
}

std::string CFileGroup::GetExtraTitle() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetExtraTitle() : std::string();
}

int32_t CFileGroup::IsEncrypted() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->IsEncrypted() : 0;
}

int CFileGroup::GetLensId() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetLensId() : 0;
}

int32_t CFileGroup::GetMountType() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetMountType() : 0;
}

int32_t CFileGroup::GetViewIndex() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetViewIndex() : 1;
}

int32_t CFileGroup::GetViewPositionCount() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetViewPositionCount() : 0;
}

const uint8_t* CFileGroup::GetViewPositions() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetViewPositions() : nullptr;
}

void CFileGroup::GetTimeZone(TIME_ZONE_INFORMATION* out) const
{
    if (!out)
        return;
    const CKavFile* f = GetCurrentFile();
    *out = f ? f->GetTimeZone() : TIME_ZONE_INFORMATION{};
}

int32_t CFileGroup::GetFirstFrameWidth() const
{
    CKavFile* f = GetCurrentFile();
    return f && f->GetFrameIndex() ? f->GetFrameIndex()->GetFirstFrameWidth() : 0;
}

int32_t CFileGroup::GetFirstFrameHeight() const
{
    CKavFile* f = GetCurrentFile();
    return f && f->GetFrameIndex() ? f->GetFrameIndex()->GetFirstFrameHeight() : 0;
}

CodecFlag CFileGroup::GetFirstFrameCodec() const
{
    CKavFile* f = GetCurrentFile();
    return f && f->GetFrameIndex() ? f->GetFrameIndex()->GetFirstFrameCodec() : 0;
}

const char* CFileGroup::GetMapKey() const
{
    const CKavFile* f = GetCurrentFile();
    return f ? f->GetMapKey() : nullptr;
}

int CFileGroup::CheckPassword(const char* passPhrase)
{
    if (!GetCurrentFile())
        return 0;
    for (auto& f : m_files)
        if (!f->CheckPassword(passPhrase))
            return 0;
    return 1;
}

void CFileGroup::GetMetaText(uint32_t second, std::string* label, std::u16string* text) const
{
    CKavFile* f = GetCurrentFile();
    if (f && f->GetMetaIndex())
        f->GetMetaIndex()->GetPageText(second, label, text);
}

int CFileGroup::HasFormatText() const
{
    CKavFile* f = GetCurrentFile();
    return f && f->GetMetaIndex() ? f->GetMetaIndex()->HasFormatText() : 0;
}

void CFileGroup::GetFormatText(uint32_t second, std::string* format, std::string* content) const
{
    CKavFile* f = GetCurrentFile();
    if (f && f->GetMetaIndex())
        f->GetMetaIndex()->GetFormatText(second, format, content);
}

void CFileGroup::SetCurrent(int32_t i)
{
    if (i == m_current)
        return;
    // Only the file being read holds a descriptor and a read buffer.
    if (CKavFile* old = GetCurrentFile())
        old->ReleaseReading();
    m_current = i;
}

void CFileGroup::EnterFile(int32_t i, bool atLastKeyFrame)
{
    CKavFile* f = GetFile(i);
    if (!f)
        return;
    SetCurrent(i);
    if (CKavFrameIndex* index = f->GetFrameIndex())
        index->SeekToEntry(atLastKeyFrame ? kLastEntry : 0);
}

void CFileGroup::FinishFile(CKavFile& f)
{
    if (CKavFrameIndex* index = f.GetFrameIndex())
        index->SetPosition(f.GetFrameDataEnd(), CFileStream::FromStart);
}

bool CFileGroup::SkipBadHeader(CKavFile& f)
{
    CKavFrameIndex* index = f.GetFrameIndex();
    const int64_t at = index->Tell();
    const int64_t key = index->FindKeyFrameAfter(at);
    if (key < 0 || key >= f.GetFrameDataEnd()) {
        platform::DebugPrintf(1024,
                              "\r\nReadNextFrame - unreadable header at %lld of %s, no key frame "
                              "after it: file finished",
                              (long long)at, f.GetPath().c_str());
        return false;
    }
    platform::DebugPrintf(1024,
                          "\r\nReadNextFrame - unreadable header at %lld of %s: skipped to the "
                          "key frame at %lld",
                          (long long)at, f.GetPath().c_str(), (long long)key);
    return index->SetPosition(key, CFileStream::FromStart) == 1;
}

std::unique_ptr<CMediaFrame> CFileGroup::ReadNextFrame()
{
    std::unique_ptr<CMediaFrame> frame = ReadStoredFrame();
    if (frame)
        PlaceInPlayOrder(*frame);
    return frame;
}

std::unique_ptr<CMediaFrame> CFileGroup::ReadStoredFrame()
{
    // Every pass moves forward (to the next header, a later key frame or the
    // next file), so the loop ends.
    for (;;) {
        CKavFile* f = GetCurrentFile();
        if (!f || !f->GetFrameIndex())
            return nullptr;
        CKavFrameIndex* index = f->GetFrameIndex();
        CKavFrameIndex::ReadStop stop = CKavFrameIndex::ReadStop::None;
        const int64_t at = index->Tell();
        if (auto frame = index->ReadFrame(&stop))
            return frame;
        if (stop == CKavFrameIndex::ReadStop::BadPayload) {
            platform::DebugPrintf(1024, "\r\nReadNextFrame - frame at %lld of %s skipped",
                                  (long long)at, f->GetPath().c_str());
            continue;
        }
        if (stop == CKavFrameIndex::ReadStop::BadHeader && SkipBadHeader(*f))
            continue;
        // This file is finished; a reader that cannot go on stands at the
        // end, so that the group reports its edge instead of frames to come.
        FinishFile(*f);
        int32_t next = m_current + 1;
        while (next < int32_t(m_files.size()) && KeyFrameCount(*m_files[size_t(next)]) == 0)
            ++next;
        if (next >= int32_t(m_files.size())) {
            // Nothing left: the last file stands at its end.
            SetCurrent(int32_t(m_files.size()) - 1);
            FinishFile(*GetCurrentFile());
            return nullptr;
        }
        EnterFile(next, false);
    }
}

int32_t CFileGroup::FirstKeyedFile() const
{
    for (int32_t i = 0; i < int32_t(m_files.size()); ++i)
        if (KeyFrameCount(*m_files[size_t(i)]) > 0)
            return i;
    return -1;
}

int32_t CFileGroup::LastKeyedFile() const
{
    for (int32_t i = int32_t(m_files.size()) - 1; i >= 0; --i)
        if (KeyFrameCount(*m_files[size_t(i)]) > 0)
            return i;
    return -1;
}

int CFileGroup::SeekToTime(uint32_t second, int later, int toEnd)
{
    ForgetReading();
    // Only files with key frames can be sought in; a file with an empty index
    // (a file cut short, an empty one) is passed over.
    const int32_t firstKeyed = FirstKeyedFile();
    const int32_t lastKeyed = LastKeyedFile();
    if (firstKeyed < 0)
        return 1;
    // The files' times need not rise from file to file (a recorder's clock
    // set back): the earliest and latest key frames of them all bound the
    // recording.
    bool before = true, after = true;
    for (int32_t i = firstKeyed; i <= lastKeyed; ++i) {
        if (KeyFrameCount(*m_files[size_t(i)]) == 0)
            continue;
        const int compare = m_files[size_t(i)]->GetFrameIndex()->CompareTime(second);
        before = before && compare < 0;
        after = after && compare > 0;
    }
    if (before) {
        EnterFile(firstKeyed, false);
        return 1;
    }
    if (after) {
        // After the last key frame of the last file that has any.
        SetCurrent(lastKeyed);
        if (toEnd)
            m_files[size_t(lastKeyed)]->GetFrameIndex()->SeekToEntry(kLastEntry);
        else
            FinishFile(*m_files[size_t(lastKeyed)]);
        return 1;
    }
    // The first file whose key frames span the second; else (between files,
    // for example in a file's last group of pictures) the file with the
    // nearest key frame after it, or backwards before it.
    int32_t chosen = -1;
    uint32_t nearest = 0;
    for (int32_t i = firstKeyed; i <= lastKeyed; ++i) {
        if (KeyFrameCount(*m_files[size_t(i)]) == 0)
            continue;
        CKavFrameIndex* index = m_files[size_t(i)]->GetFrameIndex();
        const int compare = index->CompareTime(second);
        if (compare == 0) {
            chosen = i;
            break;
        }
        const int64_t entry = index->FindEntryByTime(second, later);
        if (entry < 0 || (later ? compare > 0 : compare < 0))
            continue;
        const uint32_t time = index->GetEntries()[size_t(entry)].time;
        if (chosen < 0 || (later ? time < nearest : time >= nearest)) {
            chosen = i;
            nearest = time;
        }
    }
    if (chosen < 0)
        return 1;
    CKavFrameIndex* index = m_files[size_t(chosen)]->GetFrameIndex();
    SetCurrent(chosen);
    index->SeekToEntry(uint32_t(index->FindEntryByTime(second, later)));
    return 1;
}

int CFileGroup::SeekToFrameIndex(int32_t* keyFrameNumber)
{
    ForgetReading();
    if (!keyFrameNumber || m_files.empty())
        return 1;
    const int32_t total = GetTotalKeyFrames();
    int32_t& n = *keyFrameNumber;
    if (n <= 0 || total == 0) {
        EnterFile(0, false);
        n = 0;
        return 1;
    }
    if (n < total - 1) {
        // The file holding key frame n: the last whose first key frame is at
        // or before it (files without key frames share their number).
        const std::vector<int32_t>& base = GetPlayTimes().fileKeyBase;
        const auto after = std::upper_bound(base.begin(), base.end(), n);
        if (after != base.begin()) {
            const int32_t i = int32_t(after - base.begin()) - 1;
            SetCurrent(i);
            m_files[size_t(i)]->GetFrameIndex()->SeekToEntry(uint32_t(n - base[size_t(i)]));
            return 0;
        }
    }
    // The last key frame of the last file that has any.
    for (int32_t i = int32_t(m_files.size()) - 1; i >= 0; --i) {
        if (KeyFrameCount(*m_files[size_t(i)]) > 0) {
            EnterFile(i, true);
            break;
        }
    }
    n = total - 1;
    return 1;
}

int32_t CFileGroup::GetTotalKeyFrames() const
{
    return int32_t(std::min<size_t>(GetPlayTimes().keyStamp.size(), INT32_MAX));
}

int32_t CFileGroup::GetCurrentKeyFrameNumber(int atEnd) const
{
    CKavFile* f = GetCurrentFile();
    if (!f || !f->GetFrameIndex())
        return 0;
    const std::vector<int32_t>& base = GetPlayTimes().fileKeyBase;
    const int64_t before = size_t(m_current) < base.size() ? base[size_t(m_current)] : 0;
    const CKavFrameIndex* index = f->GetFrameIndex();
    const int64_t position = index->Tell();
    const uint32_t entry = index->FindEntryByPosition(position);
    int64_t n = before + entry;
    // Forward, the last key frame read: a reader inside a group (or past the
    // end) has read its key frame, one standing at a key frame has not.
    // Counting the one before inside a group made a speed change read the
    // last key frame, and its group, once more after the group was shown.
    const bool readKey = atEnd && index->GetEntryCount() > 0 &&
                         position > index->GetEntryOffset(entry);
    if (!readKey)
        n -= 1;
    return int32_t(n);
}

int CFileGroup::IsAtStart() const
{
    CKavFile* f = GetCurrentFile();
    // Files without key frames before the first that has some hold nothing
    // to read: reading passes over them.
    if (!f || !f->GetFrameIndex() || m_current > std::max(0, FirstKeyedFile()))
        return 0;
    // With a single key frame the whole first file is its first group of
    // pictures: nothing lies before it.
    const CKavFrameIndex* index = f->GetFrameIndex();
    const int64_t edge =
        index->GetEntryCount() > 1 ? index->GetEntryOffset(1) : f->GetFrameDataEnd();
    return index->Tell() <= edge ? 1 : 0;
}

int CFileGroup::IsAtEnd() const
{
    CKavFile* f = GetCurrentFile();
    if (!f || !f->GetFrameIndex() || m_current != int32_t(m_files.size()) - 1)
        return 0;
    return f->GetFrameIndex()->Tell() >= f->GetFrameDataEnd() ? 1 : 0;
}

int CFileGroup::IsAtEdge() const { return IsAtStart() || IsAtEnd() ? 1 : 0; }

int32_t CFileGroup::GetSegmentCount() const
{
    int32_t n = 0;
    for (const auto& f : m_files)
        if (CKavSegmentList* s = f->GetSegmentList())
            n += s->GetCount();
    return n;
}

std::vector<Segment> CFileGroup::GetMergedSegments() const
{
    std::vector<Segment> out;
    if (m_current < 0)
        return out;
    for (const auto& f : m_files)
        if (CKavSegmentList* s = f->GetSegmentList())
            out.insert(out.end(), s->GetSegments(), s->GetSegments() + s->GetCount());
    return out;
}

int CFileGroup::ContainsTime(uint32_t second) const
{
    for (const auto& f : m_files)
        if (CKavSegmentList* s = f->GetSegmentList(); s && s->Contains(second))
            return 1;
    return 0;
}

int CFileGroup::ContainsBoth(uint32_t a, uint32_t b) const
{
    for (const auto& f : m_files)
        if (CKavSegmentList* s = f->GetSegmentList(); s && s->ContainsBoth(a, b) == 1)
            return 1;
    return 0;
}

int CFileGroup::HasSegmentStartAt(uint32_t second) const
{
    for (const auto& f : m_files)
        if (CKavSegmentList* s = f->GetSegmentList(); s && s->HasStartAt(second))
            return 1;
    return 0;
}

int CFileGroup::IsBeyondRecording(uint32_t second, int forward) const
{
    if (second == 0)
        return 0;
    const std::vector<Segment> all = GetMergedSegments();
    if (all.empty())
        return 1;
    // Segments need not rise (a recorder's clock set back): the earliest start
    // and the latest end bound the recording.
    if (forward) {
        uint32_t end = 0;
        for (const Segment& s : all)
            end = std::max(end, s.end);
        return second >= end ? 1 : 0;
    }
    uint32_t start = all.front().start;
    for (const Segment& s : all)
        start = std::min(start, s.start);
    return second <= start ? 1 : 0;
}

uint32_t CFileGroup::GetLastSegmentEnd() const
{
    uint32_t end = 0;
    for (const Segment& s : GetMergedSegments())
        end = std::max(end, s.end);
    return end;
}

uint32_t CFileGroup::NextRecordingTime(uint32_t second, int forward) const
{
    if (ContainsTime(second))
        return second;
    // The nearest segment edge in time, whatever the segments' order.
    bool found = false;
    uint32_t edge = second;
    for (const Segment& s : GetMergedSegments()) {
        if (forward && s.start > second && (!found || s.start < edge)) {
            edge = s.start;
            found = true;
        } else if (!forward && s.end < second && (!found || s.end > edge)) {
            edge = s.end;
            found = true;
        }
    }
    return edge;
}

// ---- Play order ----

namespace {

// How far a frame's stamp may lie outside its group of pictures before it
// counts as odd: a clock corrected by a second or two is no odd stamp.
constexpr int64_t kOddStampMs = 2000;
// Past the last key frame of a leg nothing bounds a group of pictures; a
// frame this far after its key frame is odd.
constexpr int64_t kLastGroupMs = 10000;
constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

}  // namespace

void CFileGroup::PlaceInPlayOrder(CMediaFrame& frame)
{
    FrameInfo& info = frame.GetInfo();
    const GroupPlayTimes& t = GetPlayTimes();
    const bool video = info.streamType == STREAM_TYPE_VIDEO;
    CKavFile* f = GetCurrentFile();
    const int32_t file = m_current;
    if (t.Empty() || t.pieces.empty() || !f || !f->GetFrameIndex() || info.milliseconds == kNoStamp ||
        (!video && info.time == 0) || file < 0 || size_t(file) >= t.fileKeyBase.size()) {
        frame.SetPlayMs(m_lastReadPlay);
        return;
    }
    // The piece gives the corrections of the clock the set knows of; the
    // reader adds those it finds itself inside the piece.
    const size_t piece = t.PieceAt(file, info.headerPosition);
    if (int64_t(piece) != m_readPiece) {
        // Read on into the next piece, the falls found in this one stay
        // mended: the set's offset of the next piece knows only the
        // corrections the layout found. Where that piece's start was only
        // bounded by key frames, the fall found just before it may be its
        // own correction, which the offset already holds.
        if (int64_t(piece) != m_readPiece + 1 || !t.pieces[piece].exact)
            m_readShift = 0;
        m_readPiece = int64_t(piece);
        m_readFalls.Reset();
    }
    const int64_t before = t.fileKeyBase[size_t(file)];
    const CKavFrameIndex* index = f->GetFrameIndex();
    const size_t total = t.KeyCount();
    const size_t n = size_t(std::clamp<int64_t>(
        before + index->FindEntryByPosition(info.headerPosition), 0, int64_t(total) - 1));
    const int64_t stamp = int64_t(info.time) * 1000 + info.milliseconds;
    int64_t play = stamp + t.pieces[piece].offsetMs + m_readShift;
    const bool atKey = video && info.kind == FRAME_KIND_KEY && n >= size_t(before) &&
                       index->GetEntryOffset(uint32_t(n - size_t(before))) == info.headerPosition;
    if (atKey) {
        if (const int64_t fall = m_readFalls.Next(stamp); fall && FallAfterPlace(play, fall)) {
            m_readShift += fall;
            play += fall;
        }
        m_readKeyPlay = play;
        m_readKeyMs = stamp;
        m_readKey = int64_t(n);
        frame.SetPlayMs(play);
        ReachStretch(n, play, m_lastReadPlay);
        m_lastReadPlay = play;
        return;
    }
    // Other frames are judged by how far they lie from their group's key
    // frame as read (else as the index has it).
    const bool keyRead = m_readKey == int64_t(n);
    const int64_t groupMs = keyRead ? m_readKeyMs : int64_t(t.keyStamp[n]) * 1000;
    const int64_t groupPlay = keyRead ? m_readKeyPlay : t.KeyPlayMs(n);
    const bool hasNext = n + 1 < total;
    const int64_t reach = hasNext && !t.PieceStartsAt(int32_t(n + 1)) && t.keyStamp[n + 1] >= t.keyStamp[n]
                              ? (int64_t(t.keyStamp[n + 1]) - t.keyStamp[n] + 1) * 1000
                              : kLastGroupMs;
    const int64_t offset = play - groupPlay;
    if (offset < -kOddStampMs || offset > reach + kOddStampMs) {
        // Odd: in its place after the picture read before it, and shown with
        // the time of that place.
        play = std::max(groupPlay, m_lastReadPlay + m_lastReadStep);
        const int64_t nextPlay = hasNext ? t.KeyPlayMs(n + 1) : groupPlay;
        if (nextPlay > groupPlay)
            play = std::min(play, nextPlay + 999);
        const int64_t placed = groupMs + (play - groupPlay);
        info.recorderLocalTime += placed / 1000 - int64_t(info.time);
        info.time = uint32_t(std::clamp<int64_t>(placed / 1000, 0, UINT32_MAX));
        info.milliseconds = uint32_t(placed % 1000);
    } else if (video) {
        if (const int64_t fall = m_readFalls.Next(stamp); fall && FallAfterPlace(play, fall)) {
            m_readShift += fall;
            play += fall;
        }
        if (play > m_lastReadPlay && play - m_lastReadPlay <= 1000)
            m_lastReadStep = play - m_lastReadPlay;
    }
    frame.SetPlayMs(play);
    if (video) {
        ReachStretch(n, play, m_lastReadPlay);
        m_lastReadPlay = play;
    }
}

bool CFileGroup::FallAfterPlace(int64_t play, int64_t fall) const
{
    // A fall lies where the clock read before it was put back: the picture
    // after it, unmended, lies below that, and a fall just after the place
    // (inside the first group read there) is no fall before it.
    return play + fall - m_readFalls.Step() >= m_readFrom;
}

void CFileGroup::ReachStretch(size_t n, int64_t play, int64_t from)
{
    const GroupPlayTimes& t = m_playTimes;
    // One key-frame run per stretch, in the same order.
    if (!m_readReach || t.spans.empty() || t.keyRuns.size() != t.spans.size())
        return;
    const auto after =
        std::upper_bound(t.keyRuns.begin(), t.keyRuns.end(), n,
                         [](size_t key, const KeyPlayRun& r) { return key < size_t(r.firstKey); });
    size_t j = after == t.keyRuns.begin() ? 0 : size_t(after - t.keyRuns.begin()) - 1;
    // Past a correction read inside a group of pictures, the pictures may be
    // the next stretch's, which holds no key frame of its own.
    const auto keyless = [&](size_t k) {
        const size_t next = k + 1 < t.keyRuns.size() ? size_t(t.keyRuns[k + 1].firstKey) : t.KeyCount();
        return size_t(t.keyRuns[k].firstKey) >= next;
    };
    while (j + 1 < t.spans.size() && keyless(j + 1) && play >= t.spans[j + 1].playStart)
        ++j;
    if (play <= t.spans[j].playEnd)
        return;
    // Only pictures that follow the one before closely carry the stretch on:
    // a jump (the clock put forward inside a group, which one camera alone
    // shows, or a camera that lost pictures) leaves it as laid, and the gap
    // after it passes as a gap.
    std::atomic<int64_t>& reach = m_readReach[j];
    const int64_t was = reach.load(std::memory_order_relaxed);
    const int64_t covered = std::max(t.spans[j].playEnd, was);
    if (from == std::numeric_limits<int64_t>::min() || from > covered ||
        play - from > int64_t(CPlayOrder::kCoveredGapSeconds) * 1000)
        return;
    // The picture is shown for its time, as the layout's end holds the
    // last key frame's second.
    const int64_t end = play + std::max<int64_t>(m_lastReadStep, 1) - 1;
    // Only the reading thread writes it.
    if (was >= end)
        return;
    if (was == std::numeric_limits<int64_t>::min())
        m_reached.push_back(j);
    reach.store(end, std::memory_order_relaxed);
}

int64_t CFileGroup::StretchEnd(size_t j) const
{
    const int64_t end = m_playTimes.spans[j].playEnd;
    return m_readReach ? std::max(end, m_readReach[j].load(std::memory_order_relaxed)) : end;
}

int64_t CFileGroup::GetKeyPlayMs(int32_t n) const
{
    const GroupPlayTimes& t = GetPlayTimes();
    if (t.Empty())
        return 0;
    return t.KeyPlayMs(size_t(std::clamp<int32_t>(n, 0, int32_t(t.KeyCount()) - 1)));
}

int32_t CFileGroup::FindKeyAtPlay(int32_t from, int64_t play, int forward) const
{
    const GroupPlayTimes& t = GetPlayTimes();
    const int32_t total = int32_t(t.KeyCount());
    if (forward) {
        const int32_t start = std::clamp(from, 0, total);
        return int32_t(t.FindKey(size_t(start), size_t(total), play, false));
    }
    if (from < 0 || total == 0)
        return -1;
    const int32_t last = std::min(from, total - 1);
    return int32_t(t.FindKey(0, size_t(last) + 1, play, true)) - 1;
}

int32_t CFileGroup::FindStrideKey(int32_t from, int64_t play, int forward) const
{
    const GroupPlayTimes& t = GetPlayTimes();
    const std::vector<PlaySpan>& spans = t.spans;
    const int32_t total = int32_t(t.KeyCount());
    if (from < 0 || from >= total)
        return FindKeyAtPlay(forward ? std::max(from + 1, 0) : std::min(from - 1, total - 1), play,
                             forward);
    const int64_t at = t.KeyPlayMs(size_t(from));
    if (forward) {
        int32_t next = FindKeyAtPlay(from + 1, play, 1);
        // Leaving the stretch the last read lies in: its last key frame first.
        const int32_t span = SpanOf(at);
        if (span >= 0) {
            const int32_t edge = FindKeyAtPlay(total - 1, spans[size_t(span)].playEnd, 0);
            if (edge > from && next > edge)
                return edge;
        }
        // Entering a later stretch: at its first key frame.
        const auto later = std::upper_bound(spans.begin(), spans.end(), at,
                                            [](int64_t p, const PlaySpan& s) { return p < s.playStart; });
        if (later != spans.end())
            next = std::min(next, FindKeyAtPlay(from + 1, later->playStart, 1));
        return next;
    }
    int32_t next = FindKeyAtPlay(from - 1, play, 0);
    // Leaving the stretch the last read lies in: its first key frame first.
    const int32_t span = SpanOf(at);
    if (span >= 0) {
        const int32_t edge = FindKeyAtPlay(0, spans[size_t(span)].playStart, 1);
        if (edge < from && next < edge)
            return edge;
    }
    // Entering an earlier stretch: at its last key frame.
    const auto after = std::lower_bound(spans.begin(), spans.end(), at,
                                        [](const PlaySpan& s, int64_t p) { return s.playEnd < p; });
    if (after != spans.begin())
        next = std::max(next, FindKeyAtPlay(from - 1, std::prev(after)->playEnd, 0));
    return next;
}

int CFileGroup::IsAtKeyFrame() const
{
    CKavFile* f = GetCurrentFile();
    if (!f || !f->GetFrameIndex())
        return 0;
    const CKavFrameIndex* index = f->GetFrameIndex();
    const int64_t position = index->Tell();
    if (index->GetEntryCount() == 0 || position >= f->GetFrameDataEnd())
        return 0;
    return index->GetEntryOffset(index->FindEntryByPosition(position)) == position ? 1 : 0;
}

void CFileGroup::SeekToPlayMs(int64_t play, int forward, int later)
{
    const GroupPlayTimes& t = GetPlayTimes();
    if (t.Empty()) {
        if (!m_files.empty())
            EnterFile(0, false);
        return;
    }
    ForgetReading();
    m_lastReadPlay = play;
    int32_t n;
    if (CoversPlay(play)) {
        // Key frames are placed to the second: of those in the same second,
        // the first one's group of pictures may hold the time. Past that
        // second, the last of them lies before it: its group holds the time
        // (a camera whose next file started a key frame just after its first
        // showed that first key frame's still for a picture seconds on).
        const int32_t last = std::max(FindKeyAtPlay(int32_t(t.KeyCount()) - 1, play, 0), 0);
        n = play >= t.KeyPlayMs(size_t(last)) + 1000 ? last : FindKeyAtPlay(0, t.KeyPlayMs(size_t(last)), 1);
        // later: the key frame at or after the time, where the same stretch
        // of pictures holds one.
        const int32_t after = FindKeyAtPlay(0, play, 1);
        if (later && forward && after < int32_t(t.KeyCount()) &&
            SpanOf(t.KeyPlayMs(size_t(after))) == SpanOf(play))
            n = after;
        // Backward: the last key frame placed at or before the time.
        // Reading backward from the first of its second would pass by the
        // others of that second (an all-key camera's whole second, or a
        // file's key frame in the second of the one before, whose group
        // holds the place).
        if (!forward)
            n = last;
    } else if (forward) {
        n = FindKeyAtPlay(0, play, 1);
        if (n >= int32_t(t.KeyCount())) {
            // Nothing after it: the group stands at its end.
            const int32_t last = LastKeyedFile();
            SetCurrent(last);
            FinishFile(*m_files[size_t(last)]);
            return;
        }
    } else {
        n = std::max(FindKeyAtPlay(int32_t(t.KeyCount()) - 1, play, 0), 0);
    }
    SeekToFrameIndex(&n);
    m_readFrom = play;
}

namespace {

// How many stretches in play order (sorted, not overlapping) start at or
// before the play time.
template <class Range>
size_t StartingBy(const std::vector<Range>& ranges, int64_t play)
{
    return size_t(std::upper_bound(ranges.begin(), ranges.end(), play,
                                   [](int64_t p, const Range& s) { return p < s.playStart; }) -
                  ranges.begin());
}

// The stretch that covers the play time; -1 where none does.
template <class Range>
int32_t RangeOf(const std::vector<Range>& ranges, int64_t play)
{
    const size_t n = StartingBy(ranges, play);
    return n == 0 || play > ranges[n - 1].playEnd ? -1 : int32_t(n) - 1;
}

}  // namespace

int32_t CFileGroup::SpanOf(int64_t play) const { return RangeOf(GetPlayTimes().spans, play); }

int CFileGroup::CoversPlay(int64_t play) const
{
    const size_t n = StartingBy(GetPlayTimes().spans, play);
    return n > 0 && play <= StretchEnd(n - 1) ? 1 : 0;
}

int32_t CFileGroup::RecordingOf(int64_t play) const
{
    const size_t n = StartingBy(GetPlayTimes().recordings, play);
    return n > 0 && play <= RecordingEnd(int32_t(n) - 1) ? int32_t(n) - 1 : -1;
}

int64_t CFileGroup::RecordingEnd(int32_t recording) const
{
    const GroupPlayTimes& t = GetPlayTimes();
    const int64_t end = t.recordings[size_t(recording)].playEnd;
    // Its last stretch: the last that starts inside it.
    const size_t n = StartingBy(t.spans, end);
    return n == 0 ? end : std::max(end, StretchEnd(n - 1));
}

bool CFileGroup::PlayOfSecond(uint32_t second, int64_t* play, int first) const
{
    return CPlayOrder::PlayOfSecond(GetPlayTimes(), second, play, first != 0);
}

bool CFileGroup::PlayOfSecondAt(uint32_t second, int64_t place, bool end, int64_t* play) const
{
    return CPlayOrder::PlayOfSecondAt(GetPlayTimes(), second, place, end, play);
}

bool CFileGroup::NextRecordingPlay(int64_t play, int forward, int64_t* edge) const
{
    const std::vector<PlayRange>& spans = GetPlayTimes().recordings;
    if (forward) {
        for (const PlayRange& s : spans) {
            if (s.playStart > play) {
                *edge = s.playStart;
                return true;
            }
        }
        return false;
    }
    for (size_t i = spans.size(); i-- > 0;) {
        if (spans[i].playEnd < play) {
            *edge = spans[i].playEnd;
            return true;
        }
    }
    return false;
}

int64_t CFileGroup::GetPlayStart() const
{
    return GetPlayTimes().spans.empty() ? 0 : GetPlayTimes().spans.front().playStart;
}

int64_t CFileGroup::GetPlayEnd() const
{
    return GetPlayTimes().spans.empty() ? 0 : GetPlayTimes().spans.back().playEnd;
}

/*
 * Decodes a file's key-frame index and privacy-mask table from the owner's stream and answers
 * lookups by time and by byte position. ReadIndex and SetEntries both replace the entries, store
 * the matching list of times and then call LearnOrder, which works out the runs, the time range
 * and whether offsets rise. The lookups rely on that derived state fitting the entries, so new
 * code that changes the entries must end with the same steps. A single run is searched directly;
 * where times fall back, m_timeSearch does the work.
 */
#include "backup/CKavFrameIndex.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "backup/CKavFile.h"
#include "backup/KavCoding.h"
#include "backup/KavEntryBlock.h"
#include "backup/KeySeconds.h"
#include "platform/core/DebugSink.h"

namespace {
// Two single bytes, two 32-bit times and four 16-bit corners: 2 + 8 + 8.
constexpr int kMaskAreaSize = 18;
constexpr uint32_t kLastEntry = 0xFFFFFFFFu;

bool TimeBefore(const KeyFrameEntry& e, uint32_t t) { return e.time < t; }

const std::shared_ptr<const KeyFrameSeconds>& NoSeconds()
{
    static const std::shared_ptr<const KeyFrameSeconds> none = std::make_shared<KeyFrameSeconds>();
    return none;
}
}  // namespace

CKavFrameIndex::CKavFrameIndex(CKavFile& owner) : m_owner(owner), m_seconds(NoSeconds()) {}

// The former index is dropped before anything is read, so a return of 0 leaves an empty index
// rather than the old one.
int CKavFrameIndex::ReadIndex()
{
    m_entries.clear();
    m_seconds = NoSeconds();
    m_evenRise = -1;
    LearnOrder(true);
    // An hour's index is decoded where the stream holds it, not copied first.
    std::vector<uint8_t> scratch;
    size_t count = 0;
    const uint8_t* raw =
        ViewEntryBlock(m_owner.GetStream(), m_owner.GetTailLimit(), &scratch, &count);
    if (!raw)
        return 0;
    std::shared_ptr<KeyFrameSeconds> seconds;
    try {
        // Not zeroed: every entry is decoded into.
        m_entries.resize(count);
        seconds = std::make_shared<KeyFrameSeconds>(count);
    } catch (const std::bad_alloc&) {
        // The first allocation may have succeeded, leaving entries with undefined contents;
        // clearing them matches the empty state LearnOrder set above.
        m_entries.clear();
        return 0;
    }
    // The open checks the offsets' order and the lookups search the runs of
    // rising times by halves; an index that rises throughout (nearly all do)
    // is known so from the one pass that decodes.
    const bool rising =
        DecodeKeyFrameEntries(raw, count, m_entries.data(), seconds->data(), &m_evenRise);
    // Put in place only once filled, so holders of the former list keep it unchanged. This must
    // precede LearnOrder, which builds the time search from m_seconds.
    m_seconds = std::move(seconds);
    LearnOrder(rising);
    return 1;
}

// With rising set, the first and last entries give the time range and there are no falls.
// Otherwise neighbours are compared: times 10, 20, 15, 30, 5 give falls 2 and 4, so the runs are
// 10-20, 15-30 and 5 alone, and the range is 5 to 30.
void CKavFrameIndex::LearnOrder(bool rising)
{
    m_falls.clear();
    m_timeSearch.Clear();
    m_offsetsRise = true;
    m_earliest = m_entries.empty() ? 0 : m_entries.front().time;
    m_latest = m_entries.empty() ? 0 : m_entries.back().time;
    if (rising || m_entries.empty())
        return;
    for (size_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].offset <= m_entries[i - 1].offset)
            m_offsetsRise = false;
        if (m_entries[i].time < m_entries[i - 1].time)
            m_falls.push_back(uint32_t(i));
        m_earliest = std::min(m_earliest, m_entries[i].time);
        m_latest = std::max(m_latest, m_entries[i].time);
    }
    // Reached when only the offsets are out of order, or when SetEntries passed false for entries
    // whose times never fall.
    if (m_falls.empty())
        return;
    // The search keeps its own copy of the times.
    m_timeSearch.Build(std::vector<uint32_t>(m_seconds->begin(), m_seconds->end()), m_falls);
}

int64_t CKavFrameIndex::Tell() const
{
    return m_owner.GetStream().Tell();
}

int64_t CKavFrameIndex::GetEntryOffset(uint32_t index) const
{
    if (m_entries.empty())
        return -1;
    if (index == kLastEntry)
        return m_entries.back().offset;
    return index < m_entries.size() ? m_entries[index].offset : -1;
}

int CKavFrameIndex::SeekToEntry(uint32_t index)
{
    if (m_entries.empty())
        return -1;
    if (index == kLastEntry)
        index = uint32_t(m_entries.size() - 1);
    if (index >= m_entries.size())
        return -1;
    return SetPosition(m_entries[index].offset, CFileStream::FromStart);
}

int CKavFrameIndex::SetPosition(int64_t position, CFileStream::Origin origin)
{
    if (origin == CFileStream::FromStart &&
        (position < 0 || position > m_owner.GetFrameDataEnd())) {
        OutputDebugStringA("SetPosition - request pos is out of range");
        return -1;
    }
    if (!m_owner.GetStream().Seek(position, origin))
        return -1;
    platform::DebugPrintf(64, "\r\nSetPosition - pos: %d", int32_t(uint32_t(position)));
    return 1;
}

int CKavFrameIndex::CompareTime(uint32_t time) const
{
    // An empty index holds no time at all; callers only ask files with entries.
    if (m_entries.empty() || time > m_latest)
        return 1;
    return time < m_earliest ? -1 : 0;
}

// Needs begin < end and a last time not below time, else the entry at end would be read. For times
// 10, 20, 30, a time of 25 lands on 30: later keeps it, otherwise the answer is 20. Among equal
// times the first entry is taken.
size_t CKavFrameIndex::EntryInRun(size_t begin, size_t end, uint32_t time, int later) const
{
    const size_t at = size_t(std::lower_bound(m_entries.begin() + long(begin),
                                              m_entries.begin() + long(end), time, TimeBefore) -
                             m_entries.begin());
    // at < end as the last time >= time; at > begin unless its time is the time.
    return m_entries[at].time == time || later ? at : at - 1;
}

int64_t CKavFrameIndex::FindEntryByTime(uint32_t time, int later) const
{
    if (m_entries.empty())
        return -1;
    if (m_falls.empty()) {
        // One run: the entry inside it, or its first or last.
        if (time < m_entries.front().time)
            return 0;
        if (time > m_entries.back().time)
            return later ? -1 : int64_t(m_entries.size() - 1);
        return int64_t(EntryInRun(0, m_entries.size(), time, later));
    }
    // With entries timed 50, 60, 10, 20, a time of 30 is in no run: later gives entry 0 (time 50),
    // otherwise entry 3 (time 20).
    if (const int64_t run = m_timeSearch.RunSpanning(time); run >= 0)
        return int64_t(EntryInRun(m_timeSearch.RunBegin(size_t(run)),
                                  m_timeSearch.RunEnd(size_t(run)), time, later));
    // The nearest entry outside every run: the first of the run starting
    // earliest after the time, or the last of the run ending latest before it.
    if (later) {
        const int64_t run = m_timeSearch.RunStartingAfter(time);
        return run < 0 ? -1 : int64_t(m_timeSearch.RunBegin(size_t(run)));
    }
    const int64_t run = m_timeSearch.RunEndingBefore(time);
    // When no run ends before the time and none spans it, every run starts after it, so the retry
    // with later set finds one and does not recurse again.
    return run < 0 ? FindEntryByTime(time, 1) : int64_t(m_timeSearch.RunEnd(size_t(run)) - 1);
}

int32_t CKavFrameIndex::FindOffsetByTime(uint32_t time, int later) const
{
    // No entry at or after the time.
    if (m_entries.empty() || time > m_latest)
        return -1;
    const int64_t entry = FindEntryByTime(time, later);
    return entry < 0 ? -1 : int32_t(uint32_t(m_entries[size_t(entry)].offset));
}

bool CKavFrameIndex::FirstTimeFrom(uint32_t time, uint32_t* found) const
{
    // Entries in several runs are not sorted by time, so halving them could miss the answer; the
    // search's sorted copy is used instead.
    if (!m_falls.empty())
        return m_timeSearch.FirstTimeFrom(time, found);
    const auto key = std::lower_bound(m_entries.begin(), m_entries.end(), time, TimeBefore);
    if (key == m_entries.end())
        return false;
    *found = key->time;
    return true;
}

uint32_t CKavFrameIndex::FindEntryByPosition(int64_t position) const
{
    if (m_entries.empty() || position < m_entries.front().offset)
        return 0;
    // The last entry at or before the position.
    if (m_offsetsRise) {
        // Entry 0 is at or before the position, so after is past the beginning and the result
        // cannot drop below 0. Offsets 0, 100, 200 and position 150 give entry 1.
        const auto after =
            std::upper_bound(m_entries.begin(), m_entries.end(), position,
                             [](int64_t p, const KeyFrameEntry& e) { return p < e.offset; });
        return uint32_t(after - m_entries.begin() - 1);
    }
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (m_entries[i].offset <= position)
            return uint32_t(i);
    }
    return 0;
}

// Strictly after: an entry at the position itself is passed over, so passing an answer back in
// steps to the next key frame. The halving needs rising offsets.
int64_t CKavFrameIndex::FindKeyFrameAfter(int64_t position) const
{
    const auto after =
        std::upper_bound(m_entries.begin(), m_entries.end(), position,
                         [](int64_t p, const KeyFrameEntry& e) { return p < e.offset; });
    return after == m_entries.end() ? -1 : after->offset;
}

void CKavFrameIndex::SetEntries(std::vector<KeyFrameEntry> entries)
{
    m_entries.assign(entries.begin(), entries.end());
    auto seconds = std::make_shared<KeyFrameSeconds>(m_entries.size());
    CopyKeySeconds(m_entries.data(), m_entries.size(), seconds->data());
    m_evenRise = EvenRise(seconds->data(), seconds->size());
    m_seconds = std::move(seconds);
    LearnOrder(false);
}

bool CKavFrameIndex::OffsetsRiseWithin(int64_t limit) const
{
    // Rising offsets lie in the range when the first and the last do.
    return m_offsetsRise && (m_entries.empty() ||
                             (m_entries.front().offset >= 0 && m_entries.back().offset < limit));
}

void CKavFrameIndex::SetFirstFrame(int32_t width, int32_t height, CodecFlag codec)
{
    m_firstWidth = width;
    m_firstHeight = height;
    m_firstCodec = codec;
}

int CKavFrameIndex::ReadMaskTable()
{
    CFileStream& stream = m_owner.GetStream();
    if (!stream.IsOpen())
        return 0;
    const int64_t position = stream.Tell();
    const int64_t limit = m_owner.GetTailLimit();
    uint8_t head[4];
    if (position < 0 || position + 4 > limit || !stream.ReadExact(head, sizeof head)) {
        stream.Seek(position, CFileStream::FromStart);
        return 0;
    }
    // A count with its top bit set reads as negative and is treated as an empty table.
    const int64_t count = std::max<int64_t>(int32_t(kav::ReadBe32(head)), 0);
    const int64_t tableEnd = position + 4 + count * kMaskAreaSize;
    if (tableEnd > limit) {
        stream.Seek(position, CFileStream::FromStart);
        return 0;
    }
    // A count of 60 takes 1080 bytes after the head: 50 entries, 900 bytes, are read and the seek
    // to tableEnd passes the other 180.
    const int64_t kept = std::min<int64_t>(count, kMaxMaskAreas);
    uint8_t raw[kMaxMaskAreas * kMaskAreaSize];
    if (!stream.ReadExact(raw, size_t(kept) * kMaskAreaSize)) {
        stream.Seek(position, CFileStream::FromStart);
        return 0;
    }
    // The stored areas are overwritten only once all bytes are in, so a failed read leaves the
    // former table in place.
    for (int64_t i = 0; i < kept; ++i) {
        const uint8_t* e = raw + i * kMaskAreaSize;
        m_maskAreas[i] = {e[0],
                          e[1],
                          kav::ReadBe32(e + 2),
                          kav::ReadBe32(e + 6),
                          int16_t(kav::ReadBe16(e + 10)),
                          int16_t(kav::ReadBe16(e + 12)),
                          int16_t(kav::ReadBe16(e + 14)),
                          int16_t(kav::ReadBe16(e + 16))};
    }
    m_maskAreaCount = int32_t(kept);
    // The later trailer blocks follow every entry, kept or not.
    stream.Seek(tableEnd, CFileStream::FromStart);
    return 1;
}

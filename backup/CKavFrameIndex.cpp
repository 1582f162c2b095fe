#include "backup/CKavFrameIndex.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "backup/CKavFile.h"
#include "backup/KavCoding.h"
#include "backup/KavEntryBlock.h"
#include "platform/core/DebugSink.h"

namespace {
constexpr int kMaskAreaSize = 18;
constexpr uint32_t kLastEntry = 0xFFFFFFFFu;

// Offsets rise and times never fall from entry to entry.
bool Rising(const KeyFrameEntries& entries)
{
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].offset <= entries[i - 1].offset || entries[i].time < entries[i - 1].time)
            return false;
    return true;
}
}  // namespace

CKavFrameIndex::CKavFrameIndex(CKavFile& owner) : m_owner(owner) {}

int CKavFrameIndex::ReadIndex()
{
    m_entries.clear();
    m_rising = true;
    // An hour's index is decoded where the stream holds it, not copied first.
    std::vector<uint8_t> scratch;
    size_t count = 0;
    const uint8_t* raw =
        ViewEntryBlock(m_owner.GetStream(), m_owner.GetTailLimit(), &scratch, &count);
    if (!raw)
        return 0;
    try {
        m_entries.resize(count);  // not zeroed: every entry is decoded into
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The open checks the order, and the lookups search by halves only in an
    // index that rises; both come from the one pass that decodes.
    m_rising = DecodeKeyFrameEntries(raw, count, m_entries.data());
    return 1;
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
    if (m_entries.empty() || time > m_entries.back().time)
        return 1;
    return time < m_entries.front().time ? -1 : 0;
}

int32_t CKavFrameIndex::FindOffsetByTime(uint32_t time, int later) const
{
    // The first entry at or after the time; an earlier one when not later.
    size_t i = 0;
    if (m_rising) {
        i = size_t(std::lower_bound(m_entries.begin(), m_entries.end(), time,
                                    [](const KeyFrameEntry& e, uint32_t t) { return e.time < t; }) -
                   m_entries.begin());
    } else {
        while (i < m_entries.size() && m_entries[i].time < time) ++i;
    }
    if (i == m_entries.size())
        return -1;
    const size_t chosen = (m_entries[i].time == time || later || i == 0) ? i : i - 1;
    return int32_t(uint32_t(m_entries[chosen].offset));
}

uint32_t CKavFrameIndex::FindEntryByPosition(int64_t position) const
{
    if (m_entries.empty() || position < m_entries.front().offset)
        return 0;
    // The last entry at or before the position.
    if (m_rising) {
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
    m_rising = Rising(m_entries);
}

bool CKavFrameIndex::EntriesInOrder(int64_t limit) const
{
    // Rising offsets lie in the range when the first and the last do.
    return m_rising && (m_entries.empty() ||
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
    const int64_t count = std::max<int64_t>(int32_t(kav::ReadBe32(head)), 0);
    const int64_t tableEnd = position + 4 + count * kMaskAreaSize;
    if (tableEnd > limit) {
        stream.Seek(position, CFileStream::FromStart);
        return 0;
    }
    const int64_t kept = std::min<int64_t>(count, kMaxMaskAreas);
    uint8_t raw[kMaxMaskAreas * kMaskAreaSize];
    if (!stream.ReadExact(raw, size_t(kept) * kMaskAreaSize)) {
        stream.Seek(position, CFileStream::FromStart);
        return 0;
    }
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

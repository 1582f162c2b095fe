/*
 * Turns a file's stored entry block, or segments found by a scan, into a list of time ranges and
 * answers whether times lie in them. Both sources pass through SetSegments, which moves each start
 * to a key frame, so the file's frame index must be loaded first. Lookups walk the list in order
 * and count both ends of a segment as inside.
 */
#include "backup/CKavSegmentList.h"

#include <algorithm>
#include <new>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KavCoding.h"
#include "backup/KavEntryBlock.h"

CKavSegmentList::CKavSegmentList(CKavFile& owner) : m_owner(owner) {}

int CKavSegmentList::Read()
{
    std::vector<uint8_t> raw;
    std::vector<Segment> segments;
    if (!ReadEntryBlock(m_owner.GetStream(), m_owner.GetTailLimit(), &raw))
        return 0;
    try {
        // Reserving up front keeps the push_back calls below from running out of memory halfway.
        segments.reserve(raw.size() / kEntryBlockEntrySize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int32_t channel = 0;
    for (size_t at = 0; at < raw.size(); at += kEntryBlockEntrySize) {
        const uint8_t* e = raw.data() + at;
        // The last entry with a nonzero first byte gives the channel; with none it is 0.
        if (e[0] != 0)
            channel = e[0];
        segments.push_back({kav::DecodeOffset(e + 1), kav::DecodeMarker(e + 6)});
    }
    SetSegments(std::move(segments));
    m_channel = channel;
    return 1;
}

void CKavSegmentList::SetSegments(std::vector<Segment> segments)
{
    const CKavFrameIndex* index = m_owner.GetFrameIndex();
    for (Segment& s : segments) {
        if (s.start > s.end)
            s.end = s.start;
        // The start moves to the first key frame at or after it, so that
        // playing a segment begins on a picture that can be decoded. Where
        // the key times fall, every run of them is looked in.
        uint32_t key = 0;
        if (index && index->FirstTimeFrom(s.start, &key))
            s.start = key;
        // The move can pass the end: 100 to 102 with the next key frame at 104 becomes 104 to 104.
        if (s.end < s.start)
            s.end = s.start;
    }
    m_segments = std::move(segments);
}

void CKavSegmentList::Clear()
{
    m_segments.clear();
    m_channel = 0;
}

int CKavSegmentList::Contains(uint32_t time) const
{
    for (const Segment& s : m_segments) {
        if (s.start <= time && time <= s.end)
            return 1;
    }
    return 0;
}

int CKavSegmentList::HasStartAt(uint32_t time) const
{
    for (const Segment& s : m_segments) {
        if (s.start == time)
            return 1;
    }
    return 0;
}

int CKavSegmentList::ContainsBoth(uint32_t a, uint32_t b) const
{
    for (const Segment& s : m_segments) {
        // The first segment that holds a decides alone; later ones are not looked at.
        if (s.start <= a && a <= s.end)
            return (s.start <= b && b <= s.end) ? 1 : 0;
    }
    return 0;
}

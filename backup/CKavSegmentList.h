// The recording segments (from-to times) of one Kav file and its channel byte,
// snapped to the file's key frames when read. Owned by its CKavFile; read once
// at open, then only looked up. No lock: the owner serialises reading.
#pragma once

#include <cstdint>
#include <vector>

class CKavFile;

struct Segment {
    uint32_t start;
    uint32_t end;
};

class CKavSegmentList {
public:
    explicit CKavSegmentList(CKavFile& owner);
    CKavSegmentList(const CKavSegmentList&) = delete;
    CKavSegmentList& operator=(const CKavSegmentList&) = delete;

    // Reads the block at the stream's position, entries capped at the bytes
    // present before the owner's tail limit. 1, or 0 when it holds no entry
    // (the old list is then kept). Read the key-frame index first.
    int Read();
    // Takes segments found otherwise (a scan of the frames), snapped the same
    // way; the channel byte stays.
    void SetSegments(std::vector<Segment> segments);
    void Clear();
    int32_t GetCount() const { return int32_t(m_segments.size()); }
    const Segment* GetSegments() const { return m_segments.data(); }
    int32_t GetChannel() const { return m_channel; }
    int Contains(uint32_t time) const;
    int HasStartAt(uint32_t time) const;
    int ContainsBoth(uint32_t a, uint32_t b) const;
    // 0 for an empty list.
    uint32_t GetLastEnd() const { return m_segments.empty() ? 0 : m_segments.back().end; }

private:
    CKavFile& m_owner;
    std::vector<Segment> m_segments;
    int32_t m_channel = 0;
};

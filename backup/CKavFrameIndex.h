// The key-frame index of one Kav file, its privacy-mask table and first-frame
// values, and the reading of frames (headers, payloads, mask records) through
// the owner's stream. Owned by its CKavFile; one thread at a time per file (the
// owner serialises reading), so no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "backup/CAesCipher.h"
#include "backup/CFileStream.h"
#include "backup/CKavKeyTimeSearch.h"
#include "backup/CMediaFrame.h"
#include "backup/FrameInfo.h"
#include "backup/KavEntryBlock.h"
#include "backup/KeyStamps.h"
#include "backup/UninitialisedAllocator.h"

class CKavFile;

// Entries are written whole when decoded, so the vector does not zero them first.
using KeyFrameEntries = std::vector<KeyFrameEntry, UninitialisedAllocator<KeyFrameEntry>>;

struct MaskAreaEntry {
    int32_t always;
    int32_t kind;
    uint32_t start;
    uint32_t end;
    int16_t x1, y1, x2, y2;
};

constexpr int kMaxMaskAreas = 50;

class CKavFrameIndex {
public:
    explicit CKavFrameIndex(CKavFile& owner);
    CKavFrameIndex(const CKavFrameIndex&) = delete;
    CKavFrameIndex& operator=(const CKavFrameIndex&) = delete;

    // Reads the index block at the stream's position; entries are capped at
    // the bytes present before the owner's tail limit. 1, or 0 when the block
    // holds no entry.
    int ReadIndex();
    // Takes entries found by scanning the frames (offsets rising; times may
    // fall where the recorder's clock went back).
    void SetEntries(std::vector<KeyFrameEntry> entries);
    // True when offsets rise from entry to entry and every offset lies in
    // [0, limit). Times may fall: a clock set back is no damage.
    bool OffsetsRiseWithin(int64_t limit) const;
    // Where the times fall: each entry whose time is below the one before
    // it starts a run of entries whose times never fall. Empty when the times
    // never fall (one run, the whole index).
    const std::vector<uint32_t>& GetFalls() const { return m_falls; }
    int64_t Tell() const;
    uint32_t GetEntryCount() const { return uint32_t(m_entries.size()); }
    const KeyFrameEntries& GetEntries() const { return m_entries; }
    // The entries' times alone, in the same order.
    const KeyFrameSeconds& GetSeconds() const { return *m_seconds; }
    // The same, to keep: they never change (reading again makes new ones).
    const std::shared_ptr<const KeyFrameSeconds>& ShareSeconds() const { return m_seconds; }
    // The rise every second makes from the one before where all make the
    // same one, else -1 (also for fewer than two entries).
    int64_t GetEvenRise() const { return m_evenRise; }
    // index -1 (0xFFFFFFFF) means the last entry; -1 when there is none.
    int64_t GetEntryOffset(uint32_t index) const;
    int SeekToEntry(uint32_t index);
    int SetPosition(int64_t position, CFileStream::Origin origin);
    // -1 below the earliest entry's time, 1 above the latest, else 0 (the
    // file order of the entries does not matter).
    int CompareTime(uint32_t time) const;
    // The entry for a time: in the first run (file order) whose times span
    // it, the entry at the time, else the one after it (later) or before it.
    // A time no run spans takes the entry with the nearest time after it
    // (later, or when none lies before it) or before it. -1 when later finds
    // none. Runs are searched by halves.
    int64_t FindEntryByTime(uint32_t time, int later) const;
    // FindEntryByTime's entry's offset (low 32 bits), or -1 when the time is
    // after every entry's.
    int32_t FindOffsetByTime(uint32_t time, int later) const;
    // The earliest key-frame time at or after time, whichever run holds it;
    // false when none is.
    bool FirstTimeFrom(uint32_t time, uint32_t* found) const;
    // By binary search when the offsets rise, as in every index an opened
    // file keeps; by walking the entries otherwise.
    uint32_t FindEntryByPosition(int64_t position) const;
    // The offset of the first key frame after position, or -1.
    int64_t FindKeyFrameAfter(int64_t position) const;

    int32_t GetFirstFrameWidth() const { return m_firstWidth; }
    int32_t GetFirstFrameHeight() const { return m_firstHeight; }
    CodecFlag GetFirstFrameCodec() const { return m_firstCodec; }
    void SetFirstFrame(int32_t width, int32_t height, CodecFlag codec);

    // Frames. A header is read only before the frame-data end and only when
    // its lengths describe a payload that ends there too; otherwise 0 and the
    // stream stays at the header.
    int GetFrameHeader(FrameInfo* info);
    // The same for any record (a frame, a mask record or a frame of the
    // metadata region) that must end by end instead of the frame-data end.
    int GetRecordHeader(int64_t end, FrameInfo* info);
    // 1 with the plain payload in buffer. After the read the stream stands at
    // the next header, whatever the payload held. An encrypted payload is
    // decrypted straight into a buffer of ReadRoom bytes or more.
    int ReadPayload(const FrameInfo& info, uint8_t* buffer, int32_t bufferLength);
    static size_t ReadRoom(const FrameInfo& info)
    {
        return size_t(info.storedLength) + kCipherBlock;
    }
    // Why ReadFrame answered null: the frame data ends here, the header here
    // cannot be read (the stream stays at it), or the frame's payload could
    // not be read or decrypted (the stream stands at the next header).
    enum class ReadStop { None, End, BadHeader, BadPayload };
    std::unique_ptr<CMediaFrame> ReadFrame(ReadStop* stop = nullptr);
    void StepBackOneHeader();

    // Reads the trailer's mask-area table at the stream's position; entries
    // past the 50 kept are skipped. 1, or 0 when the table does not fit before
    // the owner's tail limit (the stream then stays where it was).
    int ReadMaskTable();
    int32_t GetMaskAreaCount() const { return m_maskAreaCount; }
    // Frees the memory kept between payloads.
    void ReleaseScratch()
    {
        std::vector<uint8_t>().swap(m_cipherText);
        std::vector<uint8_t>().swap(m_plainText);
    }
    const MaskAreaEntry* GetMaskAreas() const { return m_maskAreas; }

private:
    void AddMaskBoxes(FrameInfo* info) const;
    bool ReadEncrypted(const FrameInfo& info, uint8_t* buffer, int32_t bufferLength);

    // Learns the offsets' order, the falls and the time range; rising: the
    // decoder found offsets rising and times never falling.
    void LearnOrder(bool rising);
    // The entry for a time inside entries [begin, end), whose times rise and
    // span it.
    size_t EntryInRun(size_t begin, size_t end, uint32_t time, int later) const;

    CKavFile& m_owner;
    KeyFrameEntries m_entries;
    // Never null.
    std::shared_ptr<const KeyFrameSeconds> m_seconds;
    int64_t m_evenRise = -1;
    bool m_offsetsRise = true;
    std::vector<uint32_t> m_falls;
    // Built only where the times fall; one rising run needs none.
    CKavKeyTimeSearch m_timeSearch;
    uint32_t m_earliest = 0;
    uint32_t m_latest = 0;
    int32_t m_maskAreaCount = 0;
    MaskAreaEntry m_maskAreas[kMaxMaskAreas] = {};
    int32_t m_firstWidth = 0;
    int32_t m_firstHeight = 0;
    CodecFlag m_firstCodec = 0;
    std::vector<uint8_t> m_cipherText;  // reused between payloads
    std::vector<uint8_t> m_plainText;
};

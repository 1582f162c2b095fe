// One Kav backup file opened read-only: its stream, the trailer data (device
// and channel texts, encryption, lens fields, masks, time zone, map key) and
// the key-frame index and segment list it owns. Created and opened on the
// loading thread; afterwards one thread at a time reads through it (the
// channel's buffering thread, or the user-interface thread for seeks). No
// lock: reading moves the one shared stream position. The metadata index
// reads through its own stream and cipher.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/CAesCipher.h"
#include "backup/CFileStream.h"
#include "backup/KavEntryBlock.h"
#include "backup/TimeZoneInformation.h"

class CKavFrameIndex;
class CKavMetaIndex;
class CLoadProgress;
class CKavSegmentList;

constexpr int kViewPositionBytes = 180;
constexpr int kMaxViewPositions = 9;

class CKavFile {
public:
    CKavFile(std::string path, std::string displayName, int32_t channelNumber,
             int32_t groupOrdinal);
    ~CKavFile();
    CKavFile(const CKavFile&) = delete;
    CKavFile& operator=(const CKavFile&) = delete;

    // 1 when the file was opened and read, 0 when the path cannot be opened
    // for reading (or is not a regular file), or when its scan (see
    // WasScanned) was cancelled through progress, which hears how the scan
    // goes.
    int Open(CLoadProgress* progress = nullptr);
    void Close();
    // Gives back the descriptor and read memory of a file that is not being
    // read now; the next read takes them again.
    void ReleaseReading();
    // True when the tail did not describe the file and the frames were found
    // by reading them from the start.
    bool WasScanned() const { return m_scanned; }
    // For a scanned file: its first frame header has the newest form (plain
    // or encrypted), so its lost trailer may have held a signature.
    bool ScanFoundVersion3() const { return m_scanFoundVersion3; }
    // True when the trailer and segments were read from the tail but the
    // key-frame index was found by the frames (WasScanned is true too): the
    // index did not describe them.
    bool IndexRebuilt() const { return m_indexRebuilt; }
    // 1 when the pass phrase (NUL-terminated) opens the file, else 0. A file
    // that is not encrypted accepts anything; an encrypted one whose check
    // block is empty accepts nothing, unless it was scanned (its trailer and
    // check block are gone): then one of its first frames must decrypt to
    // the digest its header carries. Call before reading starts.
    int CheckPassword(const char* passPhrase);
    // 1 once an encrypted file's payloads can be decrypted (always 1 for a
    // plain file).
    int IsReadable() const { return m_encrypted ? m_passwordAccepted.load() : 1; }

    int GetLensId() const;
    const std::string& GetPath() const { return m_path; }
    const std::string& GetDisplayName() const { return m_displayName; }
    const std::u16string& GetChannelTitle() const { return m_channelTitle; }
    const std::string& GetDeviceName() const { return m_deviceName; }
    const std::string& GetExtraTitle() const { return m_extraTitle; }
    const std::string& GetDeviceType() const { return m_deviceType; }
    int32_t GetChannelNumber() const { return m_channelNumber; }
    int32_t GetGroupOrdinal() const { return m_groupOrdinal; }
    int32_t IsEncrypted() const { return m_encrypted; }
    int32_t HasSignature() const { return m_signed; }
    // Where the signature block's contents start in the file, and their
    // length; 0 and 0 when the trailer holds no signature block.
    int64_t GetSignatureOffset() const { return m_signatureOffset; }
    int32_t GetSignatureLength() const { return m_signatureLength; }
    int32_t IsAesEra() const { return m_aesEra; }
    int32_t HasVersion2Trailer() const { return m_version2; }
    int32_t GetHeaderSize() const { return m_headerSize; }
    int32_t HasMetadata() const { return m_metadataFlag; }
    int64_t GetFrameDataEnd() const { return m_frameDataEnd; }
    int64_t GetMetadataEnd() const { return m_metadataEnd; }
    int32_t GetMetadataStart() const { return m_metadataStart; }
    int64_t GetTailLimit() const { return m_tailLimit; }
    int32_t GetLensType() const { return m_lensType; }
    int32_t GetMountType() const { return m_mountType; }
    int32_t GetViewIndex() const { return m_viewIndex; }
    int32_t GetViewPositionCount() const { return m_viewPositionCount; }
    const uint8_t* GetViewPositions() const { return m_viewPositions; }
    int32_t GetSourceWidth() const { return m_sourceWidth; }
    int32_t GetSourceHeight() const { return m_sourceHeight; }
    const TIME_ZONE_INFORMATION& GetTimeZone() const { return m_timeZone; }
    // True when the trailer held the recorder's time-zone block.
    bool HoldsTimeZone() const { return m_holdsTimeZone; }
    // True when nothing was kept from the tail: the file was found by its
    // frames alone, so it has neither the recorder's zone nor its names.
    bool LostTrailer() const { return m_scanned && !m_indexRebuilt; }
    // For a file that lost its trailer: the recorder's zone (and name, when
    // not empty) as the other files of its set hold them. Call before
    // reading starts; a file that kept its trailer keeps its own.
    void TakeRecorderZone(const TIME_ZONE_INFORMATION& zone, const std::string& deviceName);
    // Null when the block was absent or empty.
    const char* GetMapKey() const { return m_hasMapKey ? m_mapKey.c_str() : nullptr; }
    const std::vector<uint8_t>& GetCheckBlock() const { return m_checkBlock; }

    CAesCipher& GetCipher() { return m_cipher; }
    const CAesCipher& GetCipher() const { return m_cipher; }
    CFileStream& GetStream() { return m_stream; }
    CKavMetaIndex* GetMetaIndex() { return m_metaIndex.get(); }
    CKavFrameIndex* GetFrameIndex() { return m_frameIndex.get(); }
    CKavSegmentList* GetSegmentList() { return m_segmentList.get(); }

private:
    void ReadTrailer();
    bool ReadTrailerVersion2Blocks();
    bool ReadTrailerVersion3Blocks();
    bool ReadTrailerLateBlocks();
    // What the tail's blocks are worth: sound; in the right places but with
    // a key-frame index the frames do not bear out (the trailer and segments
    // are still good); or not describing the file at all.
    enum class TailBlocks { Sound, IndexInDoubt, Unusable };
    // Checks that the tail's offsets and the two blocks fit the file, then
    // reads the index; and the segments when the index is sound (after the
    // index is rebuilt otherwise). segmentCount: the segment block's entries.
    TailBlocks ReadIndexBlocks(int64_t indexOffset, int64_t segmentOffset, int64_t* segmentCount);
    // Where the index's times fall, the key frames on both sides are video
    // key frames carrying the index's times: a fall the frames do not show
    // is an index that does not describe them. Every fall is checked.
    bool FramesConfirmFalls(int64_t frameDataEnd);
    // The frame at the entry's offset is a video key frame of the entry's
    // time (its header's first 11 bytes, alike in every form).
    bool KeyFrameAt(const KeyFrameEntry& entry, int64_t limit);
    // Finds the frames from the start of the file by their headers: key
    // frames, segments and the frame-data end (CKavFileScan.cpp). False when
    // cancelled through progress (which may be null).
    bool ScanFrames(CLoadProgress* progress);
    // For a file whose trailer is sound and whose index is not: the key
    // frames found by their headers up to the frame-data end, going on past
    // a header that cannot be read at the next key frame that one of the
    // doubtful entries rightly names. False when cancelled.
    bool RebuildIndex(std::vector<KeyFrameEntry> doubtful, CLoadProgress* progress);
    // Walks the frames by their headers from the start up to limit, giving
    // each video frame to onVideo; past a header that cannot be read it goes
    // on at the first of resume (offsets rising) that KeyFrameAt confirms.
    // *end: where the walk stopped. False when cancelled.
    template <class OnVideo>
    bool WalkFrames(int headerSize, int64_t limit, const std::vector<KeyFrameEntry>& resume,
                    CLoadProgress* progress, OnVideo onVideo, int64_t* end);
    int ChooseHeaderSize();
    // For a scan: one of the first frames, read in the newest form, stores
    // its payload longer than its plain length.
    bool FirstFramesEncrypted();
    // For a scanned encrypted file: one of its first frames decrypts under
    // the cipher to the digest its header carries. The position stays.
    bool FramesOpenWith(CAesCipher& cipher);
    void ReadFirstFrame();
    void BuildMetaIndex();
    // Reads count bytes of the trailer at the stream's position when they end
    // at or before the tail limit.
    bool ReadTrailerBytes(void* buffer, int64_t count);
    bool SkipTrailerBytes(int64_t count);
    bool BeforeLimit(int64_t margin) const;

    std::unique_ptr<CKavFrameIndex> m_frameIndex;
    std::unique_ptr<CKavMetaIndex> m_metaIndex;
    std::unique_ptr<CKavSegmentList> m_segmentList;
    int64_t m_tailLimit = 0;
    int32_t m_metadataStart = 0;
    int64_t m_frameDataEnd = 0;
    int64_t m_metadataEnd = 0;
    bool m_open = false;
    bool m_scanned = false;
    bool m_scanFoundVersion3 = false;
    bool m_indexRebuilt = false;
    CFileStream m_stream;
    CAesCipher m_cipher;
    std::atomic<int> m_passwordAccepted{0};
    std::u16string m_channelTitle;
    std::string m_deviceName;
    std::string m_path;
    std::string m_displayName;
    std::string m_extraTitle;
    std::string m_deviceType;
    int32_t m_channelNumber;
    int32_t m_groupOrdinal;
    int32_t m_encrypted = 0;
    int64_t m_signatureOffset = 0;
    int32_t m_signatureLength = 0;
    std::vector<uint8_t> m_checkBlock;
    int32_t m_lensType = 0;
    int32_t m_mountType = 1;
    int32_t m_viewIndex = 0;
    int32_t m_viewPositionCount = 0;
    uint8_t m_viewPositions[kViewPositionBytes] = {};
    int32_t m_metadataFlag = 0;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    int32_t m_version2 = 0;
    int32_t m_aesEra = 0;
    int32_t m_headerSize = 60;
    int32_t m_signed = 0;
    TIME_ZONE_INFORMATION m_timeZone = {};
    bool m_holdsTimeZone = false;
    bool m_hasMapKey = false;
    std::string m_mapKey;
};

// One channel of a backup set: its Kav files in playing order, walked as one
// continuous recording. Owns its files. Read by the channel's buffering thread
// and repositioned by playback commands under the play control's stream-map
// lock, so it has no lock of its own; the two flags that other threads read
// (keep-aspect, no-video-now) and the current file's index (the metadata
// lookups of the render and scheduler threads follow it) are atomics. A file
// the group leaves gives back its descriptor and read buffer.
#pragma once

#include "backup/CKavFile.h"
#include "backup/CKavSegmentList.h"
#include "backup/CMediaFrame.h"
#include "backup/CodecFlag.h"
#include "backup/TimeZoneInformation.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFileGroup {
public:
    CFileGroup(int32_t number, int32_t id);
    CFileGroup(const CFileGroup&) = delete;
    CFileGroup& operator=(const CFileGroup&) = delete;

    // Appends; the first file added becomes the current file.
    void AddFile(std::unique_ptr<CKavFile> file);
    void CloseCurrent();
    int32_t GetFileCount() const { return int32_t(m_files.size()); }
    CKavFile* GetFile(int32_t i) const;
    CKavFile* GetCurrentFile() const { return GetFile(m_current); }
    int32_t GetCurrentFileIndex() const { return m_current; }
    int32_t GetNumber() const { return m_number; }
    int32_t GetId() const { return m_id; }

    // The current file's values, or the neutral value when there is none.
    int32_t GetChannelNumber() const;
    std::u16string GetChannelTitle() const;
    std::string GetDeviceName() const;
    std::string GetExtraTitle() const;
    int32_t IsEncrypted() const;
    int GetLensId() const;
    int32_t GetMountType() const;
    int32_t GetViewIndex() const;
    int32_t GetViewPositionCount() const;
    const uint8_t* GetViewPositions() const;
    void GetTimeZone(TIME_ZONE_INFORMATION* out) const;
    int32_t GetFirstFrameWidth() const;
    int32_t GetFirstFrameHeight() const;
    CodecFlag GetFirstFrameCodec() const;
    const char* GetMapKey() const;
    // 1 when every file accepts the pass phrase; 0 at the first refusal or
    // when the group has no current file.
    int CheckPassword(const char* passPhrase);
    // The current file's metadata texts; the outputs stay untouched (and
    // HasFormatText answers 0) when it has no metadata index.
    void GetMetaText(uint32_t second, std::string* label, std::u16string* text) const;
    int HasFormatText() const;
    void GetFormatText(uint32_t second, std::string* format, std::string* content) const;

    int32_t GetKeepAspect() const { return m_keepAspect.load(); }
    void SetKeepAspect(int32_t on) { m_keepAspect = on ? 1 : 0; }
    int32_t GetNoVideoNow() const { return m_noVideoNow.load(); }
    void SetNoVideoNow(int32_t on) { m_noVideoNow = on ? 1 : 0; }

    // The group's next frame, crossing into the following files; null at the
    // end, and then the group stands at its end (IsAtEnd). A frame that
    // cannot be read is skipped; after a header that cannot be read, reading
    // goes on at the next key frame of the index.
    std::unique_ptr<CMediaFrame> ReadNextFrame();
    // To the key frame for the second (CKavFrameIndex::FindEntryByTime) in the
    // first file whose key frames span it; between files, the nearest key
    // frame in time; before every key frame, the group's start; after them,
    // its end (toEnd: its last key frame).
    int SeekToTime(uint32_t second, int later, int toEnd);
    int SeekToFrameIndex(int32_t* keyFrameNumber);
    int32_t GetTotalKeyFrames() const;
    int32_t GetCurrentKeyFrameNumber(int atEnd) const;
    // The second of group-wide key frame n; 0 when there is none.
    uint32_t GetKeyFrameTime(int32_t n) const;
    // Walks the key frames from number `from` on in reading order, forward or
    // backward, to the first whose second is at or past `second` in that
    // direction, or whose second runs against the direction from the one
    // before it (`last` before the first one walked): past a recorder's clock
    // set back, the recording after it starts there, and seconds already
    // passed are recorded again. The total count (forward) or -1 (backward)
    // when none is.
    int32_t FindKeyFrameStep(int32_t from, uint32_t last, uint32_t second, int forward) const;
    // Where the reader stands: in the first file's first group of pictures
    // (nothing lies before it: the end of backward reading; leading files
    // without key frames do not count), at the last file's frame-data end
    // (the end of forward reading), or at either.
    // Forward reading starts at the start edge, so only the end says that
    // forward reading is over.
    int IsAtStart() const;
    int IsAtEnd() const;
    int IsAtEdge() const;

    int32_t GetSegmentCount() const;
    // Every file's segments in file order; empty when there is no current file
    // or no segment.
    std::vector<Segment> GetMergedSegments() const;
    int ContainsTime(uint32_t second) const;
    int ContainsBoth(uint32_t a, uint32_t b) const;
    int HasSegmentStartAt(uint32_t second) const;
    // These three take the segments' earliest start and latest end, and the
    // nearest edge in time: segments need not rise (a clock set back).
    int IsBeyondRecording(uint32_t second, int forward) const;
    uint32_t GetLastSegmentEnd() const;
    uint32_t NextRecordingTime(uint32_t second, int forward) const;

private:
    // Makes file i current; the file left gives back its descriptor.
    void SetCurrent(int32_t i);
    // Makes file i current at its first key frame (or its last one).
    void EnterFile(int32_t i, bool atLastKeyFrame);
    // Puts the file's reading position at its frame-data end.
    static void FinishFile(CKavFile& f);
    // After a header that cannot be read: on to the next key frame of the
    // index; false when there is none.
    static bool SkipBadHeader(CKavFile& f);
    // The first and last files with key frames, -1 when none has any.
    int32_t FirstKeyedFile() const;
    int32_t LastKeyedFile() const;

    std::vector<std::unique_ptr<CKavFile>> m_files;
    const int32_t m_number;
    const int32_t m_id;
    std::atomic<int32_t> m_current{-1};
    std::atomic<int32_t> m_keepAspect{1};
    std::atomic<int32_t> m_noVideoNow{0};
};

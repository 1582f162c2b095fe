// One channel of a backup set: its Kav files in playing order, walked as one
// continuous recording. Owns its files. Read by the channel's buffering thread
// and repositioned by playback commands under the play control's stream-map
// lock, so it has no lock of its own; the two flags that other threads read
// (keep-aspect, no-video-now) and the current file's index (the metadata
// lookups of the render and scheduler threads follow it) are atomics. A file
// the group leaves gives back its descriptor and read buffer.
#pragma once

#include "backup/CClockFalls.h"
#include "backup/CKavFile.h"
#include "backup/CKavSegmentList.h"
#include "backup/CMediaFrame.h"
#include "backup/CodecFlag.h"
#include "backup/GroupPlayTimes.h"
#include "backup/TimeZoneInformation.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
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
    // atEnd (forward): the last key frame read; else the one before the
    // key frame the reader stands at or in.
    int32_t GetCurrentKeyFrameNumber(int atEnd) const;

    // The group's place on the set's play time line (CPlayOrder). Set before
    // play; a group that no set laid out lays itself out alone the first
    // time it is asked, once for all the files added before.
    void SetPlayTimes(GroupPlayTimes times);
    const GroupPlayTimes& GetPlayTimes() const;
    // The play time of group-wide key frame n (clamped to the key frames); 0
    // when there is none.
    int64_t GetKeyPlayMs(int32_t n) const;
    // Forward: the first key frame from `from` on whose play time is at or
    // past `play`, the total count when none is. Backward: the last one at or
    // before `from` whose play time is at or before `play`, -1 when none is.
    int32_t FindKeyAtPlay(int32_t from, int64_t play, int forward) const;
    // Where a stride of fast play from key frame `from` towards `play` lands:
    // the key frame FindKeyAtPlay finds past `from`, except that no stretch
    // of pictures is passed by: one left is left at its far edge key frame,
    // one entered is entered at its near edge key frame. -1 backward (the
    // total count forward) when no key frame lies that way.
    int32_t FindStrideKey(int32_t from, int64_t play, int forward) const;
    // The reader stands at the start of a key frame: nothing of its group of
    // pictures was read since the group was positioned.
    int IsAtKeyFrame() const;
    // To the key frame whose group of pictures holds the play time where the
    // group's pictures cover it; elsewhere to the next key frame after it
    // (forward; the end when there is none) or the last one before it.
    // Backward, where the pictures cover it, the last key frame placed at
    // or before it. later: forward, the key frame at or after it when the
    // same stretch holds one.
    void SeekToPlayMs(int64_t play, int forward, int later = 0);
    int CoversPlay(int64_t play) const;
    // The number of the stretch of pictures that covers the play time; -1
    // where none does. A correction of the clock ends a stretch.
    int32_t SpanOf(int64_t play) const;
    // The number of the recording that covers the play time: stretches
    // joined across corrections of the clock that the camera recorded
    // through; -1 where none does.
    int32_t RecordingOf(int64_t play) const;
    // The last millisecond a recording covers: its last stretch's end, or
    // the last picture reading placed in that stretch and its time, if that
    // lies further (see m_readReach).
    int64_t RecordingEnd(int32_t recording) const;
    // The first play time in play order whose pictures show this recorder
    // second; false when no recording of the group covers it.
    bool PlayOfSecond(uint32_t second, int64_t* play, int first = 1) const;
    // Where this recorder second begins (end: ends) in the stretch that
    // covers `place`; false when that stretch does not show it.
    bool PlayOfSecondAt(uint32_t second, int64_t place, bool end, int64_t* play) const;
    // Forward: the start of the first stretch of pictures after `play`;
    // backward: the end of the last one before it. False when there is none.
    bool NextRecordingPlay(int64_t play, int forward, int64_t* edge) const;
    // The first and last play times the group's pictures cover.
    int64_t GetPlayStart() const;
    int64_t GetPlayEnd() const;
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
    std::unique_ptr<CMediaFrame> ReadStoredFrame();
    // Gives a frame just read its play time. A frame stamped far outside its
    // group of pictures (an odd stamp) is placed after the one read before it
    // and its times are made those of that place; a key frame whose header
    // disagrees with the index takes the index's second.
    void PlaceInPlayOrder(CMediaFrame& frame);
    // A repositioned reader starts its own reading of the clock afresh.
    void ForgetReading();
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
    GroupPlayTimes m_playTimes;
    mutable std::mutex m_layoutLock;
    mutable std::atomic<bool> m_laidOut{false};
    // The reading thread's last video play time and the step between its
    // last two pictures, for placing odd stamps.
    int64_t m_lastReadPlay = 0;
    int64_t m_lastReadStep = 40;
    // The last key frame read: its group-wide number, header stamp and play time.
    int64_t m_readKey = -1;
    int64_t m_readKeyMs = 0;
    int64_t m_readKeyPlay = 0;
    // The clock piece being read, and the falls of the clock found while
    // reading it that the layout did not know (a correction of under a
    // second between key frames whose seconds hid it): later frames of the
    // piece are moved on by their sum.
    int64_t m_readPiece = -1;
    int64_t m_readShift = 0;
    // Where the reader was sent in play time. A fall it finds before that
    // place is known to no channel: one whose key frame lies before the fall
    // would read it and another's, after it, would not, and they would
    // stand apart by its size.
    int64_t m_readFrom = std::numeric_limits<int64_t>::min();
    CClockFalls m_readFalls;
    // Whether a fall the reader found lies at or after the place it was sent to.
    bool FallAfterPlace(int64_t play, int64_t fall) const;
    // Per stretch of the layout, the last millisecond a picture read in it
    // covers, where that lies past the stretch's end: falls of the clock
    // that no key frame shows move the rest of a stretch on, so its last
    // pictures play after the end its key frames' seconds give. Written by
    // the reading thread, read by play; a repositioned reader, which mends
    // afresh, takes back those it raised (listed in m_reached).
    std::unique_ptr<std::atomic<int64_t>[]> m_readReach;
    std::vector<size_t> m_reached;
    // The last millisecond stretch j covers.
    int64_t StretchEnd(size_t j) const;
    // A video picture read in key frame n's stretch plays at `play`, the
    // one read before it at `from`.
    void ReachStretch(size_t n, int64_t play, int64_t from);
};

// CKavPlayData: one channel's stream inside the play control. Reads frames of
// its channel group ahead into the raw queue, decodes video on its own thread
// through the engine's decoder facade (paired with the held queue while the
// decoder is a frame or more behind; when nothing more can be read in the
// play direction the decoder is drained of what it holds), paints the frame's privacy masks onto
// the picture, and keeps decoded video and audio ready for the scheduler.
// Owns its queues, frames, decoder and media stream; the group
// and the viewer are not owned.
// Threads: its own thread (skip and decode); the buffer manager (Buffer); the
// scheduler (peek/pop/drop decoded and audio); the command thread, which stops
// this thread before emptying the queues or re-positioning the group. Each
// queue has its own lock, held for one queue operation only; never two at
// once. Values other threads set (skip, hardware, direction) are atomics.
// Between turns the thread waits on its wake event, set when a raw frame
// arrives, when the scheduler makes room in the decoded queue, when the
// reader reaches its edge and on stop; a decoded picture sets the
// scheduler's event.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "backup/CMediaFrame.h"
#include "platform/core/CLock.h"
#include "playback/CMediaStream.h"
#include "playback/CPresentationStamps.h"
#include "platform/core/CThreadLauncher.h"
#include "playback/MaskRecord.h"
#include "platform/core/CEvent.h"

class CFileGroup;
class CYMediaDecoder;
class IViewerCore;

constexpr int32_t kRawQueueLimit = 60;
constexpr int32_t kDecodedQueueLimit = 3;
constexpr int32_t kBackwardReadsPerCall = 11;

class CKavPlayData : public CThreadLauncher {
public:
    // manual: no thread is started; tests call RunTurn. The media stream is
    // made in the same mode.
    CKavPlayData(CFileGroup* group, IViewerCore* viewer, int32_t channelId, bool manual = false);
    ~CKavPlayData() override;

    CMediaFrame* PeekDecoded();
    // The decoded picture at this place of the queue (0: the head), or null.
    CMediaFrame* PeekDecodedAt(size_t place);
    std::unique_ptr<CMediaFrame> PopDecoded();
    void DropDecoded();
    CMediaFrame* PeekAudio();
    std::unique_ptr<CMediaFrame> PopAudio();
    void DropAudio();
    std::unique_ptr<CMediaFrame> PopRaw();
    int32_t GetRawCount();
    int32_t GetHeldCount();
    int32_t GetDecodedCount();
    int32_t GetAudioCount();
    // 1 when the reader can read nothing more in the stream's direction:
    // forward at the end of the last file, backward at the start of the first.
    int IsReaderExhausted();
    // More pictures may still come: the reader has more to read, or a frame
    // waits in the raw or held queue or is being decoded. Fast play reads a
    // channel with few key frames to the end long before it shows them.
    bool HasFramesToCome();
    // The play time of the next picture to come, when a frame already read
    // will give it (the oldest one fed to the decoder, else the oldest raw
    // video frame) and none is being decoded.
    bool NextPlayToCome(int64_t* play);
    void QueueFrame(std::unique_ptr<CMediaFrame> frame, int32_t forced);
    void ClearQueues();

    void SetDirection(int32_t forward);
    int32_t GetDirection() const { return m_direction.load(); }
    int32_t GetLastIndex() const { return m_lastIndex; }
    void ResetPacing();
    void SetSkip(int32_t on) { m_skip = on; }
    // The channel fell behind: it decodes nothing more until its next key
    // frame. `late` is a picture it left out: when a key frame was taken
    // after that picture's frame, the group it starts plays whole.
    void CatchUp(const CMediaFrame& late);
    bool IsCatchingUp() const { return m_catchUpGroup.load() == m_keysTaken.load(); }
    void SetHardwareDecode(int32_t on) { m_hardwareDecode = on; }
    int32_t GetChannelId() const { return m_channelId; }
    CFileGroup* GetGroup() const { return m_group; }
    CMediaStream& GetMediaStream() { return m_mediaStream; }

    // Fast forward and backward play read key frames only, each apart from
    // the frames around it.
    static bool ReadsKeyFramesOnly(const IViewerCore* viewer, int32_t forward);
    // Reads up to count frames ahead; answers how many were queued.
    int32_t Buffer(int32_t count);
    void BufferBackward();
    // True when a frame was taken from the raw or held queue.
    bool DecodeStep();
    // A decode step is under way: a frame may be between the queues.
    bool IsDecoding() const { return m_decoding.load(); }
    // One turn of the thread body, resting 1 ms; tests turn it by hand.
    void RunTurn();
    // Set whenever a decoded picture is queued (the scheduler waits on it).
    void SetDecodedSignal(CEvent* event) { m_decodedSignal = event; }

    // Paints a record's masks on a 4:2:0 picture of width x height.
    static void PaintMasks(const MaskRecord& record, int32_t width, int32_t height, uint8_t* y,
                           int32_t yStride, uint8_t* v, int32_t vStride, uint8_t* u,
                           int32_t uStride);

    // The scheduler's values (its thread, and commands under the map lock).
    // The audio codec is also read by GetStreamInfo on the command thread.
    std::atomic<CodecFlag> m_audioCodec{0};
    // A picture was shown since the stream was positioned.
    bool m_shownSincePlaced = false;
    uint32_t m_lastSentStamp = 0;
    uint32_t m_lastAudioStamp = 0;
    uint32_t m_lastSentSecond = 0;
    int64_t m_lastSentPlay = 0;
    // The play time from the picture shown before the last one to the last
    // one, inside one stretch of pictures (0 when unknown), and the wall
    // time until which the last one is shown for as long on the set's clock:
    // the last picture of a recording stays on its tile for its time.
    int64_t m_lastSentStep = 0;
    uint32_t m_shownUntil = 0;
    // The wall time the last picture was shown at.
    uint32_t m_lastSentWall = 0;
    CodecFlag m_lastSentCodec = 0;
    // Insert placed the stream by its own pictures of the second asked for,
    // apart from where the set stands: until it shows a picture in play,
    // its still does not move the set and Play repositions it there. Every
    // repositioning of the set ends it.
    bool m_apart = false;
    int64_t m_apartPlay = 0;
    // When the stream last showed a picture on time on the set's clock.
    bool m_keptTime = false;
    uint32_t m_keptTimeAt = 0;
    // Since when the stream, with no picture ready, holds the others back.
    bool m_holding = false;
    uint32_t m_holdingSince = 0;

protected:
    void Run() override;
    void WakeForStop() override { m_wake.Set(); }

private:
    bool IsSkipping() const;
    // Drops a raw head that skipping leaves out; true when one went.
    bool DropSkippedHead();
    // A frame skipping left out passes its stamp on where it is shown before
    // the reference fed last.
    void PassSkippedStamp(const CMediaFrame& frame);
    bool DecodeOne();
    bool FeedsKeyFramesAlone();
    // Wakes the read-ahead thread when the raw queue ran half empty.
    void NoteRawTaken(size_t left);
    // One read-ahead pass; false ends the call.
    bool BufferOne(int32_t pass);
    bool BufferForward(int32_t speed);
    bool ReadsLastGroup() const;
    bool BufferBackwardStep(int32_t speed, int32_t slow);
    // The frames read (to the end of the data).
    int QueueForcedTail();
    // Positions the group at m_lastIndex for a backward read; a number the
    // group had to clamp moves one more towards the start.
    void SeekBackwardRead();
    // The key-frame number fast play reads next at this stride.
    int32_t FastStepIndex(int32_t stride) const;
    // The key-frame number key-frame reading reads next: the key frame the
    // group was positioned at when nothing was read since, else a stride on.
    int32_t NextKeyIndex(int32_t stride);
    // The privacy masks a frame carries, read from its header and mask data.
    static MaskRecord MasksOf(const CMediaFrame& frame);
    static bool HasMasks(const CMediaFrame& frame);
    // The frame a decoded picture with these stamps belongs to; the fed
    // frame, when it is not the owner, joins the held queue. While draining
    // (fed null) only a held frame can own it: null for a picture of no
    // waiting frame.
    std::unique_ptr<CMediaFrame> TakePictureOwner(std::unique_ptr<CMediaFrame> fed,
                                                  uint32_t second, uint32_t stamp);
    static bool CarriesStamps(const CMediaFrame& frame, uint32_t second, uint32_t stamp);
    void AttachPicture(CMediaFrame& owner, uint8_t* planes[3], const int strides[3], int width,
                       int height, int extra);
    // Paints the owner's masks (on the smaller of its header's size and the
    // picture), attaches the picture to it and queues the owner as decoded.
    void DeliverPicture(std::unique_ptr<CMediaFrame> owner, uint8_t* planes[3],
                        const int strides[3], int outWidth, int outHeight, int extra);
    // The reader stands at its edge and no raw frame is left: takes one
    // picture the decoder still holds back to its held frame. Once the
    // decoder has none left, the held frames without a picture are let go.
    bool DrainHeld();
    bool LeansOnLostReferences(const CMediaFrame& frame);

    CFileGroup* const m_group;
    IViewerCore* const m_viewer;
    const int32_t m_channelId;
    CMediaStream m_mediaStream;
    CLock m_rawLock, m_heldLock, m_decodedLock, m_audioLock;
    std::deque<std::unique_ptr<CMediaFrame>> m_raw, m_held, m_decoded, m_audio;
    std::atomic<int32_t> m_direction{1};
    int32_t m_lastIndex = 0;
    // The group was positioned at a key frame and nothing was read since
    // (m_lastIndex is then the number before it). Reading thread, and
    // commands while it is paused.
    bool m_atPlacedKey = false;
    std::atomic<uint32_t> m_lastVideoSecond{0};
    CYMediaDecoder* m_decoder = nullptr;
    std::atomic<int32_t> m_skip{0};
    // Key frames the decode thread has taken; catching up lasts while the
    // count stands where the picture left out was fed.
    std::atomic<uint32_t> m_keysTaken{0};
    std::atomic<uint32_t> m_catchUpGroup{UINT32_MAX};
    std::atomic<int32_t> m_hardwareDecode{0};
    CEvent m_wake{false, false};
    std::atomic<CEvent*> m_decodedSignal{nullptr};
    // A frame was read since the reader's edge was last signalled.
    std::atomic<bool> m_readSinceEdge{false};
    // The decoder was told the stream ended and still gives pictures out;
    // it is fed nothing until it says it has no more.
    std::atomic<bool> m_draining{false};
    std::atomic<bool> m_decoding{false};
    // The decoder holds none of the references before the next key frame:
    // it is new, or frames were left out before they reached it (decode
    // thread; set while it is stopped).
    bool m_referencesLost = true;
    // The decoder was flushed after a drain and holds no reference at all
    // until the next key frame (decode thread).
    bool m_referencesFlushed = false;
    // Since such a key frame was fed, no frame leaning only on what came
    // after it was: a frame that leans on the group before cannot be decoded
    // (decode thread).
    bool m_afterLostReferences = false;
    // Every frame skipping left out since the last frame fed is shown before
    // the reference fed last (decode thread; reset while it is stopped).
    bool m_shownBeforeFed = false;
    // Stamps of the frames in the decoder, handed to pictures in the order
    // they come out (decode thread; emptied while it is stopped).
    CPresentationStamps m_stamps;
};

// Plays the PCM an engine port decodes: a DirectSound device for the port's
// window and a looping two-second secondary buffer in 20 segments. Write
// queues copies of decoded chunks; the feeder thread, woken by a notification
// in the middle of every segment, writes the next segment ahead of the play
// cursor from the queue (or silence) and applies the volume.
// The feeder keeps the sound with the picture: the scheduler tells it the
// media time of each picture it shows (ShowPicture) and stamps the decoded
// chunks with theirs (WriteAt). From the device's played position it knows
// when the segment it writes will be heard, hence which media time the
// picture will show then; sound that is later or earlier than that by more
// than the bound is dropped or waits behind silence, at the segment's start.
// The picture's clock is forgotten at every flush, stop and open.
// Threads: the port's callers (scheduler, user interface) call the public
// operations; the feeder thread runs FeedNext and WriteSegmentAt.
// Locks: m_controlLock (outermost) serialises the callers' operations and
// guards the buffers and the format; the feeder never takes it, and runs only
// while the buffers stay as they are (every change stops it first).
// m_queueLock guards the chunk queue, the picture's clock and the feeder's
// positions; it is taken after m_controlLock. The feeder takes and writes a
// segment under it, so a flush never meets a segment taken before it; the
// feeder is never joined while it is held.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/engine/CAudioRenderer.h"
#include "media/engine/CSoundQueue.h"
#include "platform/core/CEvent.h"
#include "platform/dsound/IDirectSound8.h"
#include "platform/core/CLock.h"

class IDirectSoundNotify;

class CDSAudioRenderer : public CAudioRenderer {
public:
    static constexpr int kSegments = 20;

    explicit CDSAudioRenderer(void* window);
    ~CDSAudioRenderer() override;

    int Init() override;
    int Release() override;
    int Open(int channels, int sampleRate, int bitsPerSample) override;
    void Stop() override;
    int Write(const uint8_t* bytes, int length) override;
    // Write with the media time (microseconds) of the first byte.
    int WriteAt(const uint8_t* bytes, int length, int64_t mediaUs);
    // The picture of this media time (microseconds) is being shown now.
    void ShowPicture(int64_t mediaUs);
    int SetVolume(int volume) override;
    int Mute(int flag) override;
    void Play();
    void Flush();
    void Restart();

    // The buffer volume in hundredths of a decibel for a volume of 0-100.
    static LONG BufferVolume(int volume);

    // Whether the last Init or Open failed for want of a sound device (rather
    // than for the format); quiet: failures are not logged again.
    bool DeviceMissing() const { return m_deviceMissing.load(); }
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    int SampleRate() const { return m_sampleRate; }

    // For tests: the looping buffer (null until opened), the segment size,
    // the queued chunk count, the segments the feeder has written and the
    // notifications it has answered.
    IDirectSoundBuffer8* SecondBuffer() const { return m_pDSSecondBuffer; }
    int SegmentSize() const { return m_segmentSize; }
    size_t QueuedChunks();
    int SegmentsWritten() const { return m_segmentsWritten.load(); }
    int WakesAnswered() const { return m_wakesAnswered.load(); }
    // The feeder's waits that ended without a notification, each once handled.
    int WaitTimeouts() const { return m_waitTimeouts.load(); }
    int OpenAttempts() const { return m_openAttempts.load(); }
    // Bytes of sound written or queued that will not be heard: dropped to keep
    // with the picture, or let go by a flush, a stop or a failed write.
    uint64_t DroppedBytes() const { return m_droppedBytes.load(); }

private:
    int CreateBuffers(int channels, int sampleRate, int bitsPerSample);
    void ReleaseBuffers();
    void StartFeeder(bool raisePriority);
    void FeederLoop(bool raisePriority);
    void Log(const char* line) const;
    // The feeder's answer to one notification; true when sound was written.
    bool FeedNext();
    // Reads the play cursor into the played byte count; false without one.
    bool ReadPlayed();
    struct WrittenSound {
        uint64_t from = 0, to = 0;
    };
    // False when the buffer could not be locked: nothing was written.
    bool WriteSegmentAt(uint64_t segment, const uint8_t* bytes, int count);
    // After a write the device had already reached: the bytes of sound lost.
    uint64_t TakeBackLate(uint64_t segment, WrittenSound* written);
    void FlushQueue();
    void PlayLooping();

    void* const m_window;
    std::recursive_mutex m_controlLock;
    int m_segmentSize = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    int m_bytesPerSecond = 0;
    int m_blockAlign = 1;
    IDirectSound8* m_pDirectSound = nullptr;
    IDirectSoundBuffer* m_pPrimaryBuffer = nullptr;
    IDirectSoundBuffer8* m_pDSSecondBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    std::unique_ptr<CEvent> m_event;
    std::atomic<int> m_segmentsWritten{0};
    std::atomic<int> m_wakesAnswered{0};
    std::atomic<int> m_waitTimeouts{0};
    std::atomic<int> m_openAttempts{0};
    std::atomic<uint64_t> m_droppedBytes{0};
    std::atomic<bool> m_muted{false};
    std::atomic<bool> m_deviceMissing{false};
    std::atomic<bool> m_quiet{false};

    CLock m_queueLock;
    CSoundQueue m_queue;
    // Under m_queueLock: bytes the device has taken since the buffer started
    // (the write cursor unwrapped), the cursor last read, how far behind it the
    // device is heard, the next segment to write
    // (counted like the played bytes), the picture's clock and whether the
    // sound has started with it.
    uint64_t m_played = 0;
    uint32_t m_lastCursor = 0;
    uint32_t m_heardBehind = 0;
    uint64_t m_nextSegment = 1;
    bool m_hasPicture = false;
    bool m_aligned = false;  // the sound has been put with this clock once
    int64_t m_pictureUs = 0;
    uint64_t m_pictureAtMs = 0;
    // Where each segment's sound was written (counted like the played
    // bytes), so that a flush knows what of it the device never took.
    WrittenSound m_written[kSegments];

    std::thread m_feeder;
    std::atomic<bool> m_running{false};
    // When the buffer began to play (clock ms), 0 while it is stopped.
    std::atomic<uint64_t> m_playingSinceMs{0};
    std::vector<uint8_t> m_scratch;  // the feeder's; resized only while it is stopped
};

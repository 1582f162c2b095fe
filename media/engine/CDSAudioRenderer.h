// Plays the PCM an engine port decodes: a DirectSound device for the port's
// window and a looping two-second secondary buffer in 20 segments. Write
// queues copies of decoded chunks; the feeder thread, woken by a notification
// in the middle of every segment, writes the next segment ahead of the play
// cursor from the queue (or silence) and applies the volume.
// Threads: the port's callers (scheduler, user interface) call the public
// operations; the feeder thread runs Take and WriteSegment.
// Locks: m_controlLock (outermost) serialises the callers' operations and
// guards the buffers and the format; the feeder never takes it, and runs only
// while the buffers stay as they are (every change stops it first).
// m_queueLock guards the chunk queue; it is taken after m_controlLock, and
// the feeder, which takes it in Take, is never joined while it is held.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/engine/CAudioRenderer.h"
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
    int SetVolume(int volume) override;
    int Mute(int flag) override;
    void Play();
    void Flush();
    void Restart();

    // The buffer volume in hundredths of a decibel for a volume of 0-100.
    static LONG BufferVolume(int volume);

    // For tests: the looping buffer (null until opened), the segment size,
    // the queued chunk count and the segments the feeder has written.
    IDirectSoundBuffer8* SecondBuffer() const { return m_pDSSecondBuffer; }
    int SegmentSize() const { return m_segmentSize; }
    size_t QueuedChunks();
    int SegmentsWritten() const { return m_segmentsWritten.load(); }

private:
    int CreateBuffers(int channels, int sampleRate, int bitsPerSample);
    void ReleaseBuffers();
    void StartFeeder(bool raisePriority);
    void FeederLoop(bool raisePriority);
    bool Take(uint8_t* dest, int* count);
    // keepUnplayed: the feeder's writes never replace the segment written last
    // before it has played; a flush does, to silence it.
    void WriteSegment(const uint8_t* bytes, int count, bool keepUnplayed);
    void FlushQueue();
    void PlayLooping();

    void* const m_window;
    std::recursive_mutex m_controlLock;
    int m_segmentSize = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    IDirectSound8* m_pDirectSound = nullptr;
    IDirectSoundBuffer* m_pPrimaryBuffer = nullptr;
    IDirectSoundBuffer8* m_pDSSecondBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    std::unique_ptr<CEvent> m_event;
    std::atomic<uint32_t> m_writeOffset{0};
    std::atomic<int> m_lastSegment{-1};
    std::atomic<int> m_segmentsWritten{0};
    std::atomic<bool> m_muted{false};

    CLock m_queueLock;
    std::deque<std::vector<uint8_t>> m_queue;

    std::thread m_feeder;
    std::atomic<bool> m_running{false};
    std::vector<uint8_t> m_scratch;  // the feeder's; resized only while it is stopped
};

#include "media/engine/CDSAudioRenderer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/ClockSource.h"
#include "platform/core/DebugSink.h"
#include "platform/dsound/IDirectSoundNotify.h"
#include "platform/core/CAutoLock.h"

namespace {

constexpr DWORD kSecondBufferCaps = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS |
                                    DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME |
                                    DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE;
constexpr uint32_t kWaitMs = 1000;
constexpr int kFeederNice = -10;

template <typename T>
void ReleaseInterface(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

void LogPlayFailure(HRESULT hr)
{
    switch (hr) {
        case DSERR_BUFFERLOST:
            OutputDebugStringA("DSERR_BUFFERLOST\r\n");
            break;
        case DSERR_INVALIDCALL:
            OutputDebugStringA("DSERR_INVALIDCALL\r\n");
            break;
        case DSERR_INVALIDPARAM:
            OutputDebugStringA("DSERR_INVALIDPARAM\r\n");
            break;
        case DSERR_PRIOLEVELNEEDED:
            OutputDebugStringA("DSERR_PRIOLEVELNEEDED\r\n");
            break;
        default:
            OutputDebugStringA("UNKNOWN ERROR\r\n");
            break;
    }
}

// The frame's values reach the format as they are; SetFormat judges them.
WAVEFORMATEX MakeFormat(int channels, int rate, int bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(std::clamp(channels, 0, 0xFFFF));
    f.nSamplesPerSec = DWORD(std::max(rate, 0));
    f.wBitsPerSample = WORD(std::clamp(bits, 0, 0xFFFF));
    const uint64_t align = uint64_t(f.nChannels) * f.wBitsPerSample / 8;
    f.nBlockAlign = WORD(std::min<uint64_t>(align, 0xFFFF));
    f.nAvgBytesPerSec =
        DWORD(std::min<uint64_t>(uint64_t(f.nSamplesPerSec) * f.nBlockAlign, 0xFFFFFFFFu));
    return f;
}

void Silence(IDirectSoundBuffer8* buffer, int bitsPerSample)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (SUCCEEDED(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) {
        std::memset(p1, bitsPerSample == 8 ? 0x80 : 0, n1);
        buffer->Unlock(p1, n1, p2, n2);
    }
}

}  // namespace

CDSAudioRenderer::CDSAudioRenderer(void* window) : m_window(window) {}

CDSAudioRenderer::~CDSAudioRenderer()
{
    // Release joins the feeder, which takes the queue lock: never under it.
    Release();
    CAutoLock lock(m_queueLock);
    m_queue.Clear();
}

void CDSAudioRenderer::Log(const char* line) const
{
    if (!m_quiet.load())
        OutputDebugStringA(line);
}

LONG CDSAudioRenderer::BufferVolume(int volume)
{
    return volume < 1 ? DSBVOLUME_MIN : LONG(volume) * 30 - 3000;
}

int CDSAudioRenderer::Init()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    bool ok = true;
    m_event = std::make_unique<CEvent>(false, false);
    m_deviceMissing = false;
    if (FAILED(DirectSoundCreate8(nullptr, &m_pDirectSound, nullptr))) {
        Log("[Vidrune3] Can't Create DirectSound8!\n");
        m_deviceMissing = true;
        ok = false;
    } else if (FAILED(m_pDirectSound->SetCooperativeLevel(m_window, DSSCL_EXCLUSIVE))) {
        Log("[Vidrune3] Can't SetCooperativeLevel!\n");
        ok = false;
    }
    if (ok)
        return 0;
    ReleaseInterface(m_pDirectSound);
    m_event.reset();
    return 12290;
}

void CDSAudioRenderer::ReleaseBuffers()
{
    // The buffer may outlive our reference; it must not signal our event after.
    if (m_pDSSecondBuffer)
        m_pDSSecondBuffer->Stop();
    m_playingSinceMs = 0;
    if (m_pNotify)
        m_pNotify->SetNotificationPositions(0, nullptr);
    ReleaseInterface(m_pNotify);
    ReleaseInterface(m_pDSSecondBuffer);
    ReleaseInterface(m_pPrimaryBuffer);
}

int CDSAudioRenderer::CreateBuffers(int channels, int sampleRate, int bitsPerSample)
{
    ++m_openAttempts;
    m_deviceMissing = false;
    if (!m_pDirectSound) {
        Log("[Vidrune3] Can't Init Direct Sound!\n");
        // Made again, the device serves the next open.
        const bool made = Init() == 0;
        if (!made)
            Log("[Vidrune3] Recreate Direct Sound Failed!\n");
        m_deviceMissing = !made;
        return 0;
    }
    ReleaseBuffers();
    DSBUFFERDESC primary{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (FAILED(m_pDirectSound->CreateSoundBuffer(&primary, &m_pPrimaryBuffer, nullptr))) {
        Log("[Vidrune3] Can't Create Primary Buffer!\n");
        return 0;
    }
    WAVEFORMATEX format = MakeFormat(channels, sampleRate, bitsPerSample);
    if (FAILED(m_pPrimaryBuffer->SetFormat(&format))) {
        Log("[Vidrune3] Can't Set Sound Format!\n");
        return 0;
    }
    // The format passed SetFormat: block align and byte rate are small and non-zero.
    int segment = int(format.nAvgBytesPerSec * 2 / kSegments);
    segment -= segment % format.nBlockAlign;
    DSBUFFERDESC second{sizeof(DSBUFFERDESC), kSecondBufferCaps, DWORD(segment) * kSegments, 0,
                        &format};
    IDirectSoundBuffer* buffer = nullptr;
    const HRESULT made = m_pDirectSound->CreateSoundBuffer(&second, &buffer, nullptr);
    if (FAILED(made)) {
        Log("[Vidrune3] Can't Create Sound Buffer!\n");
        m_deviceMissing = made == DSERR_NODRIVER;
        return 0;
    }
    const HRESULT asEight = buffer->QueryInterface(IID_IDirectSoundBuffer8,
                                                   reinterpret_cast<void**>(&m_pDSSecondBuffer));
    buffer->Release();
    if (FAILED(asEight)) {
        Log("[Vidrune3] Can't Get DS Buffer Interface!\n");
        return 0;
    }
    if (FAILED(m_pDSSecondBuffer->QueryInterface(IID_IDirectSoundNotify,
                                                 reinterpret_cast<void**>(&m_pNotify)))) {
        Log("[Vidrune3] Can't Get DS Notify Interface!\n");
        return 0;
    }
    DSBPOSITIONNOTIFY positions[kSegments];
    for (int i = 0; i < kSegments; ++i)
        positions[i] = {DWORD(i * segment + segment / 2 - 1), m_event.get()};
    if (FAILED(m_pNotify->SetNotificationPositions(kSegments, positions))) {
        Log("[Vidrune3] Can't Set Notify Position!\n");
        return 0;
    }
    Silence(m_pDSSecondBuffer, bitsPerSample);
    m_segmentSize = segment;
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    m_bytesPerSecond = int(format.nAvgBytesPerSec);
    m_blockAlign = int(format.nBlockAlign);
    m_scratch.assign(size_t(segment), 0);
    CAutoLock lock(m_queueLock);
    m_queue.SetFormat(int(format.nAvgBytesPerSec), int(format.nBlockAlign));
    return 1;
}

int CDSAudioRenderer::Open(int channels, int sampleRate, int bitsPerSample)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    Stop();
    if (!CreateBuffers(channels, sampleRate, bitsPerSample)) {
        Log("[Vidrune3] Cretae Sound Buffer Failed. See Above Error!\n");
        return 0;
    }
    StartFeeder(true);
    PlayLooping();
    return 1;
}

void CDSAudioRenderer::StartFeeder(bool raisePriority)
{
    m_event->Reset();
    m_running = true;
    {
        CAutoLock lock(m_queueLock);
        m_played = 0;
        m_lastCursor = 0;
        m_heardBehind = 0;
        m_nextSegment = 1;
        for (WrittenSound& written : m_written) written = {};
        m_hasPicture = false;
        m_aligned = false;
    }
    m_feeder = std::thread([this, raisePriority] { FeederLoop(raisePriority); });
}

void CDSAudioRenderer::FeederLoop(bool raisePriority)
{
    if (raisePriority && setpriority(PRIO_PROCESS, id_t(gettid()), kFeederNice) != 0)
        platform::DebugPrintf(256, "[Vidrune3] Sound feeder keeps its priority: %s\n",
                              std::strerror(errno));
    while (m_running.load()) {
        if (!m_event->Wait(kWaitMs)) {
            // Only a buffer that has played the whole wait without a
            // notification has a stalled device. A stopped one (paused)
            // sends none, and one started during the wait has not had the
            // time: flushing then would drop the sound queued as play resumes.
            const uint64_t since = m_playingSinceMs.load();
            if (since != 0 && platform::CurrentClock().NowMs() - since >= kWaitMs) {
                OutputDebugStringA("[Vidrune3 Err] Audio Wait Timeout. Clear Buffer.\n");
                FlushQueue();
            }
            ++m_waitTimeouts;
            continue;
        }
        if (!m_running.load())
            break;
        const bool sound = FeedNext();
        if (sound) {
            // Muted stays silent: the stored volume is only the one to come back to.
            const LONG target = m_muted.load() ? DSBVOLUME_MIN : BufferVolume(m_volume.load());
            LONG current = 0;
            if (m_pDSSecondBuffer && SUCCEEDED(m_pDSSecondBuffer->GetVolume(&current)) &&
                current != target)
                m_pDSSecondBuffer->SetVolume(target);
        }
        ++m_wakesAnswered;
    }
}

bool CDSAudioRenderer::ReadPlayed()
{
    if (!m_pDSSecondBuffer) {
        OutputDebugStringA("[Vidrune3 Err] m_pDSSecondBuffer NULL Error!\n");
        return false;
    }
    DWORD play = 0, write = 0;
    if (FAILED(m_pDSSecondBuffer->GetCurrentPosition(&play, &write))) {
        OutputDebugStringA("[Vidrune3 Err] Get Current Position Error!\n");
        return false;
    }
    if (m_segmentSize <= 0)
        return false;
    // The feeder reads the cursor at least once a second, the buffer holds two.
    const uint32_t size = uint32_t(m_segmentSize) * kSegments;
    m_played += (write % size + size - m_lastCursor) % size;
    m_lastCursor = write % size;
    m_heardBehind = (write % size + size - play % size) % size;
    return true;
}

bool CDSAudioRenderer::FeedNext()
{
    CAutoLock lock(m_queueLock);
    if (!ReadPlayed())
        return false;
    const uint64_t segment = uint64_t(m_segmentSize);
    const uint64_t playing = m_played / segment;
    // Woken late: the segments the cursor reached unwritten played silence,
    // and the sound goes on after it (the lag is put right below). Woken for
    // a segment already written: nothing to do, so the sound never runs
    // further ahead of the cursor than the segment after the one playing.
    if (m_nextSegment <= playing)
        m_nextSegment = playing + 1;
    else if (m_nextSegment > playing + 1)
        return false;
    int64_t target = CSoundQueue::kNoTime;
    const uint64_t bytesPerSecond = uint64_t(m_bytesPerSecond);
    if (m_hasPicture && bytesPerSecond > 0) {
        const uint64_t ahead = m_nextSegment * segment - m_played + m_heardBehind;
        const uint64_t startsInMs = ahead * 1000 / bytesPerSecond;
        const uint64_t at = platform::CurrentClock().NowMs() + startsInMs;
        target = m_pictureUs + (int64_t(at) - int64_t(m_pictureAtMs)) * 1000;
    }
    const uint8_t silence = m_bitsPerSample == 8 ? 0x80 : 0;
    // The first sound after a start, a flush, a new clock or silence starts
    // with the picture; after that it may drift by the bound before it is
    // put back.
    const int64_t bound = m_aligned ? CSoundQueue::kBoundUs : CSoundQueue::kStartBoundUs;
    const CSoundQueue::Taken taken =
        m_queue.Take(m_scratch.data(), m_segmentSize, silence, target, bound);
    m_aligned = taken.sound && (m_aligned || taken.aligned);
    uint64_t dropped = taken.dropped;
    const int soundBytes = taken.sound ? taken.bytes - taken.padding : 0;
    const uint64_t start = m_nextSegment * segment + uint64_t(taken.padding);
    WrittenSound& written = m_written[m_nextSegment % kSegments];
    if (WriteSegmentAt(m_nextSegment, m_scratch.data(), taken.bytes)) {
        written = {start, start + uint64_t(soundBytes)};
        if (soundBytes > 0 && ReadPlayed() && m_played > start)
            dropped += TakeBackLate(m_nextSegment, &written);
    } else {
        dropped += uint64_t(soundBytes);
    }
    m_droppedBytes += dropped;
    ++m_nextSegment;
    return taken.sound;
}

// The device reached the segment before the write landed: the sound it
// passed played as silence and now waits in the buffer for the next lap. It
// is what the device has not cleared since (it clears what it plays): that
// part is silenced and answered as dropped. The device is past it, so it is
// not touched meanwhile.
uint64_t CDSAudioRenderer::TakeBackLate(uint64_t segment, WrittenSound* written)
{
    const uint64_t segmentStart = segment * uint64_t(m_segmentSize);
    const size_t from = size_t(written->from - segmentStart);
    const size_t passed = size_t(std::min(m_played, written->to) - written->from);
    const size_t align = size_t(std::max(m_blockAlign, 1));
    const DWORD offset = DWORD(segment % kSegments) * DWORD(m_segmentSize) + DWORD(from);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (passed < align ||
        FAILED(m_pDSSecondBuffer->Lock(offset, DWORD(passed), &p1, &n1, &p2, &n2, 0)))
        return 0;
    const uint8_t silence = m_bitsPerSample == 8 ? 0x80 : 0;
    auto* ring = static_cast<uint8_t*>(p1);
    const uint8_t* wrote = m_scratch.data() + from;
    size_t lost = 0;
    for (size_t at = 0; at + align <= n1; at += align) {
        const bool kept = std::memcmp(ring + at, wrote + at, align) == 0;
        const bool sound = std::any_of(wrote + at, wrote + at + align,
                                       [silence](uint8_t b) { return b != silence; });
        if (kept && sound)
            lost = at + align;
    }
    std::memset(ring, silence, lost);
    m_pDSSecondBuffer->Unlock(p1, n1, p2, n2);
    written->from += lost;
    return lost;
}

bool CDSAudioRenderer::WriteSegmentAt(uint64_t segment, const uint8_t* bytes, int count)
{
    const DWORD offset = DWORD(segment % kSegments) * DWORD(m_segmentSize);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(m_pDSSecondBuffer->Lock(offset, DWORD(m_segmentSize), &p1, &n1, &p2, &n2, 0)))
        return false;
    const uint8_t silence = m_bitsPerSample == 8 ? 0x80 : 0;
    auto* dest = static_cast<uint8_t*>(p1);
    const size_t copied = bytes ? size_t(std::clamp(count, 0, int(n1))) : 0;
    if (copied)
        std::memcpy(dest, bytes, copied);
    std::memset(dest + copied, silence, n1 - copied);
    m_pDSSecondBuffer->Unlock(p1, n1, p2, n2);
    ++m_segmentsWritten;
    return true;
}

int CDSAudioRenderer::Write(const uint8_t* bytes, int length)
{
    return WriteAt(bytes, length, CSoundQueue::kNoTime);
}

int CDSAudioRenderer::WriteAt(const uint8_t* bytes, int length, int64_t mediaUs)
{
    if (!m_running.load())
        return 12297;
    if (bytes && length >= 1) {
        CAutoLock lock(m_queueLock);
        m_queue.Push(bytes, length, mediaUs);
    }
    return 0;
}

void CDSAudioRenderer::ShowPicture(int64_t mediaUs)
{
    CAutoLock lock(m_queueLock);
    m_aligned = m_aligned && m_hasPicture;
    m_hasPicture = true;
    m_pictureUs = mediaUs;
    m_pictureAtMs = platform::CurrentClock().NowMs();
}

// Nothing from before the flush is heard after it: the queue goes, and the
// whole buffer turns silent (the segment written ahead and the rest of the
// one playing); both count as dropped. Under the queue lock, so the feeder
// holds no segment taken before; it writes next after the segment now playing.
void CDSAudioRenderer::FlushQueue()
{
    CAutoLock lock(m_queueLock);
    uint64_t dropped = m_queue.Clear();
    m_hasPicture = false;
    m_aligned = false;
    const bool cursor = ReadPlayed();
    for (WrittenSound& written : m_written) {
        if (cursor && written.to > m_played)
            dropped += written.to - std::max(written.from, m_played);
        written = {};
    }
    m_droppedBytes += dropped;
    if (!cursor)
        return;
    Silence(m_pDSSecondBuffer, m_bitsPerSample);
    m_nextSegment = m_played / uint64_t(m_segmentSize) + 1;
}

void CDSAudioRenderer::Flush()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    FlushQueue();
}

void CDSAudioRenderer::Stop()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    m_running = false;
    if (m_event)
        m_event->Set();
    if (m_feeder.joinable())
        m_feeder.join();
    if (m_pDSSecondBuffer)
        m_pDSSecondBuffer->Stop();
    m_playingSinceMs = 0;
    FlushQueue();
}

void CDSAudioRenderer::Restart()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    Stop();
    if (CreateBuffers(m_channels, m_sampleRate, m_bitsPerSample))
        StartFeeder(false);
    else
        Log("[Vidrune3] Cretae Sound Buffer Failed. See Above Error!\n");
}

void CDSAudioRenderer::PlayLooping()
{
    if (!m_pDSSecondBuffer)
        return;
    const HRESULT hr = m_pDSSecondBuffer->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr)) {
        LogPlayFailure(hr);
        return;
    }
    // A play while playing keeps the time it began.
    uint64_t stopped = 0;
    m_playingSinceMs.compare_exchange_strong(stopped,
                                             std::max<uint64_t>(platform::CurrentClock().NowMs(), 1));
}

void CDSAudioRenderer::Play()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    PlayLooping();
}

int CDSAudioRenderer::SetVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    return 1;
}

int CDSAudioRenderer::Mute(int flag)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    if (flag == 1) {
        m_muted = true;
        return m_pDSSecondBuffer && SUCCEEDED(m_pDSSecondBuffer->SetVolume(DSBVOLUME_MIN)) ? 1 : 0;
    }
    m_muted = false;
    return SetVolume(m_volume.load());
}

int CDSAudioRenderer::Release()
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    Stop();
    m_scratch.clear();
    ReleaseBuffers();
    ReleaseInterface(m_pDirectSound);
    m_event.reset();
    return 0;
}

size_t CDSAudioRenderer::QueuedChunks()
{
    CAutoLock lock(m_queueLock);
    return m_queue.Chunks();
}

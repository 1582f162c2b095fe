/*
 * Takes encoded sound frames, decodes them to 16-bit samples and writes these to the sound
 * renderer. DecodeAudioAt is the way in: it makes the renderer on first use, has PrepareDecoder
 * build a decoder when there is none or the codec flag changes, and passes the frame to Decode.
 * The m_mediaLock it takes covers the decoder, its flag and the retry times, so the helpers below
 * it take no lock. DeviceFailed and DeviceWorks keep the waiting time between attempts to open the
 * sound device. ShowPicture and SetVolume only load the renderer pointer and do not wait for that
 * lock.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>

#include "media/audio/AacDecoder.h"
#include "media/audio/AudioDecoderFactory.h"
#include "media/engine/CFfmpegUse.h"
#include "media/engine/CMedia.h"
#include "media/engine/FfmpegBinding.h"
#include "platform/core/ClockSource.h"
#include "platform/core/DebugSink.h"
#include "platform/core/CAutoLock.h"

void CMedia::DropDecoder()
{
    if (m_audioDecoder) {
        m_audioDecoder->Close();
        m_audioDecoder.reset();
    }
}

namespace {

// Without a sound device every attempt opens the device again (and the sound
// library complains each time): attempts wait longer and longer, up to this.
constexpr uint32_t kFirstDeviceRetryMs = 250;
constexpr uint32_t kLastDeviceRetryMs = 4000;

uint64_t NowMs()
{
    return platform::CurrentClock().NowMs();
}

}  // namespace

bool CMedia::WaitingForDevice() const
{
    // Zero in m_deviceRetryMs means that no device is missing, so the time in m_deviceRetryAtMs
    // counts only while it is non-zero.
    return m_deviceRetryMs != 0 && NowMs() < m_deviceRetryAtMs;
}

// Logged once, when the device first fails; the retries are quiet.
void CMedia::DeviceFailed(CDSAudioRenderer* renderer)
{
    // Only a missing device starts or lengthens the wait; a failure for another reason leaves both
    // retry fields as they are.
    if (!renderer->DeviceMissing())
        return;
    if (m_deviceRetryMs == 0) {
        OutputDebugStringA("[Vidrune3] No sound device: trying again now and then.\n");
        m_deviceRetryMs = kFirstDeviceRetryMs;
    } else {
        // The waits run 250, 500, 1000, 2000 and 4000 ms, then stay at 4000.
        m_deviceRetryMs = std::min(m_deviceRetryMs * 2, kLastDeviceRetryMs);
    }
    m_deviceRetryAtMs = NowMs() + m_deviceRetryMs;
    renderer->SetQuiet(true);
}

void CMedia::DeviceWorks(CDSAudioRenderer* renderer)
{
    if (m_deviceRetryMs == 0)
        return;
    m_deviceRetryMs = 0;
    renderer->SetQuiet(false);
    OutputDebugStringA("[Vidrune3] Sound device found.\n");
}

// Needs a renderer in m_soundRenderer and m_mediaLock held; DecodeAudioAt sees to both.
int CMedia::PrepareDecoder(uint32_t codecFlag, int channels, int sampleRate)
{
    CDSAudioRenderer* renderer = m_soundRenderer.load();
    DropDecoder();
    renderer->Stop();
    const AacCodecApi aac = MakeAacCodecApi(VidruneFfmpeg());
    AudioDecoderChoice choice = MakeAudioDecoder(codecFlag, channels, sampleRate, &aac);
    // The device is opened with the channels and rate the factory chose, which need not be those
    // of the frame.
    const int opened = renderer->Open(choice.channels, choice.sampleRate, 16);
    if (opened == 1)
        DeviceWorks(renderer);
    else
        DeviceFailed(renderer);
    if (choice.decoder && opened == 1) {
        m_audioDecoder = std::move(choice.decoder);
        m_audioDecoder->Init();
        m_audioCodecFlag = codecFlag;
        return VIDRUNE_OK;
    }
    // This decoder never reached m_audioDecoder, so DropDecoder would not close it.
    if (choice.decoder)
        choice.decoder->Close();
    renderer->Stop();
    // Not remembered: the next frame tries again.
    m_audioCodecFlag = 0;
    return VIDRUNE_ERR_NO_AUDIO_DECODER;
}

int CMedia::DecodeAudio(const uint8_t* data, int length, uint32_t codecFlag, int channels,
                        int sampleRate, int bitsPerSample)
{
    // A negative time marks the frame as untimed; Decode turns it into kNoTime.
    return DecodeAudioAt(data, length, codecFlag, channels, sampleRate, bitsPerSample, -1);
}

int CMedia::DecodeAudioAt(const uint8_t* data, int length, uint32_t codecFlag, int channels,
                          int sampleRate, int bitsPerSample, int64_t mediaMs)
{
    if (!data || length < 1)
        return VIDRUNE_ERR_NO_AUDIO_DATA;
    // AAC goes through FFmpeg: no sound is decoded while the engine binds it.
    const CFfmpegUse use;
    if (!use.Held())
        return VIDRUNE_ERR_NO_AUDIO_DECODER;
    CAutoLock lock(m_mediaLock);
    CDSAudioRenderer* renderer = m_soundRenderer.load();
    if (!renderer) {
        renderer = new (std::nothrow) CDSAudioRenderer(m_childWindow);
        if (!renderer)
            return VIDRUNE_ERR_NO_SOUND_RENDERER;
        // Kept even when its start-up fails; a later frame uses it again.
        m_soundRenderer = renderer;
        // Init runs only for a new renderer. After a failure, later frames skip this block and
        // reach the device through Open in PrepareDecoder, once the wait is over.
        if (renderer->Init() != 0) {
            DeviceFailed(renderer);
            return VIDRUNE_ERR_NO_SOUND_RENDERER;
        }
    }
    if (!m_audioDecoder || codecFlag != m_audioCodecFlag) {
        if (WaitingForDevice())
            return VIDRUNE_ERR_NO_AUDIO_DECODER;
        const int prepared = PrepareDecoder(codecFlag, channels, sampleRate);
        if (prepared != VIDRUNE_OK)
            return prepared;
    }
    // Set for every frame, so the bits per sample may change without a new decoder.
    if (codecFlag == kVariableG726Flag)
        m_audioDecoder->SetMode(bitsPerSample);
    return Decode(renderer, data, length, codecFlag, sampleRate, bitsPerSample, mediaMs);
}

int CMedia::Decode(CDSAudioRenderer* renderer, const uint8_t* data, int length,
                   uint32_t codecFlag, int sampleRate, int bitsPerSample, int64_t mediaMs)
{
    // Every codec's output fits twelve bytes per input byte; the size is taken
    // in 64 bits, and one the decoders cannot be handed is out of memory.
    const uint64_t wanted = codecFlag == kAacFlag ? kAacBufferBytes : uint64_t(length) * 12;
    if (wanted > uint64_t(INT_MAX))
        return VIDRUNE_ERR_AUDIO_NO_MEMORY;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[wanted]());
    if (!buffer)
        return VIDRUNE_ERR_AUDIO_NO_MEMORY;
    int produced = 0;
    int result;
    if (codecFlag == kAacFlag) {
        // The cast relies on the factory making an AacDecoder for kAacFlag; by now
        // m_audioCodecFlag equals codecFlag.
        auto* aac = static_cast<AacDecoder*>(m_audioDecoder.get());
        result = aac->DecodeFrame(sampleRate, 1, bitsPerSample, data, length, buffer.get(),
                                  kAacBufferBytes, &produced);
        // The stream decides the rate, not the frame's label: a header may
        // say another rate, and band replication doubles it.
        if (result == 0 && aac->DecodedRate() != renderer->SampleRate() &&
            renderer->Open(1, aac->DecodedRate(), 16) != 1) {
            OutputDebugStringA("[Vidrune3] Render Wave Error!\n");
            return VIDRUNE_ERR_AUDIO_QUEUE;
        }
    } else {
        result = m_audioDecoder->Decode(data, length, buffer.get(), int(wanted), &produced);
    }
    if (result != 0) {
        OutputDebugStringA("[Vidrune3] Audio Decode Error!\n");
        return VIDRUNE_ERR_AUDIO_DECODE;
    }
    // The upper bound keeps the step to microseconds from overflowing: 40 ms becomes 40000, while
    // -1 is played without a time.
    const bool timed = mediaMs >= 0 && mediaMs <= INT64_MAX / 1000;
    const int64_t mediaUs = timed ? mediaMs * 1000 : CSoundQueue::kNoTime;
    if (renderer->WriteAt(buffer.get(), produced, mediaUs) != 0) {
        OutputDebugStringA("[Vidrune3] Render Wave Error!\n");
        return VIDRUNE_ERR_AUDIO_QUEUE;
    }
    return VIDRUNE_OK;
}

void CMedia::ShowPicture(int64_t mediaMs)
{
    // A picture without a usable time is ignored here, whereas Decode still plays such sound
    // untimed.
    if (mediaMs < 0 || mediaMs > INT64_MAX / 1000)
        return;
    if (CDSAudioRenderer* renderer = m_soundRenderer.load())
        renderer->ShowPicture(mediaMs * 1000);
}

int CMedia::SetVolume(int volume)
{
    CDSAudioRenderer* renderer = m_soundRenderer.load();
    // There is no renderer before the first sound frame, and the volume asked for is not kept for
    // later.
    if (!renderer)
        return VIDRUNE_ERR_SOUND_NOT_READY;
    renderer->SetVolume(volume);
    return VIDRUNE_OK;
}

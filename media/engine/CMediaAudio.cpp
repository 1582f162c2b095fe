#include <climits>
#include <cstdint>
#include <new>

#include "media/audio/AacDecoder.h"
#include "media/audio/AudioDecoderFactory.h"
#include "media/engine/CFfmpegUse.h"
#include "media/engine/CMedia.h"
#include "media/engine/FfmpegBinding.h"
#include "platform/core/DebugSink.h"
#include "platform/core/CAutoLock.h"

void CMedia::DropDecoder()
{
    if (m_audioDecoder) {
        m_audioDecoder->Close();
        m_audioDecoder.reset();
    }
}

int CMedia::PrepareDecoder(uint32_t codecFlag, int channels, int sampleRate)
{
    CDSAudioRenderer* renderer = m_soundRenderer.load();
    DropDecoder();
    renderer->Stop();
    const AacCodecApi aac = MakeAacCodecApi(VidruneFfmpeg());
    AudioDecoderChoice choice = MakeAudioDecoder(codecFlag, channels, sampleRate, &aac);
    const int opened = renderer->Open(choice.channels, choice.sampleRate, 16);
    if (choice.decoder && opened == 1) {
        m_audioDecoder = std::move(choice.decoder);
        m_audioDecoder->Init();
        m_audioCodecFlag = codecFlag;
        return VIDRUNE_OK;
    }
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
        // Kept even when its start-up fails; the next frame uses it again.
        m_soundRenderer = renderer;
        if (renderer->Init() != 0)
            return VIDRUNE_ERR_NO_SOUND_RENDERER;
    }
    if (!m_audioDecoder || codecFlag != m_audioCodecFlag) {
        const int prepared = PrepareDecoder(codecFlag, channels, sampleRate);
        if (prepared != VIDRUNE_OK)
            return prepared;
    }
    if (codecFlag == kVariableG726Flag)
        m_audioDecoder->SetMode(bitsPerSample);

    // Every codec's output fits twelve bytes per input byte; the size is taken
    // in 64 bits, and one the decoders cannot be handed is out of memory.
    const uint64_t wanted = codecFlag == kAacFlag ? kAacBufferBytes : uint64_t(length) * 12;
    if (wanted > uint64_t(INT_MAX))
        return VIDRUNE_ERR_AUDIO_NO_MEMORY;
    uint8_t* buffer = new (std::nothrow) uint8_t[wanted]();
    if (!buffer)
        return VIDRUNE_ERR_AUDIO_NO_MEMORY;
    int produced = 0;
    int result;
    if (codecFlag == kAacFlag)
        result = static_cast<AacDecoder*>(m_audioDecoder.get())
                     ->DecodeFrame(sampleRate, 1, bitsPerSample, data, length, buffer,
                                   kAacBufferBytes, &produced);
    else
        result = m_audioDecoder->Decode(data, length, buffer, int(wanted), &produced);
    if (result != 0) {
        OutputDebugStringA("[Vidrune3] Audio Decode Error!\n");
        delete[] buffer;
        return VIDRUNE_ERR_AUDIO_DECODE;
    }
    const int queued = renderer->Write(buffer, produced);
    delete[] buffer;
    if (queued != 0) {
        OutputDebugStringA("[Vidrune3] Render Wave Error!\n");
        return VIDRUNE_ERR_AUDIO_QUEUE;
    }
    return VIDRUNE_OK;
}

int CMedia::SetVolume(int volume)
{
    CDSAudioRenderer* renderer = m_soundRenderer.load();
    if (!renderer)
        return VIDRUNE_ERR_SOUND_NOT_READY;
    renderer->SetVolume(volume);
    return VIDRUNE_OK;
}

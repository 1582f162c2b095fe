// One port of the engine: the handle the port facade hands out for a child
// window and its parent window. This is its sound half: an audio decoder made
// for the frames' codec flag and a sound renderer for the child window, made
// on the first audio frame. (The picture half, with the shared picture
// renderer, the stored picture and the OSD items, joins this class later.)
// Threads: the audio output's callers (scheduler and command thread);
// m_mediaLock guards the decoder, the codec flag and the renderer's making and
// release; m_osdLock is kept for the OSD items of the picture half. The sound
// renderer, once made, lives as long as the port, so its pointer is atomic and
// read without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/audio/CAudioDecoder.h"
#include "media/engine/CDSAudioRenderer.h"
#include "media/engine/VidruneTypes.h"
#include "playback/CLock.h"

class CMedia {
public:
    static constexpr uint32_t kAacFlag = 0x20000000;
    static constexpr uint32_t kVariableG726Flag = 0x8000000;
    static constexpr int kAacBufferBytes = 4096;

    CMedia(void* childWindow, void* parentWindow, PortIndex portIndex);
    virtual ~CMedia();
    CMedia(const CMedia&) = delete;
    CMedia& operator=(const CMedia&) = delete;

    int DecodeAudio(const uint8_t* data, int length, uint32_t codecFlag, int channels,
                    int sampleRate, int bitsPerSample);
    CDSAudioRenderer* GetAudioRenderer() const { return m_soundRenderer.load(); }
    int SetVolume(int volume);

    PortIndex GetPortIndex() const { return m_portIndex; }

private:
    int PrepareDecoder(uint32_t codecFlag, int channels, int sampleRate);
    void DropDecoder();

    void* const m_childWindow;
    [[maybe_unused]] void* const m_parentWindow;  // the picture half's renderer key
    const PortIndex m_portIndex;
    std::unique_ptr<CAudioDecoder> m_audioDecoder;
    std::atomic<CDSAudioRenderer*> m_soundRenderer{nullptr};
    CLock m_mediaLock;
    CLock m_osdLock;
    uint32_t m_audioCodecFlag = 0;
};

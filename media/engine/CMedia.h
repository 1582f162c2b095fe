// One port of the engine: the handle the port facade hands out for a child
// window and its parent window. Sound half: an audio decoder made for the
// frames' codec flag and a sound renderer for the child window, made on the
// first audio frame. Picture half: the picture renderer shared by the ports
// of the parent window (taken at construction), the stored last picture, the
// destination rectangle and the rectangle items drawn over the picture.
// Threads: the audio output's callers (scheduler and command thread); the
// zoom view's drawing thread and the user-interface thread. m_mediaLock
// guards the decoder, the codec flag, the sound renderer's making and release,
// and the whole picture path (stored picture, destination, renderer calls), so
// a redraw never meets a picture being replaced; m_osdLock guards the item
// list (taken inside m_mediaLock when drawing). The sound renderer, once made,
// lives as long as the port, so its pointer is atomic and read without the
// lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/audio/CAudioDecoder.h"
#include "media/engine/CDSAudioRenderer.h"
#include "media/engine/OsdItem.h"
#include "media/engine/VidruneTypes.h"
#include "platform/core/CLock.h"

#include <vector>

class CD2DVideoRenderer;
class QImage;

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
    // The same for a frame of a known media time (milliseconds).
    int DecodeAudioAt(const uint8_t* data, int length, uint32_t codecFlag, int channels,
                      int sampleRate, int bitsPerSample, int64_t mediaMs);
    // The picture of this media time (milliseconds) is being shown now.
    void ShowPicture(int64_t mediaMs);
    CDSAudioRenderer* GetAudioRenderer() const { return m_soundRenderer.load(); }
    int SetVolume(int volume);

    PortIndex GetPortIndex() const { return m_portIndex; }

    int Draw(const uint8_t* bytes, int count, int width, int height);
    void ShowLastVideo();
    void Fill(uint32_t colour);
    int DrawImageRegion(const QImage* bitmap, int anchor, int x, int y, int width, int height, int sourceLeft,
                        int sourceTop, int sourceRight, int sourceBottom, uint32_t fillColour);
    // id null adds an item; otherwise updates the item with that id. The id,
    // or null when not found or not made.
    OsdRectItem* SetOsdRect(OsdRectItem* id, int x, int y, int width, int height, uint32_t colour, int penWidth,
                            int enabled);
    void SetDestRect(int left, int top, int right, int bottom);

    // Tests.
    CD2DVideoRenderer* PictureRenderer();
    size_t OsdItemCount();

private:
    void AttachRenderer();
    void DropOsdItems();
    void DetachPicture();  // m_mediaLock held
    void DrawItems();      // m_mediaLock held
    int PrepareDecoder(uint32_t codecFlag, int channels, int sampleRate);
    void DropDecoder();
    int Decode(CDSAudioRenderer* renderer, const uint8_t* data, int length, uint32_t codecFlag,
               int sampleRate, int bitsPerSample, int64_t mediaMs);
    // Sound-device retries (m_mediaLock held).
    bool WaitingForDevice() const;
    void DeviceFailed(CDSAudioRenderer* renderer);
    void DeviceWorks(CDSAudioRenderer* renderer);

    void* const m_childWindow;
    void* const m_parentWindow;  // selects the shared picture renderer
    const PortIndex m_portIndex;
    std::unique_ptr<CAudioDecoder> m_audioDecoder;
    std::atomic<CDSAudioRenderer*> m_soundRenderer{nullptr};
    CLock m_mediaLock;
    CLock m_osdLock;
    uint32_t m_audioCodecFlag = 0;
    // Without a sound device: the next attempt's time and the wait before it
    // (0: no failure since the last success).
    uint64_t m_deviceRetryAtMs = 0;
    uint32_t m_deviceRetryMs = 0;

    CD2DVideoRenderer* m_pictureRenderer = nullptr;  // a counted reference
    std::unique_ptr<uint8_t[]> m_picture;            // width x height x 4 bytes
    int m_pictureCapacity = 0;
    int m_pictureBytes = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_pictureFormat = 0;
    bool m_hasPicture = false;
    int m_destLeft = 0;
    int m_destTop = 0;
    int m_destRight = 0;
    int m_destBottom = 0;
    std::vector<std::unique_ptr<OsdItem>> m_osdItems;  // in the order added
};

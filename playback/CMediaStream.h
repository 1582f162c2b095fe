// CMediaStream: the last stage of a channel before the screen. The scheduler
// pushes the frames it sends; the stream checks each video frame's digest,
// keeps a short queue with an overload skip mode, and feeds its render worker.
// Owns its queue and its render worker. Threads: the scheduler (PushFrame),
// the render thread (PopFrame, GetQueueCount, GetSkipMode), the command
// thread (clearing, stopping, tile and flags). m_queueLock guards only the
// queue; the skip values are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "backup/CMediaFrame.h"
#include "platform/core/CLock.h"

class CChannelRenderer;
class IViewerCore;

constexpr int32_t kMediaStreamQueueLimit = 30;

class CMediaStream {
public:
    // manual: the render worker runs no thread; tests turn it by hand.
    explicit CMediaStream(IViewerCore* viewer, bool manual = false);
    virtual ~CMediaStream();
    CMediaStream(const CMediaStream&) = delete;
    CMediaStream& operator=(const CMediaStream&) = delete;

    // Takes the frame in every case (a refused frame is freed here). -1 only
    // for a null frame; otherwise the queue length.
    int32_t PushFrame(std::unique_ptr<CMediaFrame> frame, int32_t dropAllowed);
    std::unique_ptr<CMediaFrame> PopFrame();
    int32_t GetQueueCount();
    void ClearQueue();
    void ClearQueueAndTile();
    void StopRenderer();
    void SetTile(int32_t tile);
    int32_t GetTile() const { return m_tile.load(); }
    void SetDeinterlace(int32_t on);
    int32_t GetSkipMode() const { return m_skipMode.load(); }
    void ResetSkipMode() { m_skipMode = 0; }
    static bool VerifyFrameDigest(const CMediaFrame& frame);

    CChannelRenderer* GetRenderer() { return m_renderer.get(); }

private:
    CLock m_queueLock;
    IViewerCore* const m_viewer;
    std::deque<std::unique_ptr<CMediaFrame>> m_queue;
    std::unique_ptr<CChannelRenderer> m_renderer;
    std::atomic<int32_t> m_tile{-1};
    std::string m_text;
    std::atomic<int32_t> m_skipMode{0};
    std::atomic<int32_t> m_skipCounter{0};
    std::atomic<int32_t> m_skipDrop{0};
};

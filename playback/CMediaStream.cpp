/*
 * Admits or refuses each pushed frame, queues it under the lock and wakes the render worker,
 * starting it first when it is not running. A queue grown past its limit switches video to
 * skipping, which lasts until a key frame is queued within the limit at layout 0, or the queue is
 * cleared.
 */
#include "playback/CMediaStream.h"

#include "backup/FrameDigest.h"
#include "platform/core/DebugSink.h"
#include "platform/core/CAutoLock.h"
#include "playback/CChannelRenderer.h"
#include "playback/IViewerCore.h"

CMediaStream::CMediaStream(IViewerCore* viewer, bool manual)
    : m_viewer(viewer), m_renderer(std::make_unique<CChannelRenderer>(this, viewer, manual))
{
}

CMediaStream::~CMediaStream()
{
    StopRenderer();
    m_renderer.reset();
}

bool CMediaStream::VerifyFrameDigest(const CMediaFrame& frame)
{
    // Only a result of 1 passes; on any other, PushFrame refuses the frame.
    return CheckFrameDigest(frame) == 1;
}

int32_t CMediaStream::PushFrame(std::unique_ptr<CMediaFrame> frame, int32_t dropAllowed)
{
    if (!frame)
        return -1;
    const int32_t n = GetQueueCount();
    // With 30 frames queued a droppable one still goes in as the 31st; with 31 it is refused,
    // audio included.
    if (n > kMediaStreamQueueLimit && dropAllowed && !frame->IsForced()) {
        OutputDebugStringA("All Frame Skip!!\r\n");
        return n;
    }
    const FrameInfo& info = frame->GetInfo();
    if (info.streamType == STREAM_TYPE_VIDEO) {
        if (!VerifyFrameDigest(*frame)) {
            // The frame is dropped either way; this setting decides only whether play also pauses
            // and a notice is posted.
            if (m_viewer && m_viewer->IsWatermarkCheckOn()) {
                m_viewer->RequestPause();
                m_viewer->PostForgedNotice(frame->GetGroupOrdinal());
            }
            OutputDebugStringA("Forged Media\r\n");
            return n;
        }
        const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
        if (m_viewer && !m_viewer->IsSlowMode() && (speed > 1 || speed < -1)) {
            CAutoLock guard(m_queueLock);
            // Stops at the first forced frame, so that one and everything queued behind it stay.
            while (!m_queue.empty() && !m_queue.front()->IsForced())
                m_queue.pop_front();
        }
        // Forced frames (the end of the data) are never left out.
        if (m_skipMode.load() && m_skipDrop.load() && !frame->IsForced()) {
            if (info.codec == codec::MJPEG_A || info.codec == codec::MJPEG) {
                // The counter restarts at each overload: nine frames are dropped, the tenth
                // passes.
                if (++m_skipCounter < 10)
                    return n;
            } else if (info.kind != FRAME_KIND_KEY) {
                return n;
            }
        }
        // Read before the move below, which leaves frame null.
        const bool key = info.kind == FRAME_KIND_KEY;
        CAutoLock guard(m_queueLock);
        m_queue.push_back(std::move(frame));
        if (int32_t(m_queue.size()) > kMediaStreamQueueLimit) {
            OutputDebugStringA("================== SkipMode Enable!!!");
            m_skipMode = 1;
            m_skipDrop = 1;
            m_skipCounter = 0;
        } else if (key && m_viewer && m_viewer->GetLayout() == 0) {
            m_skipMode = 0;
            m_skipDrop = 0;
        }
    } else {
        CAutoLock guard(m_queueLock);
        m_queue.push_back(std::move(frame));
    }
    if (!m_renderer->IsThreadRunning())
        m_renderer->Start(1);
    m_renderer->Wake();
    return GetQueueCount();
}

std::unique_ptr<CMediaFrame> CMediaStream::PopFrame()
{
    CAutoLock guard(m_queueLock);
    if (m_queue.empty())
        return nullptr;
    std::unique_ptr<CMediaFrame> frame = std::move(m_queue.front());
    m_queue.pop_front();
    return frame;
}

int32_t CMediaStream::GetQueueCount()
{
    CAutoLock guard(m_queueLock);
    return int32_t(m_queue.size());
}

void CMediaStream::ClearQueue()
{
    CAutoLock guard(m_queueLock);
    m_queue.clear();
    // Dropping needs both flags, so m_skipDrop can keep its value here.
    m_skipMode = 0;
}

void CMediaStream::ClearQueueAndTile()
{
    ClearQueue();
    m_renderer->ClearTile();
}

void CMediaStream::StopRenderer()
{
    if (m_renderer) {
        // The worker is told to stop before the queue it feeds from is emptied.
        m_renderer->Start(0);
        m_renderer->ClearTile();
    }
    ClearQueue();
}

void CMediaStream::SetTile(int32_t tile)
{
    m_tile = tile;
    m_renderer->SetTile(tile);
}

void CMediaStream::SetDeinterlace(int32_t on)
{
    m_renderer->SetDeinterlace(on);
}

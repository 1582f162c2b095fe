// The zoom view's one-picture queue: render workers push the selected tile's
// pictures (a copy is made and replaces any waiting one), the view's drawing
// thread and the user-interface thread take or drop it. Owns the waiting copy
// with its planes and the record of the last picture accepted.
// Threads: any. m_queueLock guards the waiting copy and the last picture; it
// is held only to compare and to swap pointers (copies are made and freed
// outside it), so a pushing render worker never waits for a draw. No Qt, so
// the thread tests can run it under ThreadSanitizer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/CLock.h"
#include "playback/VideoPicture.h"

class CZoomPictureQueue {
public:
    // The format codes the queue's copies point to (they outlive any worker).
    static constexpr int32_t kPlanarCode = kPictureFormatPlanar;
    static constexpr int32_t kPackedCode = kPictureFormatBgra;

    // previewTile -1: nothing. Unless forced, a picture of the same tile, zoom
    // and first frame time as the last one accepted is skipped. Any waiting
    // copy is dropped; a picture with a first stride of 0 queues nothing.
    // True when a copy was queued.
    bool Push(const VideoPicture& picture, int32_t force, int32_t previewTile);
    // The waiting copy (null when none); the queue is empty after it.
    VideoPictureCopy Take();
    void Clear();
    bool IsEmpty() const;
    // A copy of the last accepted record (its plane pointers are not owned).
    VideoPicture LastPicture() const;

    // A view copy of a picture: kind, size, the queue's format code, and its
    // planes (packed: the first stride's bytes; planar: the stride times the
    // rows of each plane). Null when the first stride is not above 0.
    static VideoPictureCopy Copy(const VideoPicture& picture);
    // Bytes of one plane of a planar 4:2:0 picture; 4:2:0 chroma has
    // (height + 1) / 2 rows, so an odd last luma row keeps its own.
    static size_t PlanarPlaneBytes(const VideoPicture& picture, int plane);

private:
    mutable CLock m_queueLock;
    VideoPictureCopy m_queue;
    VideoPicture m_lastPicture;
    bool m_hasLast = false;
};

/*
 * Turns a render worker's picture into a copy that can outlive it, and holds at most one for the
 * drawing side. Push tests for a repeat under the lock, copies without it, then locks again to
 * swap. Two workers can therefore both pass the test, and the later swap wins. Take moves the copy
 * out to its caller, who then owns it.
 */
#include "ui/zoom/CZoomPictureQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/CAutoLock.h"

namespace {

// Only these four fields count: a picture that differs in others is still a repeat, and needs
// force to get through.
bool SamePicture(const VideoPicture& a, const VideoPicture& b)
{
    return a.tile == b.tile && a.zoomWidth == b.zoomWidth && a.zoomHeight == b.zoomHeight &&
           a.frameTime1 == b.frameTime1;
}

// A new[] copy of bytes; null for nothing to copy or no memory.
uint8_t* CopyBytes(const uint8_t* source, size_t bytes)
{
    if (!source || bytes == 0)
        return nullptr;
    auto* copy = new (std::nothrow) uint8_t[bytes];
    if (copy)
        std::memcpy(copy, source, bytes);
    return copy;
}

}  // namespace

size_t CZoomPictureQueue::PlanarPlaneBytes(const VideoPicture& picture, int plane)
{
    if (plane < 0 || plane > 2 || picture.strides[plane] <= 0 || picture.height <= 0)
        return 0;
    const size_t rows = plane == 0 ? size_t(picture.height) : (size_t(picture.height) + 1) / 2;
    // Both factors are size_t before they are multiplied, so the product is not formed in a
    // narrower type.
    return size_t(picture.strides[plane]) * rows;
}

VideoPictureCopy CZoomPictureQueue::Copy(const VideoPicture& picture)
{
    if (picture.strides[0] <= 0)
        return nullptr;
    VideoPictureCopy copy(new (std::nothrow) VideoPicture());
    if (!copy)
        return nullptr;
    copy->kind = picture.kind;
    copy->width = picture.width;
    copy->height = picture.height;
    if (picture.format && *picture.format == kPictureFormatBgra) {
        copy->format = &kPackedCode;
        copy->strides[0] = picture.strides[0];
        copy->planes[0] = CopyBytes(picture.planes[0], size_t(picture.strides[0]));
        if (!copy->planes[0])
            return nullptr;
        return copy;
    }
    // Whatever is not marked BGRA, a null format included, is copied as planar.
    copy->format = &kPlanarCode;
    for (int i = 0; i < 3; ++i) {
        copy->strides[i] = picture.strides[i];
        copy->planes[i] = CopyBytes(picture.planes[i], PlanarPlaneBytes(picture, i));
        // A plane with a stride of 0 has no bytes and ends here too, so a planar copy has all
        // three planes or is not made.
        if (!copy->planes[i])
            return nullptr;
    }
    return copy;
}

bool CZoomPictureQueue::Push(const VideoPicture& picture, int32_t force, int32_t previewTile)
{
    if (previewTile == -1)
        return false;
    {
        CAutoLock lock(m_queueLock);
        if (!force && m_hasLast && SamePicture(picture, m_lastPicture))
            return false;
    }
    // Copied outside the lock: the drawing thread only ever waits for a swap.
    VideoPictureCopy copy = Copy(picture);
    // Noted now, because the move below empties copy.
    const bool queued = copy != nullptr;
    VideoPictureCopy dropped;  // freed after the lock is released
    {
        CAutoLock lock(m_queueLock);
        // The waiting copy goes even when the new one could not be made; the last record then
        // stays, so the failed picture is not taken for a repeat.
        dropped = std::move(m_queue);
        if (queued) {
            m_lastPicture = picture;
            m_hasLast = true;
            m_queue = std::move(copy);
        }
    }
    return queued;
}

VideoPictureCopy CZoomPictureQueue::Take()
{
    CAutoLock lock(m_queueLock);
    return std::move(m_queue);
}

void CZoomPictureQueue::Clear()
{
    // Take has released the lock before the copy is freed. The last record is kept, so the same
    // picture pushed again is still skipped unless forced.
    VideoPictureCopy dropped = Take();
}

bool CZoomPictureQueue::IsEmpty() const
{
    CAutoLock lock(m_queueLock);
    return m_queue == nullptr;
}

VideoPicture CZoomPictureQueue::LastPicture() const
{
    CAutoLock lock(m_queueLock);
    return m_lastPicture;
}

/*
 * Allocates padded payload buffers and moves planes and mask data in and out of a frame by
 * ownership, so each buffer has one owner at a time.
 */
#include "backup/CMediaFrame.h"

#include <cstring>
#include <new>

ByteBuffer AllocatePayload(size_t length)
{
    ByteBuffer buffer(new (std::nothrow) uint8_t[length + kPayloadPadding]);
    if (buffer)
        std::memset(buffer.get() + length, 0, kPayloadPadding);
    return buffer;
}

CMediaFrame::CMediaFrame(const FrameInfo& info, int32_t groupOrdinal, ByteBuffer payload,
                         int32_t length)
    : m_info(info), m_payloadLength(length), m_payload(std::move(payload)),
      m_groupOrdinal(groupOrdinal)
{
}

void CMediaFrame::AttachPlane(int index, ByteBuffer plane, int32_t stride)
{
    if (index < 0 || index > 2)
        return;
    m_planes[index] = std::move(plane);
    m_strides[index] = stride;
}

ByteBuffer CMediaFrame::DetachPlane(int index, int32_t* stride)
{
    if (index < 0 || index > 2)
        return nullptr;
    if (stride)
        *stride = m_strides[index];
    // The slot is left empty with stride 0, so a second detach returns null. A bad index leaves
    // the caller's stride unwritten.
    m_strides[index] = 0;
    return std::move(m_planes[index]);
}

void CMediaFrame::AttachMaskData(ByteBuffer data, int32_t length, const uint8_t (&digest)[16])
{
    m_maskData = std::move(data);
    // Without a buffer the length is kept at 0, whatever the caller passed.
    m_maskDataLength = m_maskData ? length : 0;
    std::memcpy(m_maskDigest, digest, sizeof m_maskDigest);
}

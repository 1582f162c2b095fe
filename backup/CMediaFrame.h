// One frame in flight from a Kav file to the screen or the loudspeaker: its
// FrameInfo, the plain payload it owns, the mask record attached to it and up
// to three decoded planes (Y, V, U) that the decoder attaches and the renderer
// detaches. Owned by exactly one queue or worker at a time, so it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "backup/FrameInfo.h"

// Video decoders read up to this many bytes past the end of a packet.
constexpr size_t kPayloadPadding = 64;

using ByteBuffer = std::unique_ptr<uint8_t[]>;

// A buffer of length bytes followed by kPayloadPadding zero bytes; null when
// memory runs out. The payload bytes themselves are left for the caller.
ByteBuffer AllocatePayload(size_t length);

class CMediaFrame {
public:
    // Takes the payload, which must come from AllocatePayload(length).
    CMediaFrame(const FrameInfo& info, int32_t groupOrdinal, ByteBuffer payload, int32_t length);
    CMediaFrame(const CMediaFrame&) = delete;
    CMediaFrame& operator=(const CMediaFrame&) = delete;

    FrameInfo& GetInfo() { return m_info; }
    const FrameInfo& GetInfo() const { return m_info; }
    const uint8_t* GetPayload() const { return m_payload.get(); }
    int32_t GetPayloadLength() const { return m_payloadLength; }
    int HasPayload() const { return m_payload ? 1 : 0; }
    int32_t GetGroupOrdinal() const { return m_groupOrdinal; }

    // Where the frame stands on the set's play time line (ms), given once
    // when it is read.
    int64_t GetPlayMs() const { return m_playMs; }
    void SetPlayMs(int64_t ms) { m_playMs = ms; }
    int IsForced() const { return m_forced; }
    void SetForced(int forced) { m_forced = forced; }
    int32_t GetSkipLevel() const { return m_skipLevel; }
    void SetSkipLevel(int32_t level) { m_skipLevel = level; }
    int32_t GetPictureValue() const { return m_pictureValue; }
    void SetPictureValue(int32_t value) { m_pictureValue = value; }
    // The count of key frames its decoder had taken when it was fed: the
    // group of pictures it was decoded in.
    uint32_t GetDecodeGroup() const { return m_decodeGroup; }
    void SetDecodeGroup(uint32_t group) { m_decodeGroup = group; }

    // Index 0-2; frees a plane already held there. Other indexes drop the buffer.
    void AttachPlane(int index, ByteBuffer plane, int32_t stride);
    // The caller owns the plane afterwards; null for an empty slot or a bad index.
    ByteBuffer DetachPlane(int index, int32_t* stride);

    // The mask record's plain payload and the digest its own header carries.
    void AttachMaskData(ByteBuffer data, int32_t length, const uint8_t (&digest)[16]);
    const uint8_t* GetMaskData() const { return m_maskData.get(); }
    int32_t GetMaskDataLength() const { return m_maskDataLength; }
    const uint8_t* GetMaskDigest() const { return m_maskDigest; }

private:
    FrameInfo m_info;
    int32_t m_payloadLength;
    ByteBuffer m_payload;
    int32_t m_groupOrdinal;
    int64_t m_playMs = 0;
    int m_forced = 0;
    int32_t m_skipLevel = 0;
    uint32_t m_decodeGroup = 0;
    int32_t m_pictureValue = 0;
    ByteBuffer m_planes[3];
    int32_t m_strides[3] = {0, 0, 0};
    int32_t m_maskDataLength = 0;
    ByteBuffer m_maskData;
    uint8_t m_maskDigest[16] = {};
};

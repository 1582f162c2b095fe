// Frame reading of CKavFrameIndex: headers, payloads, mask records.
#include <algorithm>
#include <new>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KavFrameHeader.h"
#include "backup/TimeZone.h"
#include "platform/core/DebugSink.h"

int CKavFrameIndex::GetFrameHeader(FrameInfo* info)
{
    return GetRecordHeader(m_owner.GetFrameDataEnd(), info);
}

// On success the stream stands just past the header, where ReadPayload expects it. At or past end,
// info is left untouched; on a bad header it has been reset and may be partly filled, so its
// values count only when 1 is returned.
int CKavFrameIndex::GetRecordHeader(int64_t end, FrameInfo* info)
{
    CFileStream& stream = m_owner.GetStream();
    const int64_t position = stream.Tell();
    if (position < 0 || position >= end) {
        platform::DebugPrintf(128, "\r\nGetFrameHeader - Over Position  cur:%x, last: %x",
                              uint32_t(position), uint32_t(end));
        return 0;
    }
    *info = FrameInfo{};
    info->headerPosition = position;
    const int headerSize = m_owner.GetHeaderSize();
    uint8_t bytes[kMaxHeaderSize] = {};
    const bool encrypted = m_owner.IsEncrypted() != 0;
    // The order matters: parsing needs the whole header, and the fit check needs the lengths
    // parsed from it.
    if (!stream.ReadExact(bytes, size_t(headerSize)) ||
        !ParseFrameHeader(bytes, headerSize, encrypted, info) ||
        !FrameFitsBefore(*info, headerSize, end)) {
        // A frame whose lengths do not fit is where the readable data ends.
        platform::DebugPrintf(128, "\r\nGetFrameHeader - bad frame at %x", uint32_t(position));
        stream.Seek(position, CFileStream::FromStart);
        return 0;
    }
    info->channel = uint8_t(m_owner.GetChannelNumber());
    AddMaskBoxes(info);
    info->recorderLocalTime = UtcToRecorderLocal(info->time, m_owner.GetTimeZone());
    return 1;
}

// Area corners lie on a 320 by 240 grid and are scaled to the frame: on a 1920 by 1080 frame, x 80
// becomes 80 * 1920 / 320 = 480 and y 60 becomes 60 * 1080 / 240 = 270. Corners outside the
// picture are pulled to its edge.
void CKavFrameIndex::AddMaskBoxes(FrameInfo* info) const
{
    const int64_t width = std::max<int64_t>(info->width, 0);
    const int64_t height = std::max<int64_t>(info->height, 0);
    for (int i = 0; i < m_maskAreaCount && info->maskBoxCount < kMaxMaskBoxes; ++i) {
        const MaskAreaEntry& area = m_maskAreas[i];
        if (!area.always && !(area.start <= info->time && info->time <= area.end))
            continue;
        const int64_t x1 = std::clamp<int64_t>(area.x1 * width / 320, 0, width);
        const int64_t y1 = std::clamp<int64_t>(area.y1 * height / 240, 0, height);
        const int64_t x2 = std::clamp<int64_t>(area.x2 * width / 320, 0, width);
        const int64_t y2 = std::clamp<int64_t>(area.y2 * height / 240, 0, height);
        // Drops boxes with no area left, including all boxes of a frame with zero width or height;
        // they take none of the kMaxMaskBoxes places.
        if (x2 <= x1 || y2 <= y1)
            continue;
        info->maskBoxes[info->maskBoxCount++] = {area.kind, int32_t(x1), int32_t(y1), int32_t(x2),
                                                 int32_t(y2)};
    }
}

int CKavFrameIndex::ReadPayload(const FrameInfo& info, uint8_t* buffer, int32_t bufferLength)
{
    CFileStream& stream = m_owner.GetStream();
    const int headerSize = m_owner.GetHeaderSize();
    // The payload is read from where the stream stands, so a call after the stream has moved
    // elsewhere is refused, and the stream is left alone.
    if (stream.Tell() != info.headerPosition + headerSize)
        return 0;
    const int64_t next = info.headerPosition + headerSize + info.storedLength;
    if (info.plainLength == 0) {
        stream.Seek(next, CFileStream::FromStart);
        return 1;
    }
    if (!buffer || bufferLength < info.plainLength)
        return 0;
    bool ok = false;
    if (!m_owner.IsEncrypted()) {
        ok = stream.ReadExact(buffer, size_t(info.plainLength));
    } else if (m_owner.IsReadable()) {
        // Nothing is decrypted before a pass phrase has been accepted.
        ok = ReadEncrypted(info, buffer, bufferLength);
    }
    // Done on failure too: a short read or a refused decryption must not leave the stream inside
    // the payload, where the next header read would meet payload bytes.
    stream.Seek(next, CFileStream::FromStart);
    return ok ? 1 : 0;
}

bool CKavFrameIndex::ReadEncrypted(const FrameInfo& info, uint8_t* buffer, int32_t bufferLength)
{
    // A buffer with room for the whole decryption takes it directly; others
    // get the plain bytes copied from memory kept between payloads.
    const size_t room = ReadRoom(info);
    const bool direct = size_t(bufferLength) >= room;
    try {
        m_cipherText.resize(size_t(info.storedLength));
        if (!direct)
            m_plainText.resize(room);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_owner.GetStream().ReadExact(m_cipherText.data(), m_cipherText.size()))
        return false;
    uint8_t* plain = direct ? buffer : m_plainText.data();
    const int32_t plainLength =
        m_owner.GetCipher().DecryptInto(m_cipherText.data(), info.storedLength, plain);
    // Bad padding, or less plain text than the header promised: a failed read,
    // and never a copy beyond the decrypted bytes.
    if (plainLength < info.plainLength)
        return false;
    if (!direct)
        std::copy_n(plain, info.plainLength, buffer);
    return true;
}

std::unique_ptr<CMediaFrame> CKavFrameIndex::ReadFrame(ReadStop* stop)
{
    ReadStop unused;
    ReadStop& why = stop ? *stop : unused;
    why = ReadStop::None;
    FrameInfo info;
    if (!GetFrameHeader(&info)) {
        // GetFrameHeader puts the stream back on a bad header, so a position still below the end
        // means a header that cannot be read; anything else, a failed Tell included, counts as the
        // end.
        const int64_t position = Tell();
        why = position >= 0 && position < m_owner.GetFrameDataEnd() ? ReadStop::BadHeader
                                                                     : ReadStop::End;
        return nullptr;
    }
    // A payload that cannot be had costs this frame only: the next read
    // starts at the following header.
    const int64_t following = info.headerPosition + m_owner.GetHeaderSize() + info.storedLength;
    ByteBuffer payload = AllocatePayload(size_t(info.plainLength));
    if (!payload || !ReadPayload(info, payload.get(), info.plainLength)) {
        // ReadPayload can fail before it moves the stream, and is not called at all without
        // memory, so the seek is made here.
        m_owner.GetStream().Seek(following, CFileStream::FromStart);
        why = ReadStop::BadPayload;
        return nullptr;
    }
    auto frame = std::make_unique<CMediaFrame>(info, m_owner.GetGroupOrdinal(), std::move(payload),
                                               info.plainLength);
    if (info.auxFlag == 0 || info.kind == FRAME_KIND_MASK_RECORD)
        return frame;

    FrameInfo next;
    // The frame in hand is still good; the stream stays put, so the next ReadFrame reports the
    // stop.
    if (!GetFrameHeader(&next))
        return frame;
    if (next.streamType != STREAM_TYPE_VIDEO || next.kind != FRAME_KIND_MASK_RECORD) {
        // Only the header was read, so stepping back over it leaves that record whole for the next
        // call.
        StepBackOneHeader();
        return frame;
    }
    ByteBuffer mask = AllocatePayload(size_t(next.plainLength));
    // A mask that cannot be read costs only the mask: the frame goes out without it and the stream
    // is moved past the record.
    if (mask && ReadPayload(next, mask.get(), next.plainLength))
        frame->AttachMaskData(std::move(mask), next.plainLength, next.digest);
    else
        m_owner.GetStream().Seek(next.headerPosition + m_owner.GetHeaderSize() + next.storedLength,
                                 CFileStream::FromStart);
    return frame;
}

// Right only straight after a successful header read, before any payload byte is taken.
void CKavFrameIndex::StepBackOneHeader()
{
    m_owner.GetStream().Seek(-int64_t(m_owner.GetHeaderSize()), CFileStream::FromCurrent);
}

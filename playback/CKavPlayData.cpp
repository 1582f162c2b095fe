#include "playback/CKavPlayData.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "backup/CFileGroup.h"
#include "media/engine/Vidrune.h"
#include "platform/core/DebugSink.h"
#include "platform/core/WinTime.h"
#include "platform/core/CAutoLock.h"
#include "playback/CBufferManager.h"
#include "playback/IViewerCore.h"
#include "playback/MediaTime.h"
#include "playback/PictureLean.h"

namespace {

using FrameQueue = std::deque<std::unique_ptr<CMediaFrame>>;

std::unique_ptr<CMediaFrame> PopLocked(CLock& lock, FrameQueue& queue)
{
    CAutoLock guard(lock);
    if (queue.empty())
        return nullptr;
    std::unique_ptr<CMediaFrame> frame = std::move(queue.front());
    queue.pop_front();
    return frame;
}

CMediaFrame* PeekLocked(CLock& lock, FrameQueue& queue)
{
    CAutoLock guard(lock);
    return queue.empty() ? nullptr : queue.front().get();
}

int32_t CountLocked(CLock& lock, const FrameQueue& queue)
{
    CAutoLock guard(lock);
    return int32_t(queue.size());
}

void ClearLocked(CLock& lock, FrameQueue& queue)
{
    CAutoLock guard(lock);
    queue.clear();
}

const char kLastFrameLine[] = "\r\n LAST FREAME *********************************** \r\n";
// A backstop only: every change the thread waits for sets its wake event.
constexpr uint32_t kIdleWaitMs = 20;

// The size a frame is decoded at: its header's, except two H.264 header sizes
// that are decoded taller.
void DecodeSize(const FrameInfo& info, int* width, int* height)
{
    *width = info.width;
    *height = info.height;
    if (info.codec == codec::H264) {
        if (*height == 448 && *width == 800)
            *height = 450;
        else if (*height == 176 && *width == 320)
            *height = 180;
    }
}

}  // namespace

CKavPlayData::CKavPlayData(CFileGroup* group, IViewerCore* viewer, int32_t channelId, bool manual)
    : m_group(group), m_viewer(viewer), m_channelId(channelId), m_mediaStream(viewer, manual)
{
    m_decoder = Vidrune_create_decoder(nullptr);
    if (!manual)
        Start();
}

CKavPlayData::~CKavPlayData()
{
    Stop(INFINITE);
    ClearQueues();
    Vidrune_destroy_decoder(m_decoder);
    m_decoder = nullptr;
}

CMediaFrame* CKavPlayData::PeekDecoded() { return PeekLocked(m_decodedLock, m_decoded); }

CMediaFrame* CKavPlayData::PeekDecodedAt(size_t place)
{
    CAutoLock guard(m_decodedLock);
    return place < m_decoded.size() ? m_decoded[place].get() : nullptr;
}

void CKavPlayData::CatchUp(const CMediaFrame& late)
{
    m_catchUpGroup = late.GetDecodeGroup();
}

std::unique_ptr<CMediaFrame> CKavPlayData::PopDecoded()
{
    std::unique_ptr<CMediaFrame> frame = PopLocked(m_decodedLock, m_decoded);
    if (frame)
        m_wake.Set();  // room for the next picture
    return frame;
}

void CKavPlayData::DropDecoded() { PopDecoded(); }
CMediaFrame* CKavPlayData::PeekAudio() { return PeekLocked(m_audioLock, m_audio); }
std::unique_ptr<CMediaFrame> CKavPlayData::PopAudio() { return PopLocked(m_audioLock, m_audio); }
void CKavPlayData::DropAudio() { PopLocked(m_audioLock, m_audio); }
std::unique_ptr<CMediaFrame> CKavPlayData::PopRaw()
{
    std::unique_ptr<CMediaFrame> frame;
    size_t left = 0;
    {
        CAutoLock guard(m_rawLock);
        if (m_raw.empty())
            return nullptr;
        frame = std::move(m_raw.front());
        m_raw.pop_front();
        left = m_raw.size();
    }
    NoteRawTaken(left);
    return frame;
}
int32_t CKavPlayData::GetRawCount() { return CountLocked(m_rawLock, m_raw); }
int32_t CKavPlayData::GetHeldCount() { return CountLocked(m_heldLock, m_held); }
int32_t CKavPlayData::GetDecodedCount() { return CountLocked(m_decodedLock, m_decoded); }
int32_t CKavPlayData::GetAudioCount() { return CountLocked(m_audioLock, m_audio); }

int CKavPlayData::IsReaderExhausted()
{
    CAutoLock guard(m_rawLock);
    if (!m_group)
        return 1;
    // Only the edge the reader moves towards ends its reading: forward play
    // starts inside the first group of pictures, which is the start edge.
    return m_direction.load() ? m_group->IsAtEnd() : m_group->IsAtStart();
}

bool CKavPlayData::HasFramesToCome()
{
    // In the order a frame moves, so that one on its way is seen.
    return !IsReaderExhausted() || GetRawCount() > 0 || IsDecoding() || GetHeldCount() > 0;
}

bool CKavPlayData::NextPlayToCome(int64_t* play)
{
    // Against the way frames move (raw, decoding, held): a frame that moves
    // on meanwhile is still seen where it went.
    std::optional<int64_t> raw;
    {
        CAutoLock guard(m_rawLock);
        if (!m_raw.empty())
            raw = m_raw.front()->GetPlayMs();
    }
    const bool decoding = IsDecoding();
    {
        // Pictures come out of the decoder in display order, not in the order
        // held: the nearest of them all in the direction comes next.
        CAutoLock guard(m_heldLock);
        if (!m_held.empty()) {
            const bool forward = m_direction.load() != 0;
            const auto nearer = [forward](int64_t a, int64_t b) {
                return forward ? std::min(a, b) : std::max(a, b);
            };
            int64_t next = raw.value_or(m_held.front()->GetPlayMs());
            for (const auto& f : m_held)
                next = nearer(next, f->GetPlayMs());
            *play = next;
            return true;
        }
    }
    if (decoding || IsDecoding() || !raw)
        return false;
    *play = *raw;
    return true;
}

void CKavPlayData::QueueFrame(std::unique_ptr<CMediaFrame> frame, int32_t forced)
{
    if (!frame)
        return;
    if (frame->GetInfo().streamType == STREAM_TYPE_VIDEO) {
        CAutoLock guard(m_rawLock);
        m_lastVideoSecond = frame->GetInfo().time;
        frame->SetForced(forced);
        m_raw.push_back(std::move(frame));
        m_readSinceEdge = true;
        m_wake.Set();
        return;
    }
    CAutoLock guard(m_audioLock);
    if (frame->GetInfo().time == 0)
        frame->GetInfo().time = m_lastVideoSecond;
    m_audio.push_back(std::move(frame));
}

void CKavPlayData::ClearQueues()
{
    ClearLocked(m_rawLock, m_raw);
    ClearLocked(m_decodedLock, m_decoded);
    ClearLocked(m_heldLock, m_held);
    ClearLocked(m_audioLock, m_audio);
    m_lastVideoSecond = 0;
    m_catchUpGroup = m_keysTaken.load() - 1;
    m_referencesLost = true;
    m_referencesFlushed = false;
    m_afterLostReferences = false;
    m_shownBeforeFed = false;
    m_stamps.Clear();
    // A fresh decoder: no reference picture of the old position survives.
    m_draining = false;
    if (m_decoder) {
        Vidrune_destroy_decoder(m_decoder);
        m_decoder = Vidrune_create_decoder(nullptr);
    }
}

void CKavPlayData::SetDirection(int32_t forward)
{
    m_direction = forward;
    if (m_group) {
        m_lastIndex = m_group->GetCurrentKeyFrameNumber(forward);
        m_atPlacedKey = m_group->IsAtKeyFrame() != 0;
    }
}

void CKavPlayData::ResetPacing()
{
    m_shownSincePlaced = false;
    m_lastSentSecond = 0;
    m_lastSentStep = 0;
    m_shownUntil = 0;
    m_keptTime = false;
    m_holding = false;
}

// ---- Read-ahead ----

int32_t CKavPlayData::Buffer(int32_t count)
{
    if (!m_group || GetRawCount() > kRawQueueLimit)
        return 0;
    for (int32_t pass = 0; pass < count; ++pass) {
        if (!BufferOne(pass)) {
            // The decoder drains its held frames once the reader stands at
            // its edge: wake it once per edge reached.
            if (m_readSinceEdge.exchange(false))
                m_wake.Set();
            return pass;
        }
        Sleep(0);
    }
    return count;
}

bool CKavPlayData::ReadsKeyFramesOnly(const IViewerCore* viewer, int32_t forward)
{
    const int32_t speed = viewer ? viewer->GetSpeed() : 1;
    const int32_t slow = viewer ? viewer->IsSlowMode() : 0;
    return !forward || (!slow && speed > 2);
}

bool CKavPlayData::BufferOne(int32_t pass)
{
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const int32_t slow = m_viewer ? m_viewer->IsSlowMode() : 0;
    // The decode thread asks whether the reader is exhausted under the raw
    // lock; moving the reader under it too keeps that answer consistent.
    CAutoLock reading(m_rawLock);
    if (m_direction.load() == 0)
        return BufferBackwardStep(speed, slow) && pass + 1 < kBackwardReadsPerCall;
    if (!ReadsKeyFramesOnly(m_viewer, 1)) {
        std::unique_ptr<CMediaFrame> frame = m_group->ReadNextFrame();
        if (!frame) {
            OutputDebugStringA(kLastFrameLine);
            return false;
        }
        QueueFrame(std::move(frame), ReadsLastGroup() ? 1 : 0);
        return true;
    }
    return BufferForward(speed);
}

// Whether the frame just read lies in the group's last group of pictures
// (the last key frame was read). Marked as it is read, that group is decoded
// whole while frames are left out for speed, like the forced tail of fast
// play; judged when it reached the decoder, it counted only if the reader had
// got to the end by then, which a group longer than the raw queue never let
// happen.
bool CKavPlayData::ReadsLastGroup() const
{
    const int32_t total = m_group->GetTotalKeyFrames();
    return total > 0 && m_group->GetCurrentKeyFrameNumber(1) >= total - 1;
}

bool CKavPlayData::BufferForward(int32_t speed)
{
    // Once the last key frame was read (or the reader stands in its group),
    // only the rest of its group lies ahead, read whole as the end of fast
    // play is: read again, the key frame and the pictures after it would
    // show once more after those already shown.
    if (m_lastIndex >= m_group->GetTotalKeyFrames() - 1)
        return QueueForcedTail() > 0;
    m_lastIndex = NextKeyIndex(speed >= 16 ? 8 : speed >= 8 ? 4 : 1);
    int32_t position = m_lastIndex;
    const int clamped = m_group->SeekToFrameIndex(&position);
    platform::DebugPrintf(256, "\r\nBUFFERING, m_lastIndex: %d", m_lastIndex);
    std::unique_ptr<CMediaFrame> frame = m_group->ReadNextFrame();
    if (!frame)
        return false;
    QueueFrame(std::move(frame), 0);
    if (clamped && position > 0) {
        m_lastIndex += 1;
        OutputDebugStringA(kLastFrameLine);
        QueueForcedTail();
        // Rest outside the raw lock, so the decoder can start on the tail.
        m_rawLock.Unlock();
        Sleep(10);
        m_rawLock.Lock();
    }
    return true;
}

// Fast play moves every channel on by the same stretch of play time,
// whatever its key frames a second (an all-key MJPEG channel has one a
// picture): a stride of n key frames above one is read as n seconds, and each
// read lands on the first key frame at or past the next multiple of n seconds
// of play time, so that all channels show the same moments, and every
// recording is passed through in play order whatever its stamps. A stride of
// one reads every key frame.
// A stride never passes a recording by: it is left at its last key frame
// and the next one entered at its first (backward, the other way round), so
// each shows from edge to edge however short, and a gap costs no stride.
int32_t CKavPlayData::FastStepIndex(int32_t stride) const
{
    const int32_t total = m_group->GetTotalKeyFrames();
    if (stride == 1 || stride == -1 || total == 0)
        return m_lastIndex + stride;
    const int64_t last = m_group->GetKeyPlayMs(std::clamp(m_lastIndex, 0, total - 1));
    const int64_t span = int64_t(stride > 0 ? stride : -stride) * 1000;
    if (stride > 0)
        return m_group->FindStrideKey(m_lastIndex, (last / span + 1) * span, 1);
    if (last <= 0 || m_lastIndex <= 0)
        return -1;
    return m_group->FindStrideKey(std::min(m_lastIndex, total), (last - 1) / span * span, 0);
}

// Reading key frames from where the group was positioned shows that key
// frame first, as reading every frame would: otherwise the first stride
// passes it by, and the still of a backward step is the one before it.
int32_t CKavPlayData::NextKeyIndex(int32_t stride)
{
    if (m_atPlacedKey) {
        m_atPlacedKey = false;
        return m_lastIndex + 1;
    }
    return FastStepIndex(stride);
}

int CKavPlayData::QueueForcedTail()
{
    int read = 0;
    for (; std::unique_ptr<CMediaFrame> frame = m_group->ReadNextFrame(); ++read)
        QueueFrame(std::move(frame), 1);
    return read;
}

bool CKavPlayData::BufferBackwardStep(int32_t speed, int32_t slow)
{
    if (m_lastIndex < 0 && !m_atPlacedKey)
        return false;
    int32_t stride = speed <= -16 ? -8 : speed <= -8 ? -4 : -1;
    if (slow)
        stride = -1;
    const int32_t from = m_lastIndex;
    m_lastIndex = NextKeyIndex(stride);
    if (m_lastIndex < 0) {
        // A stride past the start ends on the group's first key frame,
        // unless that was the last read: read again, it would show twice.
        if (from <= 0) {
            m_lastIndex = -1;
            return false;
        }
        m_lastIndex = 0;
    }
    SeekBackwardRead();
    std::unique_ptr<CMediaFrame> frame = m_group->ReadNextFrame();
    if (!frame)
        return false;
    QueueFrame(std::move(frame), 0);
    return true;
}

// The group answers "clamped" at its last key frame too, which is no clamp:
// only a number it moved counts, or backward play would step past the
// second before the last.
void CKavPlayData::SeekBackwardRead()
{
    int32_t position = m_lastIndex;
    m_group->SeekToFrameIndex(&position);
    if (position != m_lastIndex)
        m_lastIndex -= 1;
}

void CKavPlayData::BufferBackward()
{
    if (!m_group || (m_lastIndex < 0 && !m_atPlacedKey))
        return;
    CAutoLock reading(m_rawLock);
    // The key frame the group was positioned at; strides start from it.
    m_atPlacedKey = false;
    m_lastIndex += 1;
    SeekBackwardRead();
    if (std::unique_ptr<CMediaFrame> frame = m_group->ReadNextFrame())
        QueueFrame(std::move(frame), 0);
}

// ---- Decoding ----

bool CKavPlayData::IsSkipping() const
{
    if (m_skip.load() || IsCatchingUp())
        return true;
    if (!m_viewer)
        return false;
    const int32_t speed = m_viewer->GetSpeed();
    if (!m_viewer->IsSlowMode() && speed > 2)
        return true;
    return speed == 2 && m_viewer->GetLayout() != 0;
}

bool CKavPlayData::DropSkippedHead()
{
    if (!IsSkipping())
        return false;
    size_t left = 0;
    std::unique_ptr<CMediaFrame> dropped;
    {
        CAutoLock guard(m_rawLock);
        if (m_raw.empty())
            return false;
        const CMediaFrame& head = *m_raw.front();
        if (head.GetInfo().kind == FRAME_KIND_KEY || head.IsForced())
            return false;
        dropped = std::move(m_raw.front());
        m_raw.pop_front();
        left = m_raw.size();
    }
    m_referencesLost = true;
    PassSkippedStamp(*dropped);
    NoteRawTaken(left);
    return true;
}

// The pictures stored after the reference fed last but shown before it (the
// B-frames after it, the leading pictures after a key frame) hold, when
// stamped in stored order, its place in showing order: left out, their
// stamps pass to its picture as after a repositioning. Otherwise a key frame
// shown alone while load is shed comes a few pictures early. Any other frame
// left out ends the run: the pictures after it are shown before one that is
// never decoded.
void CKavPlayData::PassSkippedStamp(const CMediaFrame& frame)
{
    switch (ReadPictureLean(frame)) {
    case PictureLean::BothWays:
    case PictureLean::LeadingBeforeKey:
    case PictureLean::LeadingOnKey:
        if (m_shownBeforeFed)
            m_stamps.Skipped(frame);
        return;
    case PictureLean::Onward:
    case PictureLean::Unknown:
        m_shownBeforeFed = false;
        return;
    }
}

void CKavPlayData::NoteRawTaken(size_t left)
{
    // Reading resumes in bursts rather than a frame at a time.
    if (left == size_t(kRawQueueLimit / 2))
        CBufferManager::NotifyRoom();
}

void CKavPlayData::RunTurn()
{
    if (DropSkippedHead())
        return;
    DecodeStep();
    Sleep(1);
}

void CKavPlayData::Run()
{
    // Turns back to back while there is work; otherwise the thread sleeps
    // until a queue it depends on changes.
    while (IsRunning()) {
        if (DropSkippedHead())
            continue;
        if (!DecodeStep())
            m_wake.Wait(kIdleWaitMs);
    }
}

MaskRecord CKavPlayData::MasksOf(const CMediaFrame& frame)
{
    MaskRecord record;
    const int32_t auxCount = std::max(0, frame.GetMaskDataLength()) / kMaskAuxRectBytes;
    const uint8_t* data = frame.GetMaskData();
    for (int32_t i = 0; i < auxCount && data; ++i) {
        int32_t v[6];
        for (int k = 0; k < 6; ++k) {
            const uint8_t* p = data + size_t(i) * kMaskAuxRectBytes + size_t(k) * 4;
            v[k] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                           uint32_t(p[3]) << 24);
        }
        record.auxRects.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    const int32_t boxes = std::clamp(frame.GetInfo().maskBoxCount, 0, kMaxMaskBoxes);
    record.boxes.assign(frame.GetInfo().maskBoxes, frame.GetInfo().maskBoxes + boxes);
    return record;
}

bool CKavPlayData::HasMasks(const CMediaFrame& frame)
{
    return frame.GetMaskDataLength() / kMaskAuxRectBytes > 0 ||
           std::clamp(frame.GetInfo().maskBoxCount, 0, kMaxMaskBoxes) > 0;
}

void CKavPlayData::AttachPicture(CMediaFrame& owner, uint8_t* planes[3], const int strides[3],
                                 int width, int height, int extra)
{
    owner.GetInfo().width = width;
    owner.GetInfo().height = height;
    owner.SetPictureValue(extra);
    for (int i = 0; i < 3; ++i)
        owner.AttachPlane(i, ByteBuffer(planes[i]), strides[i]);
}

// Decoders give pictures in presentation order, which differs from feeding
// order once B-frames come in: the picture belongs to the frame whose stamps
// it carries. A decoder that gives no stamps (second 0) is taken to keep
// feeding order: the oldest held frame's picture comes first.
std::unique_ptr<CMediaFrame> CKavPlayData::TakePictureOwner(std::unique_ptr<CMediaFrame> fed,
                                                            uint32_t second, uint32_t stamp)
{
    CAutoLock guard(m_heldLock);
    if (fed && CarriesStamps(*fed, second, stamp))
        return fed;
    auto owner = std::find_if(m_held.begin(), m_held.end(), [&](const auto& held) {
        return CarriesStamps(*held, second, stamp);
    });
    if (owner == m_held.end()) {
        if (!fed) {
            // Draining: a picture with stamps of no waiting frame is nobody's.
            if (second != 0 || m_held.empty())
                return nullptr;
        } else if (m_held.empty()) {
            return fed;
        }
        owner = m_held.begin();
    }
    std::unique_ptr<CMediaFrame> taken = std::move(*owner);
    m_held.erase(owner);
    if (fed)
        m_held.push_back(std::move(fed));
    return taken;
}

bool CKavPlayData::CarriesStamps(const CMediaFrame& frame, uint32_t second, uint32_t stamp)
{
    return second != 0 && frame.GetInfo().time == second && frame.GetInfo().milliseconds == stamp;
}

// The masks are the owner's own: its picture may come out frames later, and
// from a decoder that gives no stamps to match it by.
void CKavPlayData::DeliverPicture(std::unique_ptr<CMediaFrame> owner, uint8_t* planes[3],
                                  const int strides[3], int outWidth, int outHeight, int extra)
{
    if (HasMasks(*owner)) {
        int width = 0, height = 0;
        DecodeSize(owner->GetInfo(), &width, &height);
        // The header's size may disagree with the decoder's: paint only
        // where both agree there is picture.
        PaintMasks(MasksOf(*owner), std::min(width, outWidth), std::min(height, outHeight),
                   planes[0], strides[0], planes[1], strides[1], planes[2], strides[2]);
    }
    AttachPicture(*owner, planes, strides, outWidth, outHeight, extra);
    m_stamps.Restamp(*owner);
    {
        CAutoLock guard(m_decodedLock);
        m_decoded.push_back(std::move(owner));
    }
    if (CEvent* signal = m_decodedSignal.load())
        signal->Set();
}

bool CKavPlayData::DrainHeld()
{
    for (;;) {
        uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        int strides[3] = {0, 0, 0};
        int outWidth = 0, outHeight = 0, extra = 0;
        const int result =
            Vidrune_drain_video(m_decoder, &planes[0], &strides[0], &planes[1], &strides[1],
                                &planes[2], &strides[2], &outWidth, &outHeight, &extra);
        if (result != VIDRUNE_OK) {
            // The decoder has given all it had: a held frame whose picture
            // never came (a frame the decoder could not use) is let go.
            m_draining = false;
            // It is flushed to take frames again: every reference went.
            m_referencesLost = true;
            m_referencesFlushed = true;
            ClearLocked(m_heldLock, m_held);
            m_stamps.Clear();
            return true;
        }
        m_draining = true;
        uint32_t second = 0, stamp = 0;
        Vidrune_get_timestamps(m_decoder, &second, &stamp);
        std::unique_ptr<CMediaFrame> owner = TakePictureOwner(nullptr, second, stamp);
        if (!owner) {
            for (uint8_t* plane : planes)
                delete[] plane;
            continue;
        }
        DeliverPicture(std::move(owner), planes, strides, outWidth, outHeight, extra);
        return true;
    }
}

// After the decoder lost its references, the pictures stored after the next
// key frame that lean on the group before it are left out: the decoder could
// give them no picture or a broken one, and the stamps of pictures that never
// come would pass to the next ones shown, under the wrong second. After a
// flush (the drain behind a key frame fed alone in fast play, when play then
// slows without repositioning) nothing but a key frame can be decoded.
bool CKavPlayData::LeansOnLostReferences(const CMediaFrame& frame)
{
    const FrameInfo& info = frame.GetInfo();
    if (info.kind == FRAME_KIND_KEY) {
        m_afterLostReferences = m_referencesLost;
        m_referencesLost = false;
        m_referencesFlushed = false;
        return false;
    }
    if (m_referencesFlushed)
        return true;
    if (!m_afterLostReferences)
        return false;
    switch (ReadPictureLean(frame)) {
    case PictureLean::BothWays:
    case PictureLean::LeadingBeforeKey:
        return true;
    case PictureLean::Onward:
        // References from here on were all decoded after the key frame.
        m_afterLostReferences = false;
        return false;
    case PictureLean::LeadingOnKey:
    case PictureLean::Unknown:
        return false;
    }
    return false;
}

// Fast and backward play feed key frames alone, seconds of play apart: a
// picture the decoder holds back for the frames it expects next would come
// out only with the next key frame, so that tile would stand a whole read
// behind the others. It is taken out at once, unless the frames after it are
// decoded with it (the forced tail at the end of fast play).
bool CKavPlayData::FeedsKeyFramesAlone()
{
    if (!ReadsKeyFramesOnly(m_viewer, m_direction.load()))
        return false;
    CAutoLock guard(m_rawLock);
    return m_raw.empty() || m_raw.front()->GetInfo().kind == FRAME_KIND_KEY ||
           !m_raw.front()->IsForced();
}

bool CKavPlayData::DecodeStep()
{
    if (GetDecodedCount() >= kDecodedQueueLimit)
        return false;
    // A frame between the queues is still on its way: set before it leaves
    // the raw or held queue, cleared after it reached the next one.
    m_decoding = true;
    const bool took = DecodeOne();
    m_decoding = false;
    return took;
}

bool CKavPlayData::DecodeOne()
{
    bool took = false;
    for (;;) {
        // A drain once begun runs to its end before the decoder is fed again.
        std::unique_ptr<CMediaFrame> frame = m_draining ? nullptr : PopRaw();
        if (!frame) {
            // The pictures the decoder holds back come out only when nothing
            // more will be read in this direction.
            if (!m_draining && (GetHeldCount() == 0 || !IsReaderExhausted()))
                return took;
            return DrainHeld();
        }
        took = true;
        FrameInfo& info = frame->GetInfo();
        if (info.kind == FRAME_KIND_KEY)
            ++m_keysTaken;
        frame->SetDecodeGroup(m_keysTaken.load());
        int width = 0, height = 0;
        DecodeSize(info, &width, &height);
        // A stand-alone mask record is never decoded; it is freed here.
        if (info.kind == FRAME_KIND_MASK_RECORD)
            return true;
        if (LeansOnLostReferences(*frame)) {
            m_stamps.Skipped(*frame);
            return true;
        }
        const int32_t boxCount = std::clamp(info.maskBoxCount, 0, kMaxMaskBoxes);
        const bool masks = HasMasks(*frame);

        uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        int strides[3] = {0, 0, 0};
        int outWidth = 0, outHeight = 0, extra = 0;
        m_stamps.Fed(*frame);
        m_shownBeforeFed = true;
        const int result = Vidrune_decode_video(
            m_decoder, frame->GetPayload(), frame->GetPayloadLength(), width, height, info.kind, 1,
            info.codec, 0, m_viewer ? m_viewer->GetNoiseReduction() : 0, boxCount, info.maskBoxes,
            &planes[0], &strides[0], &planes[1], &strides[1], &planes[2], &strides[2], &outWidth,
            &outHeight, &extra, info.time, info.milliseconds, m_hardwareDecode.load(),
            masks ? 1 : 0);
        if (result == VIDRUNE_OK) {
            uint32_t second = 0, stamp = 0;
            Vidrune_get_timestamps(m_decoder, &second, &stamp);
            DeliverPicture(TakePictureOwner(std::move(frame), second, stamp), planes, strides,
                           outWidth, outHeight, extra);
            return true;
        }
        if (result == VIDRUNE_ERR_NO_PICTURE_YET) {
            std::unique_ptr<CMediaFrame> stale;
            {
                CAutoLock guard(m_heldLock);
                m_held.push_back(std::move(frame));
                // No decoder holds more back: the oldest frame's picture
                // will not come.
                if (m_held.size() > CPresentationStamps::kMaxHeldPictures) {
                    stale = std::move(m_held.front());
                    m_held.pop_front();
                }
            }
            if (stale)
                m_stamps.Forget(*stale);
            if (info.kind == FRAME_KIND_KEY && FeedsKeyFramesAlone())
                return DrainHeld();
            continue;
        }
        m_stamps.Forget(*frame);
        return true;
    }
}

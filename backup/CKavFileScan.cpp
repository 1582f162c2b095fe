// Frame scan of CKavFile, for a file whose tail cannot be used (a copy cut
// short, a damaged end): the frames are found from the start of the file by
// their headers, and the key-frame index and segments are made from them.
#include <algorithm>
#include <new>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/CLoadProgress.h"
#include "backup/FrameDigest.h"
#include "backup/KavFrameHeader.h"
#include "platform/core/DebugSink.h"

namespace {

// Frames further apart than this start a new segment of the time line.
constexpr uint32_t kMaxFrameGapSeconds = 10;
constexpr int32_t kMaxPictureSide = 16384;
// How many of the first frames tell whether the payloads are encrypted, and
// how many a pass phrase may be tried on.
constexpr int kTellingFrames = 8;
// How many frames without a payload a pass phrase check passes over.
constexpr int kMaxEmptyFrames = 256;
// How often a scan tells its progress (and hears a cancel), in bytes.
constexpr int64_t kScanStep = 1 << 20;

// The header form of the frame at position, or false when its lengths do not
// describe a frame that ends by limit.
// encrypted: whether the stored length may exceed the plain one.
bool ReadHeaderAs(CFileStream& stream, int64_t position, int headerSize, int64_t limit,
                  FrameInfo* info, bool encrypted = false)
{
    uint8_t bytes[kMaxHeaderSize] = {};
    *info = FrameInfo{};
    info->headerPosition = position;
    return stream.Seek(position, CFileStream::FromStart) &&
           stream.ReadExact(bytes, size_t(headerSize)) &&
           ParseFrameHeader(bytes, headerSize, encrypted, info) &&
           FrameFitsBefore(*info, headerSize, limit);
}

}  // namespace

bool CKavFile::FirstFramesEncrypted()
{
    // Only an encrypted payload is stored longer than its plain length (the
    // cipher pads every payload); headers are never encrypted.
    const int64_t length = m_stream.Length();
    int64_t position = 0;
    FrameInfo info;
    for (int i = 0;
         i < kTellingFrames && ReadHeaderAs(m_stream, position, kHeaderSizeV3, length, &info, true);
         ++i) {
        if (info.storedLength != info.plainLength)
            return true;
        position += kHeaderSizeV3 + int64_t(info.storedLength);
    }
    return false;
}

int CKavFile::ChooseHeaderSize()
{
    // Newest form first. The 48- and 60-byte forms share their length field;
    // a 48-byte video header carries a real picture size where the 60-byte
    // form has zeros.
    const int64_t length = m_stream.Length();
    for (const int size : {kHeaderSizeV3, kHeaderSizeV2, kHeaderSizeV1}) {
        FrameInfo info;
        if (!ReadHeaderAs(m_stream, 0, size, length, &info, m_encrypted != 0))
            continue;
        if (size == kHeaderSizeV2 && info.streamType == STREAM_TYPE_VIDEO &&
            (info.width <= 0 || info.width > kMaxPictureSide || info.height <= 0 ||
             info.height > kMaxPictureSide))
            continue;
        return size;
    }
    return 0;
}

template <class OnVideo>
bool CKavFile::WalkFrames(int headerSize, int64_t limit, const std::vector<KeyFrameEntry>& resume,
                          CLoadProgress* progress, OnVideo onVideo, int64_t* end)
{
    int64_t position = 0;
    int64_t nextStep = kScanStep;
    size_t next = 0;  // the first of resume that may lie past the position
    FrameInfo info;
    if (progress)
        progress->BeginScan(m_stream.Length(), m_path);
    for (;;) {
        if (!ReadHeaderAs(m_stream, position, headerSize, limit, &info, m_encrypted != 0)) {
            // Past a header that cannot be read, at the next key frame an
            // entry rightly names; where none does, the frames end here.
            while (next < resume.size() && resume[next].offset <= position)
                ++next;
            while (next < resume.size() && !KeyFrameAt(resume[next], limit))
                ++next;
            if (next == resume.size())
                break;
            platform::DebugPrintf(600,
                                  "\r\nCKavFile - %s: no frame header at %lld, going on at "
                                  "the key frame at %lld",
                                  m_path.c_str(), (long long)position,
                                  (long long)resume[next].offset);
            position = resume[next].offset;
            continue;
        }
        if (progress && position >= nextStep) {
            nextStep = position + kScanStep;
            progress->ScanAdvanced(position);
            if (progress->ScanCancelled()) {
                progress->EndScan();
                return false;
            }
        }
        if (info.streamType == STREAM_TYPE_VIDEO)
            onVideo(position, info);
        position += headerSize + int64_t(info.storedLength);
    }
    *end = position;
    if (progress) {
        progress->ScanAdvanced(m_stream.Length());
        progress->EndScan();
    }
    return true;
}

bool CKavFile::ScanFrames(CLoadProgress* progress)
{
    m_scanned = true;
    m_frameDataEnd = 0;
    // The newest form's header, plain or encrypted: the file was of the
    // version whose trailer may hold a signature.
    FrameInfo first;
    m_scanFoundVersion3 = ReadHeaderAs(m_stream, 0, kHeaderSizeV3, m_stream.Length(), &first, true);
    // Encrypted payloads tell the file is encrypted though its trailer is
    // gone: the pass phrase is asked for it (and checked on its frames), and
    // its frames are found by their headers like any other.
    if (m_scanFoundVersion3 && FirstFramesEncrypted())
        m_encrypted = 1;
    const int headerSize = ChooseHeaderSize();
    if (headerSize == 0) {
        platform::DebugPrintf(600, "\r\nCKavFile - no frame header at the start of %s",
                              m_path.c_str());
        return true;
    }
    m_headerSize = headerSize;
    std::vector<KeyFrameEntry> keys;
    std::vector<Segment> segments;
    uint32_t lastTime = 0;  // of the last video frame
    const auto onVideo = [&](int64_t position, const FrameInfo& info) {
        // Every key frame, also where the recorder's clock went back: the
        // index's lookups search each run of rising times.
        if (info.kind == FRAME_KIND_KEY)
            keys.push_back({position, info.time});
        // A frame more than the gap after the segment's end, or before the
        // last frame (a clock set back that far), starts a segment; one set
        // back less far, below the segment's start, widens it.
        if (segments.empty() ||
            int64_t(info.time) > int64_t(segments.back().end) + kMaxFrameGapSeconds ||
            int64_t(info.time) + kMaxFrameGapSeconds < int64_t(lastTime))
            segments.push_back({info.time, info.time});
        else {
            segments.back().start = std::min(segments.back().start, info.time);
            segments.back().end = std::max(segments.back().end, info.time);
        }
        lastTime = info.time;
    };
    int64_t end = 0;
    if (!WalkFrames(headerSize, m_stream.Length(), {}, progress, onVideo, &end))
        return false;
    // The last complete frame ends the frame data.
    m_frameDataEnd = end;
    platform::DebugPrintf(600, "\r\nCKavFile - %s: %zu key frames in %lld bytes of frames",
                          m_path.c_str(), keys.size(), (long long)end);
    m_frameIndex->SetEntries(std::move(keys));
    m_segmentList->SetSegments(std::move(segments));
    return true;
}

bool CKavFile::RebuildIndex(std::vector<KeyFrameEntry> doubtful, CLoadProgress* progress)
{
    m_scanned = true;
    m_indexRebuilt = true;
    std::sort(doubtful.begin(), doubtful.end(),
              [](const KeyFrameEntry& a, const KeyFrameEntry& b) { return a.offset < b.offset; });
    std::vector<KeyFrameEntry> keys;
    const auto onVideo = [&keys](int64_t position, const FrameInfo& info) {
        if (info.kind == FRAME_KIND_KEY)
            keys.push_back({position, info.time});
    };
    // The trailer's frame-data end and header form stand.
    int64_t end = 0;
    if (!WalkFrames(m_headerSize, m_frameDataEnd, doubtful, progress, onVideo, &end))
        return false;
    platform::DebugPrintf(600, "\r\nCKavFile - %s: %zu key frames found, %zu in its index",
                          m_path.c_str(), keys.size(), doubtful.size());
    m_frameIndex->SetEntries(std::move(keys));
    return true;
}

bool CKavFile::FramesOpenWith(CAesCipher& cipher)
{
    // A frame whose payload decrypts to the digest its header carries: no
    // other key could give it. A damaged frame costs only itself.
    const int64_t resume = m_stream.Tell();
    const bool held = m_stream.HoldsDescriptor();
    int64_t position = 0;
    bool opened = false;
    FrameInfo info;
    std::vector<uint8_t> cipherText, plain;
    // Frames without a payload tell nothing and are passed over.
    for (int tried = 0, passed = 0;
         tried < kTellingFrames && passed < kMaxEmptyFrames && !opened &&
         ReadHeaderAs(m_stream, position, m_headerSize, m_frameDataEnd, &info, true);) {
        position += m_headerSize + int64_t(info.storedLength);
        if (info.plainLength == 0) {
            ++passed;
            continue;
        }
        ++tried;
        try {
            cipherText.resize(size_t(info.storedLength));
            plain.resize(CKavFrameIndex::ReadRoom(info));
        } catch (const std::bad_alloc&) {
            continue;
        }
        if (!m_stream.ReadExact(cipherText.data(), cipherText.size()))
            break;
        const int32_t n = cipher.DecryptInto(cipherText.data(), info.storedLength, plain.data());
        opened =
            n == info.plainLength && CheckPayloadDigest(plain.data(), size_t(n), info.digest) == 1;
    }
    m_stream.Seek(resume, CFileStream::FromStart);
    if (!held)
        m_stream.Release();
    return opened;
}

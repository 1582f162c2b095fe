#include "backup/CKavFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/FrameInfo.h"
#include "backup/KavCoding.h"
#include "backup/KavCryptoConstants.h"
#include "backup/KavText.h"
#include "platform/core/DebugSink.h"

namespace {
constexpr int kTailSize = 10;
// One read holds an hour's index (40 KB) and the trailer: a second system call
// costs about as much as copying tens of KB from the page cache. A short file
// comes whole, its first frame header too.
constexpr int64_t kTailWindow = 48 * 1024;
// The checks of the falls read the frames near each other in one read, up to
// the stream's buffer, while that costs no more than this many bytes a
// header: copying a few KB costs less than a system call.
constexpr int64_t kConfirmWindow = 1024 * 1024;
constexpr int64_t kConfirmBytesPerHeader = 16 * 1024;
constexpr int kKeyHead = 11;

std::u16string DefaultChannelTitle(int32_t channelNumber)
{
    char text[32];
    std::snprintf(text, sizeof text, "Channel %02d", channelNumber);
    return Utf8ToWide(reinterpret_cast<const uint8_t*>(text), sizeof text);
}
}  // namespace

CKavFile::CKavFile(std::string path, std::string displayName, int32_t channelNumber,
                   int32_t groupOrdinal)
    : m_channelTitle(DefaultChannelTitle(channelNumber)), m_path(std::move(path)),
      m_displayName(std::move(displayName)), m_channelNumber(channelNumber),
      m_groupOrdinal(groupOrdinal)
{
}

CKavFile::~CKavFile() = default;

int CKavFile::Open(CLoadProgress* progress)
{
    m_frameIndex = std::make_unique<CKavFrameIndex>(*this);
    m_segmentList = std::make_unique<CKavSegmentList>(*this);
    if (!m_stream.Open(m_path))
        return 0;
    m_open = true;

    const int64_t length = m_stream.Length();
    m_tailLimit = length - kTailSize;
    // One read for the tail and, in most files, the index blocks and the
    // trailer before it.
    m_stream.Preload(std::max<int64_t>(length - kTailWindow, 0), kTailWindow);
    uint8_t tail[kTailSize] = {};
    if (m_tailLimit < 0 || !m_stream.Seek(m_tailLimit, CFileStream::FromStart) ||
        !m_stream.ReadExact(tail, sizeof tail)) {
        // Too short to hold a tail: nothing to read, an empty file.
        m_tailLimit = 0;
        m_frameDataEnd = 0;
        m_stream.Release();
        return 1;
    }
    const int64_t indexOffset = kav::DecodeMarker(tail + 5);
    const int64_t segmentOffset = kav::DecodeMarker(tail);

    int64_t segmentCount = 0;
    const TailBlocks blocks = ReadIndexBlocks(indexOffset, segmentOffset, &segmentCount);
    if (blocks != TailBlocks::Unusable) {
        // The trailer follows the whole segment block.
        if (m_stream.Seek(segmentOffset + 5 + segmentCount * 11, CFileStream::FromStart))
            ReadTrailer();
    }
    if (blocks == TailBlocks::IndexInDoubt) {
        // Only the index is in doubt: the trailer and the segments are kept,
        // and the key frames are found by their headers.
        platform::DebugPrintf(1024,
                              "\r\nCKavFile - the key-frame index of %s does not describe its "
                              "frames; finding them by their headers",
                              m_path.c_str());
        if (!RebuildIndex(std::vector<KeyFrameEntry>(m_frameIndex->GetEntries().begin(),
                                                     m_frameIndex->GetEntries().end()),
                          progress)) {
            platform::DebugPrintf(1024, "\r\nCKavFile - the scan of %s was cancelled",
                                  m_path.c_str());
            Close();
            return 0;
        }
        if (m_stream.Seek(segmentOffset, CFileStream::FromStart))
            m_segmentList->Read();
    } else if (blocks == TailBlocks::Unusable) {
        // A copy cut short or a damaged tail: nothing built from it, but the
        // frames the file holds can still be played.
        platform::DebugPrintf(1024,
                              "\r\nCKavFile - the tail of %s does not describe the file "
                              "(index at %lld, segments at %lld, length %lld); reading its "
                              "frames from the start",
                              m_path.c_str(), (long long)indexOffset, (long long)segmentOffset,
                              (long long)length);
        m_frameIndex->SetEntries({});
        m_segmentList->Clear();
        if (!ScanFrames(progress)) {
            platform::DebugPrintf(1024, "\r\nCKavFile - the scan of %s was cancelled",
                                  m_path.c_str());
            Close();
            return 0;
        }
    }

    ReadFirstFrame();
    // An encrypted file builds its metadata index once a pass phrase opens it.
    if (!m_encrypted)
        BuildMetaIndex();

    if (!m_scanned || m_indexRebuilt) {
        m_channelNumber = m_segmentList->GetChannel();
        if (m_deviceType == "DVR" || m_deviceType == "NVR")
            m_channelNumber += 1;
    }
    // The descriptor and buffer come back when the file is read.
    m_stream.Release();
    return 1;
}

CKavFile::TailBlocks CKavFile::ReadIndexBlocks(int64_t indexOffset, int64_t segmentOffset,
                                               int64_t* segmentCount)
{
    // The index block, then the segment block, then the trailer, each whole
    // before the tail.
    if (indexOffset < 0 || segmentOffset < indexOffset + 5 || segmentOffset + 5 > m_tailLimit)
        return TailBlocks::Unusable;
    // Blocks larger than the tail's window (a long recording's index) come in
    // one more read, up to the stream's buffer, not a read for every piece.
    const int64_t length = m_stream.Length();
    if (indexOffset < length - kTailWindow)
        m_stream.Preload(indexOffset, size_t(length - indexOffset));
    uint8_t head[5];
    if (!m_stream.Seek(indexOffset, CFileStream::FromStart) || !m_stream.ReadExact(head, 5))
        return TailBlocks::Unusable;
    const int64_t keyCount = kav::DecodeMarker(head) / 11;
    if (indexOffset + 5 + keyCount * 11 > segmentOffset ||
        !m_stream.Seek(segmentOffset, CFileStream::FromStart) || !m_stream.ReadExact(head, 5))
        return TailBlocks::Unusable;
    *segmentCount = kav::DecodeMarker(head) / 11;
    if (segmentOffset + 5 + *segmentCount * 11 > m_tailLimit)
        return TailBlocks::Unusable;

    m_frameDataEnd = indexOffset;
    m_stream.Seek(indexOffset, CFileStream::FromStart);
    m_frameIndex->ReadIndex();
    if (int64_t(m_frameIndex->GetEntryCount()) != keyCount ||
        !m_frameIndex->OffsetsRiseWithin(indexOffset) || !FramesConfirmFalls(indexOffset))
        return TailBlocks::IndexInDoubt;
    m_stream.Seek(segmentOffset, CFileStream::FromStart);
    m_segmentList->Read();
    return m_segmentList->GetCount() == *segmentCount ? TailBlocks::Sound : TailBlocks::Unusable;
}

bool CKavFile::KeyFrameAt(const KeyFrameEntry& entry, int64_t limit)
{
    if (entry.offset < 0 || entry.offset + kKeyHead > limit ||
        !m_stream.Seek(entry.offset, CFileStream::FromStart))
        return false;
    // Seen where the stream holds it, not copied: the falls of some files
    // check every key frame.
    const uint8_t* head = m_stream.ReadView(kKeyHead);
    return head && head[1] == STREAM_TYPE_VIDEO && head[4] == FRAME_KIND_KEY &&
           kav::DecodeMarker(head + 6) == entry.time;
}

bool CKavFile::FramesConfirmFalls(int64_t frameDataEnd)
{
    const std::vector<uint32_t>& falls = m_frameIndex->GetFalls();
    const KeyFrameEntries& entries = m_frameIndex->GetEntries();
    // The entries on both sides of every fall, in file order (the offsets
    // rise): two falls in a row share one.
    std::vector<size_t> checked;
    checked.reserve(2 * falls.size());
    for (const uint32_t fall : falls) {
        if (checked.empty() || checked.back() != fall - 1)
            checked.push_back(fall - 1);
        checked.push_back(fall);
    }
    int64_t windowEnd = -1;
    for (size_t i = 0; i < checked.size(); ++i) {
        const int64_t offset = entries[checked[i]].offset;
        if (offset + kKeyHead > windowEnd) {
            size_t j = i + 1;
            while (j < checked.size()) {
                const int64_t span = entries[checked[j]].offset + kKeyHead - offset;
                if (span > kConfirmWindow || span > int64_t(j - i + 1) * kConfirmBytesPerHeader)
                    break;
                ++j;
            }
            const int64_t span = entries[checked[j - 1]].offset + kKeyHead - offset;
            m_stream.Preload(offset, size_t(std::min(span, frameDataEnd - offset)));
            windowEnd = offset + span;
        }
        if (!KeyFrameAt(entries[checked[i]], frameDataEnd)) {
            platform::DebugPrintf(1024,
                                  "\r\nCKavFile - the key-frame times of %s fall near entry "
                                  "%zu, and the frame at %lld does not say so",
                                  m_path.c_str(), checked[i], (long long)offset);
            return false;
        }
    }
    return true;
}

void CKavFile::ReleaseReading()
{
    m_stream.Release();
    if (m_frameIndex)
        m_frameIndex->ReleaseScratch();
    if (m_metaIndex)
        m_metaIndex->ReleaseStream();
}

void CKavFile::TakeRecorderZone(const TIME_ZONE_INFORMATION& zone, const std::string& deviceName)
{
    if (!LostTrailer())
        return;
    m_timeZone = zone;
    if (!deviceName.empty())
        m_deviceName = deviceName;
}

void CKavFile::ReadFirstFrame()
{
    if (m_frameIndex->SeekToEntry(0) != 1)
        return;
    FrameInfo info;
    if (m_frameIndex->GetFrameHeader(&info))
        m_frameIndex->SetFirstFrame(info.width, info.height, info.codec);
    m_frameIndex->SeekToEntry(0);
}

void CKavFile::BuildMetaIndex()
{
    m_metaIndex.reset();
    if (!m_metadataFlag)
        return;
    m_metaIndex = std::make_unique<CKavMetaIndex>(*this);
    m_metaIndex->Build(m_metadataStart);
}

int CKavFile::CheckPassword(const char* passPhrase)
{
    if (!m_encrypted)
        return 1;
    m_passwordAccepted = 0;
    const size_t length = passPhrase ? std::strlen(passPhrase) : 0;
    if (m_cipher.Init(reinterpret_cast<const uint8_t*>(passPhrase), length) != 0)
        return 0;
    bool accepted = false;
    if (!m_checkBlock.empty()) {
        int32_t plainLength = int32_t(m_checkBlock.size());
        const ByteBuffer plain = m_cipher.Decrypt(m_checkBlock.data(), &plainLength);
        accepted = plain && size_t(plainLength) == kavcrypto::kVerificationPhraseLength &&
                   std::memcmp(plain.get(), kavcrypto::kVerificationPhrase,
                               kavcrypto::kVerificationPhraseLength) == 0;
    } else if (m_scanned) {
        // The check block went with the trailer: the frames themselves tell.
        accepted = FramesOpenWith(m_cipher);
    }
    if (!accepted)
        return 0;
    m_passwordAccepted = 1;
    BuildMetaIndex();
    return 1;
}

void CKavFile::Close()
{
    m_stream.Close();
    m_open = false;
    m_channelTitle.clear();
    m_channelNumber = 0;
}

int CKavFile::GetLensId() const
{
    const int32_t fw = m_frameIndex ? m_frameIndex->GetFirstFrameWidth() : 0;
    const int32_t fh = m_frameIndex ? m_frameIndex->GetFirstFrameHeight() : 0;
    const bool sourceLarge = m_sourceWidth == 2560 && m_sourceHeight == 2048;
    switch (m_lensType) {
    case 1:
        return sourceLarge || (fw == 2560 && fh == 2048) ? 2 : 3;
    case 2:
        if (sourceLarge)
            return 2;
        if (fw == fh || (fw == 4000 && fh == 3000) || (fw == 2944 && fh == 2208) ||
            (fw == 2560 && fh == 1920))
            return 1;
        return 3;
    case 3:
        return 1;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return m_lensType + 1;
    default:
        return 3;
    }
}

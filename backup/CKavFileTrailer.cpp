// Trailer reading of CKavFile: the blocks between the segment block and the
// tail, in file order. Where reading stops tells the trailer version; every
// length read here is checked against the tail limit before it is used.
#include <algorithm>
#include <cstring>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KavCoding.h"
#include "backup/KavText.h"
#include "backup/TimeZone.h"
#include "platform/core/DebugSink.h"

namespace {
constexpr int kTextField = 256;
constexpr int kShortTextField = 20;
// Two 4-byte biases and two 8-byte transition rules; a block of another length is skipped, not
// read as a zone.
constexpr int kTimeZoneLength = 24;
constexpr int kMaxMapKey = 256;

// Takes eight bytes, four big-endian 16-bit numbers. The year stays zero, which in a Windows
// transition rule means it recurs every year, with wDay as the week of the month.
SYSTEMTIME ReadRule(const uint8_t* b)
{
    SYSTEMTIME rule = {};
    rule.wMonth = kav::ReadBe16(b);
    rule.wDay = kav::ReadBe16(b + 2);
    rule.wDayOfWeek = kav::ReadBe16(b + 4);
    rule.wHour = kav::ReadBe16(b + 6);
    return rule;
}
}  // namespace

// True only when more than margin bytes are left: with a limit of 1000 and a margin of 4, position
// 995 passes and 996 does not.
bool CKavFile::BeforeLimit(int64_t margin) const
{
    return m_stream.Tell() < m_tailLimit - margin;
}

bool CKavFile::ReadTrailerBytes(void* buffer, int64_t count)
{
    const int64_t position = m_stream.Tell();
    // Counts come from the file as signed numbers, so a negative one is refused here before it
    // could become a huge size_t. The sum is made in 64 bits and cannot overflow with a 32-bit
    // length; a read may end exactly at the limit.
    return count >= 0 && position >= 0 && position + count <= m_tailLimit &&
           m_stream.ReadExact(buffer, size_t(count));
}

// A length of 0 succeeds and stays in place, while FF FF FF FF reads as -1 and fails.
bool CKavFile::SkipTrailerBytes(int64_t count)
{
    const int64_t position = m_stream.Tell();
    return count >= 0 && position >= 0 && position + count <= m_tailLimit &&
           m_stream.Seek(position + count, CFileStream::FromStart);
}

// Expects the stream just after the segment block. The version marks and header size are set
// before their blocks are read, so a trailer cut short inside a block still counts as that
// version, and its frames are walked with the matching header size.
void CKavFile::ReadTrailer()
{
    if (!BeforeLimit(0)) {
        OutputDebugStringA("BEFOR MAKE_KAV_NEW\r\n");
        return;
    }
    m_version2 = 1;
    m_headerSize = 48;
    if (!ReadTrailerVersion2Blocks())
        return;
    if (!BeforeLimit(0)) {
        OutputDebugStringA("BEFOR AES ENCRYPT\r\n");
        return;
    }
    m_aesEra = 1;
    m_headerSize = 53;
    // Each block begins where the one before ended, so the late blocks can be found only when
    // these were read whole. If the late ones stop early, the fields already set are kept.
    if (ReadTrailerVersion3Blocks())
        ReadTrailerLateBlocks();
}

bool CKavFile::ReadTrailerVersion2Blocks()
{
    // All 552 bytes are read at once, so either all four texts are set or none: name at 0, title
    // at 256, the fallback at 512 and the type at 532.
    uint8_t texts[2 * kTextField + 2 * kShortTextField];
    if (!ReadTrailerBytes(texts, sizeof texts))
        return false;
    m_deviceName = Utf8ToAnsi(texts, kTextField);
    m_channelTitle = Utf8ToWide(texts + kTextField, kTextField);
    const std::string fallback = Utf8ToAnsi(texts + 2 * kTextField, kShortTextField);
    m_deviceType = Utf8ToAnsi(texts + 2 * kTextField + kShortTextField, kShortTextField);
    // An empty name gives way to the device type, and only if that is empty too to the fallback
    // text.
    if (m_deviceName.empty())
        m_deviceName = m_deviceType.empty() ? fallback : m_deviceType;
    return true;
}

// Blocks 5 to 10: encryption, lens, view positions, metadata flag, extra
// title, metadata region start.
bool CKavFile::ReadTrailerVersion3Blocks()
{
    uint8_t head[5];
    if (!ReadTrailerBytes(head, sizeof head))
        return false;
    if (head[0] == 1) {
        // Set before the check block is read, so the file counts as encrypted even when that block
        // is damaged.
        m_encrypted = 1;
        // A check block that does not fit stays empty, and so refuses every
        // pass phrase.
        const int64_t n = int32_t(kav::ReadBe32(head + 1));
        if (n > 0) {
            // Tested before the vector is made, so a damaged length cannot ask for up to 2 GB of
            // memory.
            if (m_stream.Tell() + n > m_tailLimit)
                return false;
            std::vector<uint8_t> check(static_cast<size_t>(n));
            if (!ReadTrailerBytes(check.data(), n))
                return false;
            m_checkBlock.swap(check);
        }
    }

    if (!BeforeLimit(0))
        return false;
    uint8_t lens[16];
    if (!ReadTrailerBytes(lens, sizeof lens))
        return false;
    // These four numbers are little-endian, unlike the lengths and offsets around them.
    m_lensType = int32_t(kav::ReadLe32(lens));
    m_mountType = int32_t(kav::ReadLe32(lens + 4));
    m_viewIndex = int32_t(kav::ReadLe32(lens + 8));
    // The count drives a loop over the nine stored records.
    m_viewPositionCount = std::clamp<int32_t>(int32_t(kav::ReadLe32(lens + 12)), 0,
                                              kMaxViewPositions);
    // The whole array is read whatever the count says, which leaves the stream at the next block.
    if (!ReadTrailerBytes(m_viewPositions, sizeof m_viewPositions))
        return false;

    if (!BeforeLimit(0))
        return false;
    uint8_t flag = 0;
    uint8_t extra[kTextField];
    uint8_t start[4];
    // The three parts are read before a field is set, so a cut here leaves the title and the
    // region as they were.
    if (!ReadTrailerBytes(&flag, 1) || !ReadTrailerBytes(extra, sizeof extra) ||
        !ReadTrailerBytes(start, sizeof start))
        return false;
    m_extraTitle = Utf8ToAnsi(extra, sizeof extra);
    m_metadataStart = int32_t(kav::ReadBe32(start));
    // A region start outside the frame data is no region at all.
    if (flag != 0 && m_metadataStart >= 0 && m_metadataStart <= m_frameDataEnd) {
        m_metadataFlag = 1;
        // The region takes the end of the frame data, so its end must be saved before
        // m_frameDataEnd is lowered. With frame data to 1000000 and a start of 900000, frames end
        // at 900000 and metadata fills the rest.
        m_metadataEnd = m_frameDataEnd;
        m_frameDataEnd = m_metadataStart;
    }
    return true;
}

// Blocks 11 to 16: masks, source size, signature, second block, time zone,
// map key.
bool CKavFile::ReadTrailerLateBlocks()
{
    if (!BeforeLimit(0) || !m_frameIndex->ReadMaskTable())
        return false;

    if (!BeforeLimit(4))
        return false;
    uint8_t size[8];
    if (!ReadTrailerBytes(size, sizeof size))
        return false;
    m_sourceWidth = int32_t(kav::ReadBe32(size));
    m_sourceHeight = int32_t(kav::ReadBe32(size + 4));

    if (!BeforeLimit(4))
        return false;
    uint8_t length[4];
    if (!ReadTrailerBytes(length, 4))
        return false;
    // Noted before the skip: the signature is not read here, only its place and length are kept.
    const int64_t signatureOffset = m_stream.Tell();
    const int32_t signatureLength = int32_t(kav::ReadBe32(length));
    if (!SkipTrailerBytes(signatureLength))
        return false;
    m_signed = signatureLength > 0 ? 1 : 0;
    if (m_signed) {
        m_signatureOffset = signatureOffset;
        m_signatureLength = signatureLength;
    }
    // The second block is passed over by its own length; its content is not used here.
    if (!ReadTrailerBytes(length, 4) || !SkipTrailerBytes(int32_t(kav::ReadBe32(length))))
        return false;

    if (!BeforeLimit(4))
        return false;
    if (!ReadTrailerBytes(length, 4))
        return false;
    const int32_t zoneLength = int32_t(kav::ReadBe32(length));
    if (zoneLength == kTimeZoneLength) {
        uint8_t zone[kTimeZoneLength];
        if (!ReadTrailerBytes(zone, sizeof zone))
            return false;
        // Biases are signed minutes: FF FF FF C4 is -60, one hour ahead of UTC.
        m_timeZone.Bias = int32_t(kav::ReadBe32(zone));
        m_timeZone.DaylightBias = int32_t(kav::ReadBe32(zone + 4));
        m_timeZone.DaylightDate = ReadRule(zone + 8);
        m_timeZone.StandardDate = ReadRule(zone + 16);
        if (!IsValidTransitionRule(m_timeZone.DaylightDate) ||
            !IsValidTransitionRule(m_timeZone.StandardDate)) {
            // One rule is of no use without the other, so both are cleared; the biases stay, and
            // the zone still counts as held.
            m_timeZone.DaylightDate = {};
            m_timeZone.StandardDate = {};
        }
        m_holdsTimeZone = true;
    } else if (!SkipTrailerBytes(zoneLength)) {
        return false;
    }

    // The map key is optional: a trailer that ends here is complete. More than four bytes must be
    // left, so that a length is followed by at least one byte.
    if (m_tailLimit - m_stream.Tell() <= 4)
        return true;
    if (!ReadTrailerBytes(length, 4))
        return false;
    const int32_t keyLength = int32_t(kav::ReadBe32(length));
    // From here on a bad key only means no key; the blocks before it stand, so the result is still
    // true.
    if (keyLength <= 0 || m_stream.Tell() + keyLength > m_tailLimit)
        return true;
    uint8_t key[kMaxMapKey];
    // A longer key is cut to its first 256 bytes; the rest can stay unread because no block is
    // read after it.
    const int32_t kept = std::min(keyLength, kMaxMapKey);
    if (!ReadTrailerBytes(key, kept))
        return true;
    m_mapKey = Utf8ToAnsi(key, size_t(kept));
    m_hasMapKey = !m_mapKey.empty();
    return true;
}

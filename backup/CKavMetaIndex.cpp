/*
 * Indexes a file's text frames by second, then answers lookups by reading the matching frame
 * again, so the tables hold offsets and times, not text. Build runs Scan, which reads one frame
 * ahead because a frame's pages are spread over the seconds up to the next frame's time;
 * IndexFrame fills the tables. GetPageText and GetFormatText find a second's entry, seek to its
 * offset and read header and payload. ReadPayload must directly follow ReadHeader, since it reads
 * from where the header left the shared stream.
 */
#include "backup/CKavMetaIndex.h"

#include <algorithm>
#include <cstdio>

#include "backup/CKavFile.h"
#include "backup/CKavSegmentList.h"
#include "backup/KavFrameHeader.h"
#include "backup/KavText.h"
#include "platform/core/DebugSink.h"
#include "platform/core/CAutoLock.h"

namespace {

const std::u16string kContentOpen = u"<content>";
const std::u16string kContentClose = u"</content>";

// The text between "<content>" and "</content>" (or the end); false without
// the opening tag.
bool ContentText(const std::u16string& text, std::u16string* content)
{
    const size_t open = text.find(kContentOpen);
    if (open == std::u16string::npos)
        return false;
    const size_t from = open + kContentOpen.size();
    const size_t close = text.find(kContentClose, from);
    *content = text.substr(from, close == std::u16string::npos ? std::u16string::npos : close - from);
    return true;
}

// Unlike ContentText this needs both tags, and out stays untouched when either is missing.
bool Between(const std::string& text, const char* open, const char* close, std::string* out)
{
    const size_t a = text.find(open);
    if (a == std::string::npos)
        return false;
    const size_t from = a + std::char_traits<char>::length(open);
    const size_t b = text.find(close, from);
    if (b == std::string::npos)
        return false;
    *out = text.substr(from, b - from);
    return true;
}

}  // namespace

// The tables grow with the entries found (at most kMetaTableSize each): a set
// of many files must not hold two full tables for every file.
CKavMetaIndex::CKavMetaIndex(CKavFile& owner) : m_owner(owner) {}

// Takes the lock so that a lookup on another thread does not lose the stream between its header
// and its payload.
void CKavMetaIndex::ReleaseStream()
{
    CAutoLock lock(m_lock);
    m_stream.Release();
}

// Counts the line breaks, plus one for text after the last of them: two lines give 2 with or
// without a final break, and an empty text gives 0. IndexFrame ends the scan on the -1.
int CKavMetaIndex::CountContentLines(const uint8_t* payload, size_t length)
{
    std::u16string content;
    if (!ContentText(Utf8ToWide(payload, length), &content))
        return -1;
    const int breaks = int(std::count(content.begin(), content.end(), u'\n'));
    const bool tail = !content.empty() && content.back() != u'\n';
    return breaks + (tail ? 1 : 0);
}

int CKavMetaIndex::ReadHeader(FrameInfo* info)
{
    const int64_t position = m_stream.Tell();
    const int headerSize = m_owner.GetHeaderSize();
    uint8_t bytes[kMaxHeaderSize] = {};
    *info = FrameInfo{};
    info->headerPosition = position;
    if (position < 0 || !m_stream.ReadExact(bytes, size_t(headerSize)))
        return 0;
    // The lengths must describe a payload that stays inside the region.
    if (!ParseFrameHeader(bytes, headerSize, m_owner.IsEncrypted() != 0, info) ||
        !FrameFitsBefore(*info, headerSize, m_owner.GetMetadataEnd()))
        return 0;
    return 1;
}

int CKavMetaIndex::ReadPayload(const FrameInfo& info, uint8_t* buffer, int32_t bufferLength)
{
    if (!m_stream.IsOpen())
        return 0;
    // Whatever the payload holds, the next header follows its stored bytes
    // (an empty text still has a padding block when encrypted).
    const int64_t next = info.headerPosition + m_owner.GetHeaderSize() + info.storedLength;
    if (info.plainLength == 0) {
        m_stream.Seek(next, CFileStream::FromStart);
        return 1;
    }
    // These refusals leave the stream at the payload, while a failed read or decryption below
    // still seeks to the next header.
    if (info.streamType == 0 || !buffer || bufferLength < info.plainLength)
        return 0;
    bool ok = false;
    if (!m_owner.IsEncrypted()) {
        ok = m_stream.ReadExact(buffer, size_t(info.plainLength));
    } else if (m_cipher.IsPrepared()) {
        std::vector<uint8_t> stored(size_t(info.storedLength));
        if (m_stream.ReadExact(stored.data(), stored.size())) {
            int32_t plainLength = info.storedLength;
            ByteBuffer plain = m_cipher.Decrypt(stored.data(), &plainLength);
            // Never copy beyond what the decryption gave.
            ok = plain && plainLength >= info.plainLength;
            if (ok)
                std::copy_n(plain.get(), info.plainLength, buffer);
        }
    }
    m_stream.Seek(next, CFileStream::FromStart);
    return ok ? 1 : 0;
}

bool CKavMetaIndex::ReadFrameText(int64_t offset, FrameInfo* info, std::vector<uint8_t>* text)
{
    if (offset >= 0 && !m_stream.Seek(offset, CFileStream::FromStart))
        return false;
    if (!ReadHeader(info))
        return false;
    // The extra zero byte ends the text, so GetFormatText can build a string from the bare
    // pointer.
    text->assign(size_t(info->plainLength) + 1, 0);
    return ReadPayload(*info, text->data(), info->plainLength) == 1;
}

int CKavMetaIndex::Build(int64_t regionStart)
{
    CAutoLock lock(m_lock);
    if (!m_stream.Open(m_owner.GetPath()))
        return 0;
    const int built = Scan(regionStart);
    // Lookups open the file again when they need it.
    m_stream.Release();
    return built;
}

// Holds frame a back until b is read, since b's time, whatever b's kind, is where a's seconds end.
// An unreadable frame gives 0, but entries made before it stay in the tables.
int CKavMetaIndex::Scan(int64_t regionStart)
{
    if (m_owner.IsEncrypted() && m_cipher.CopyKeyFrom(m_owner.GetCipher()) != 0)
        return 0;
    if (!m_stream.Seek(regionStart, CFileStream::FromStart))
        return 0;
    const int64_t end = m_owner.GetMetadataEnd();
    if (regionStart >= end)
        return 1;
    FrameInfo a;
    std::vector<uint8_t> textA;
    if (!ReadFrameText(-1, &a, &textA))
        return 0;
    for (;;) {
        if (m_stream.Tell() >= end) {
            const CKavSegmentList* segments = m_owner.GetSegmentList();
            // The last frame has no successor, so it lasts to the end of the last segment; the
            // segment list must therefore be read before Build. Without a list it has no length
            // and gets at most one entry.
            IndexFrame(a, textA, segments ? segments->GetLastEnd() : a.time);
            return 1;
        }
        FrameInfo b;
        std::vector<uint8_t> textB;
        if (!ReadFrameText(-1, &b, &textB))
            return 0;
        if (!IndexFrame(a, textA, b.time))
            return 1;
        a = b;
        textA.swap(textB);
    }
}

int CKavMetaIndex::IndexFrame(const FrameInfo& info, const std::vector<uint8_t>& text,
                              uint32_t next)
{
    const uint32_t t = info.time;
    if (info.kind == 2) {
        m_hasFormat = 1;
        if (int32_t(m_formats.size()) < kMetaTableSize)
            m_formats.push_back({info.headerPosition, t});
        return 1;
    }
    // Frames of other kinds carry nothing to show; the scan goes on past them.
    if (info.kind != 1)
        return 1;
    m_hasContent = 1;
    const int lines = CountContentLines(text.data(), size_t(info.plainLength));
    if (lines < 0)
        return 0;
    // Rounds up to whole pages, with one page even for an empty text: 45 lines give (45 + 18) / 19
    // = 3.
    const int64_t pages = std::max<int64_t>((lines + kLinesPerPage - 1) / kLinesPerPage, 1);
    // Signed 64-bit arithmetic lets a next time below t come out negative instead of wrapping to a
    // huge span. With t = 100, next = 110 and 3 pages, each page gets 10 / 3 = 3 seconds: 100 to
    // 102, 103 to 105, 106 to 108, and 109 has no entry.
    const int64_t perPage = std::min<int64_t>((int64_t(next) - int64_t(t)) / pages,
                                              kMaxSecondsPerPage);
    const bool sameSecond = !m_content.empty() && m_content.back().second == t;
    // The next time lies at least a second per page before this one, so no entry is made. A
    // smaller step back divides to 0 and takes the branch below.
    if (perPage < 0)
        return 1;
    // Too few seconds to show every page: the second gets one entry marked 1 of 1, for which
    // GetPageText returns the whole text unsplit.
    if (perPage == 0) {
        if (!sameSecond && int32_t(m_content.size()) < kMetaTableSize)
            m_content.push_back({info.headerPosition, t, 1, 1});
        return 1;
    }
    const int64_t offset = sameSecond ? m_content.back().offset : info.headerPosition;
    for (int64_t page = 0; page < pages; ++page) {
        for (int64_t j = 0; j < perPage; ++j) {
            // A full table drops the rest of this frame's seconds without failing, so the scan
            // goes on and can still index format texts.
            if (int32_t(m_content.size()) >= kMetaTableSize)
                return 1;
            m_content.push_back({offset, uint32_t(t + page * perPage + j), int32_t(page + 1),
                                 int32_t(pages)});
        }
    }
    return 1;
}

void CKavMetaIndex::GetPageText(uint32_t second, std::string* label, std::u16string* text)
{
    label->clear();
    text->clear();
    if (!m_owner.HasMetadata() || m_content.empty())
        return;
    // Entries stand in file order and their times may fall, so a binary search would not do; the
    // first match wins.
    const auto entry = std::find_if(m_content.begin(), m_content.end(),
                                    [second](const MetaIndexEntry& e) { return e.second == second; });
    if (entry == m_content.end())
        return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d/%d", entry->page, entry->pageCount);

    CAutoLock lock(m_lock);
    FrameInfo info;
    std::vector<uint8_t> payload;
    if (!m_stream.Seek(entry->offset, CFileStream::FromStart) || !ReadHeader(&info)) {
        OutputDebugStringA("\r\nfailed to read meta header !!!");
        return;
    }
    payload.assign(size_t(info.plainLength) + 1, 0);
    if (ReadPayload(info, payload.data(), info.plainLength) != 1) {
        OutputDebugStringA("\r\nfailed to read meta data !!!");
        return;
    }
    std::u16string content;
    if (!ContentText(Utf8ToWide(payload.data(), size_t(info.plainLength)), &content))
        return;
    *label = buffer;
    if (entry->pageCount == 1) {
        *text = content;
        return;
    }
    // Page k holds lines (k - 1) x 19 + 1 to k x 19; text after the last
    // line break only on the last page.
    const int64_t first = int64_t(entry->page - 1) * kLinesPerPage;
    const int64_t last = first + kLinesPerPage;
    int64_t line = 0;
    size_t start = 0;
    for (size_t at = content.find(u'\n'); at != std::u16string::npos;
         start = at + 1, at = content.find(u'\n', start), ++line) {
        if (line >= first && line < last)
            *text += content.substr(start, at + 1 - start);
    }
    if (entry->page == entry->pageCount && start < content.size())
        *text += content.substr(start);
}

void CKavMetaIndex::GetFormatText(uint32_t second, std::string* format, std::string* content)
{
    format->clear();
    content->clear();
    if (!m_owner.HasMetadata() || m_formats.empty())
        return;
    CAutoLock lock(m_lock);
    if (m_hasRemembered && second == m_rememberedSecond) {
        *format = m_rememberedFormat;
        *content = m_rememberedContent;
        return;
    }
    // Only the exact second of a frame matches: format texts are not spread over later seconds as
    // pages are.
    const auto entry = std::find_if(m_formats.begin(), m_formats.end(),
                                    [second](const FormatIndexEntry& e) { return e.second == second; });
    if (entry == m_formats.end())
        return;
    FrameInfo info;
    std::vector<uint8_t> payload;
    if (!ReadFrameText(entry->offset, &info, &payload))
        return;
    const std::string text(reinterpret_cast<const char*>(payload.data()));
    std::string name, body;
    if (!Between(text, "<format>", "</format>", &name) ||
        !Between(text, "<content>", "</content>", &body))
        return;
    // Reached only when both texts were found, so after a failed lookup the next call reads the
    // file again.
    m_hasRemembered = true;
    m_rememberedSecond = second;
    m_rememberedFormat = name;
    m_rememberedContent = body;
    *format = name;
    *content = body;
}

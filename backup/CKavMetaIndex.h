// The text-metadata index of one Kav file: scans the metadata region once and
// keeps two per-second tables, content pages (shown on the tiles) and format
// texts (the GPS panel's sentences). It reads through a stream of its own and,
// in an encrypted file, decrypts with a cipher of its own built from the
// file's key, so lookups from the render and scheduler threads never touch
// the file's reading thread. m_lock guards the stream, the cipher and the
// remembered format answer during each lookup; the tables are written only by
// Build, before the index is handed out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backup/CAesCipher.h"
#include "backup/CFileStream.h"
#include "backup/FrameInfo.h"
#include "platform/core/CLock.h"

class CKavFile;

struct MetaIndexEntry {
    int64_t offset;
    uint32_t second;
    int32_t page;
    int32_t pageCount;
};

struct FormatIndexEntry {
    int64_t offset;
    uint32_t second;
};

constexpr int32_t kMetaTableSize = 259200;
constexpr int kLinesPerPage = 19;
constexpr int kMaxSecondsPerPage = 3;

class CKavMetaIndex {
public:
    explicit CKavMetaIndex(CKavFile& owner);
    CKavMetaIndex(const CKavMetaIndex&) = delete;
    CKavMetaIndex& operator=(const CKavMetaIndex&) = delete;

    // 1 when the region was scanned (or is empty, or the scan stopped early at
    // a text without its tag), 0 when the file cannot be opened, the cipher
    // cannot be copied, or a header cannot be read.
    int Build(int64_t regionStart);
    // Gives back the stream's descriptor and buffer until the next lookup.
    void ReleaseStream();

    void GetPageText(uint32_t second, std::string* label, std::u16string* text);
    void GetFormatText(uint32_t second, std::string* format, std::string* content);
    int HasFormatText() const { return m_hasFormat; }
    int HasContent() const { return m_hasContent; }
    int32_t GetContentCount() const { return int32_t(m_content.size()); }
    int32_t GetFormatCount() const { return int32_t(m_formats.size()); }
    const std::vector<MetaIndexEntry>& GetContentEntries() const { return m_content; }

    static int CountContentLines(const uint8_t* payload, size_t length);

    // Reading at the index's own stream position; the caller holds m_lock or
    // is the build.
    int ReadHeader(FrameInfo* info);
    int ReadPayload(const FrameInfo& info, uint8_t* buffer, int32_t bufferLength);

private:
    // Reads the header and payload at offset (or at the position when offset
    // is negative) into text; false on failure.
    bool ReadFrameText(int64_t offset, FrameInfo* info, std::vector<uint8_t>* text);
    int Scan(int64_t regionStart);
    // 0 ends the build.
    int IndexFrame(const FrameInfo& info, const std::vector<uint8_t>& text, uint32_t next);

    CKavFile& m_owner;
    CLock m_lock;
    CFileStream m_stream;
    CAesCipher m_cipher;
    int m_hasContent = 0;
    std::vector<MetaIndexEntry> m_content;
    int m_hasFormat = 0;
    std::vector<FormatIndexEntry> m_formats;
    std::string m_rememberedFormat;
    std::string m_rememberedContent;
    bool m_hasRemembered = false;
    uint32_t m_rememberedSecond = 0;
};

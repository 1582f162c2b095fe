// A read-only binary stream over one regular file, with 64-bit positions.
// Owned by whoever reads through it (a CKavFile, a metadata index); one thread
// at a time, no lock: the owner serialises reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CFileStream {
public:
    enum Origin { FromStart = SEEK_SET, FromCurrent = SEEK_CUR, FromEnd = SEEK_END };

    CFileStream() = default;
    ~CFileStream() { Close(); }
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Opens read-only; refuses anything that is not a regular file.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    int64_t Length() const { return m_length; }
    int64_t Tell() const;
    bool Seek(int64_t position, Origin origin);
    // Reads up to count bytes; answers the bytes read.
    size_t Read(void* buffer, size_t count);
    // True when all count bytes were read.
    bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }

private:
    std::FILE* m_file = nullptr;
    int64_t m_length = 0;
};

// A read-only binary stream over one regular file, with 64-bit positions and
// a read buffer of its own: headers come from the buffer, large payloads are
// read straight into the caller's memory, and a seek inside the buffer costs
// no system call. Release gives back the descriptor and the buffer while the
// stream keeps its position; the next read opens the same file again, so a
// set of thousands of files holds only the files being read. Owned by whoever
// reads through it (a CKavFile, a metadata index); one thread at a time, no
// lock: the owner serialises reads and releases.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

class CFileStream {
public:
    enum Origin { FromStart, FromCurrent, FromEnd };

    CFileStream() = default;
    ~CFileStream() { Close(); }
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Opens read-only; refuses anything that is not a regular file, without
    // ever waiting on a pipe or device.
    bool Open(const std::string& path);
    void Close();
    // Open, whether or not the descriptor is held just now.
    bool IsOpen() const { return m_opened; }
    // Closes the descriptor and frees the buffer; position and length stay.
    void Release();
    bool HoldsDescriptor() const { return m_fd >= 0; }

    int64_t Length() const { return m_length; }
    // -1 when closed.
    int64_t Tell() const { return m_opened ? m_position : -1; }
    // Refuses negative positions; a position past the end is allowed (reads
    // there give nothing).
    bool Seek(int64_t position, Origin origin);
    // Reads up to count bytes; answers the bytes read.
    size_t Read(void* buffer, size_t count);
    // True when all count bytes were read.
    bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }
    // Points at count bytes at the position, in the buffer (read there when
    // they fit in it), and moves past them; null, the position unmoved, when
    // they cannot all be had so. Valid until the next read, seek or release.
    const uint8_t* ReadView(size_t count);
    // Puts up to count bytes at position in the buffer (at most its size) in
    // one read, for reads there that follow; the position stays.
    void Preload(int64_t position, size_t count);

private:
    // Opens the path as a regular file (the same one as at first when
    // m_device is set) and makes the buffer.
    bool Acquire();
    // Holds the descriptor, opening the file again when it was released.
    bool Hold();
    // Reads up to count bytes at position into the buffer, making it larger
    // when count needs it; false when memory runs out.
    bool Fill(int64_t position, size_t count);
    size_t ReadAt(int64_t position, uint8_t* out, size_t count) const;
    // Reads count bytes into out and up to ahead bytes after them into the
    // buffer, in one call; answers the bytes given to out.
    size_t ReadDirect(uint8_t* out, size_t count, size_t ahead);

    static constexpr size_t kBufferSize = 1024 * 1024;
    // Reads of at least the buffer's size go straight to the caller's memory,
    // with only a small read-ahead (the next frame header) into the buffer.
    static constexpr size_t kReadAhead = 512;
    // What a read after a seek puts in the buffer at least.
    static constexpr size_t kSeekFill = 1024;
    // The buffer until reading streams on: opening a file reads its tail
    // window (48 KB) and a few pieces.
    static constexpr size_t kOpeningRoom = 48 * 1024;

    std::string m_path;
    bool m_opened = false;
    bool m_reopenFailed = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_fd = -1;
    int64_t m_length = 0;
    int64_t m_position = 0;
    // The buffer starts on a page: the kernel's copies out of the page cache
    // then run at one steady speed. Placed wherever the heap put it, the copy
    // of an hour's index ran at half speed for some placements, and which one
    // a file got changed from load to load.
    static constexpr std::align_val_t kBufferAlignment{4096};
    struct PageFree {
        void operator()(uint8_t* p) const { ::operator delete[](p, kBufferAlignment); }
    };
    using Buffer = std::unique_ptr<uint8_t[], PageFree>;
    // Null when memory runs out.
    static Buffer NewBuffer(size_t size)
    {
        return Buffer(static_cast<uint8_t*>(::operator new[](size, kBufferAlignment, std::nothrow)));
    }
    // A load opens thousands of files one after another, each for a few
    // reads into an opening-sized buffer: each thread keeps one such buffer
    // for the next file instead of asking the heap for a page-aligned one
    // every time. Takes a buffer of `size` bytes (null when memory runs out);
    // gives back one of `size` bytes.
    static Buffer TakeBuffer(size_t size);
    static void GiveBack(Buffer buffer, size_t size);
    static thread_local Buffer s_spare;
    Buffer m_buffer;
    size_t m_bufferSize = 0;  // what the buffer grows to
    size_t m_bufferRoom = 0;  // what it holds now
    int64_t m_bufferStart = 0;  // file position of m_buffer[0]
    size_t m_bufferFill = 0;
};

#include "backup/CFileStream.h"

#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "backup/RegularFile.h"
#include "platform/core/DebugSink.h"

// The thread's spare opening buffer; while kept, no stream may touch it (an
// address-checking build says so where one does).
thread_local CFileStream::Buffer CFileStream::s_spare;

CFileStream::Buffer CFileStream::TakeBuffer(size_t size)
{
    if (size == kOpeningRoom && s_spare) {
        ASAN_UNPOISON_MEMORY_REGION(s_spare.get(), size);
        return Buffer(s_spare.release());
    }
    return NewBuffer(size);
}

void CFileStream::GiveBack(Buffer buffer, size_t size)
{
    if (!buffer || size != kOpeningRoom || s_spare)
        return;
    ASAN_POISON_MEMORY_REGION(buffer.get(), size);
    s_spare.reset(buffer.release());
}

bool CFileStream::Open(const std::string& path)
{
    Close();
    m_path = path;
    m_device = 0;
    m_inode = 0;
    if (!Acquire()) {
        m_path.clear();
        return false;
    }
    m_opened = true;
    m_position = 0;
    return true;
}

bool CFileStream::Acquire()
{
    struct stat st {};
    const int fd = OpenRegularFile(m_path, &st);
    if (fd < 0)
        return false;
    if (m_opened && (st.st_dev != m_device || st.st_ino != m_inode)) {
        ::close(fd);
        return false;
    }
    const bool first = !m_opened;
    const int64_t length = first ? int64_t(st.st_size) : m_length;
    // A small file needs no more buffer than its own size.
    m_bufferSize = size_t(std::clamp<int64_t>(length, 64, int64_t(kBufferSize)));
    m_bufferRoom = std::min(m_bufferSize, kOpeningRoom);
    m_buffer = TakeBuffer(m_bufferRoom);
    if (!m_buffer) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_length = length;
    m_bufferStart = 0;
    m_bufferFill = 0;
    return true;
}

void CFileStream::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bufferFill = 0;
    m_bufferSize = 0;
    GiveBack(std::move(m_buffer), m_bufferRoom);
    m_bufferRoom = 0;
    m_reopenFailed = false;
}

void CFileStream::Close()
{
    Release();
    m_opened = false;
    m_path.clear();
    m_length = 0;
    m_position = 0;
}

bool CFileStream::Seek(int64_t position, Origin origin)
{
    if (!m_opened)
        return false;
    const int64_t base = origin == FromStart ? 0 : origin == FromCurrent ? m_position : m_length;
    const int64_t target = base + position;
    if (target < 0)
        return false;
    m_position = target;
    return true;
}

size_t CFileStream::ReadAt(int64_t position, uint8_t* out, size_t count) const
{
    size_t done = 0;
    ReadFileAt(m_fd, position, out, count, &done);
    return done;
}

size_t CFileStream::ReadDirect(uint8_t* out, size_t count, size_t ahead)
{
    const iovec parts[2] = {{out, count}, {m_buffer.get(), ahead}};
    const ssize_t n = ReadFileOnce(m_fd, parts, 2, m_position);
    if (n <= 0)
        return 0;
    size_t given = std::min(size_t(n), count);
    if (given < count) {
        // A short read (a signal, or the end of the file): finish plainly.
        m_bufferFill = 0;
        given += ReadAt(m_position + int64_t(given), out + given, count - given);
    } else {
        m_bufferStart = m_position + int64_t(count);
        m_bufferFill = size_t(n) - count;
    }
    m_position += int64_t(given);
    return given;
}

bool CFileStream::Hold()
{
    if (!m_opened)
        return false;
    if (m_fd >= 0)
        return true;
    // Reopened on demand; a file that has gone (or been replaced) gives
    // nothing more, and says so once.
    if (m_reopenFailed)
        return false;
    if (!Acquire()) {
        m_reopenFailed = true;
        platform::DebugPrintf(600, "\r\nCFileStream - cannot open again: %s", m_path.c_str());
        return false;
    }
    return true;
}

bool CFileStream::Fill(int64_t position, size_t count)
{
    if (count > m_bufferRoom) {
        Buffer larger = NewBuffer(m_bufferSize);
        if (!larger)
            return false;
        GiveBack(std::exchange(m_buffer, std::move(larger)), m_bufferRoom);
        m_bufferRoom = m_bufferSize;
    }
    m_bufferStart = position;
    m_bufferFill = ReadAt(position, m_buffer.get(), std::min(count, m_bufferRoom));
    return true;
}

void CFileStream::Preload(int64_t position, size_t count)
{
    if (position >= 0 && Hold())
        Fill(position, std::min(count, m_bufferSize));
}

const uint8_t* CFileStream::ReadView(size_t count)
{
    if (count == 0 || !Hold() || count > m_bufferSize)
        return nullptr;
    const bool held =
        m_position >= m_bufferStart && uint64_t(m_position - m_bufferStart) + count <= m_bufferFill;
    if (!held && (!Fill(m_position, std::max(count, kSeekFill)) || m_bufferFill < count))
        return nullptr;
    const uint8_t* at = m_buffer.get() + (m_position - m_bufferStart);
    m_position += int64_t(count);
    return at;
}

size_t CFileStream::Read(void* buffer, size_t count)
{
    if (count == 0 || !Hold())
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // What the buffer already holds at the position.
    if (m_position >= m_bufferStart && m_position < m_bufferStart + int64_t(m_bufferFill)) {
        const size_t offset = size_t(m_position - m_bufferStart);
        const size_t n = std::min(count, m_bufferFill - offset);
        std::memcpy(out, m_buffer.get() + offset, n);
        done = n;
        m_position += int64_t(n);
    }
    if (done == count)
        return done;
    if (count - done >= m_bufferSize)
        return done + ReadDirect(out + done, count - done, std::min(kReadAhead, m_bufferRoom));
    // Reading on from the buffer's end fills it whole; after a seek only
    // what was asked, and at least 1 KiB, so that opening a file (its tail,
    // index blocks and first header) or finding its frames by their headers
    // reads little more than those bytes.
    const bool onward = m_bufferFill > 0 && m_position == m_bufferStart + int64_t(m_bufferFill);
    const size_t fill =
        onward ? m_bufferSize : std::min(m_bufferSize, std::max(count - done, kSeekFill));
    if (!Fill(m_position, fill))
        return done;
    const size_t n = std::min(count - done, m_bufferFill);
    std::memcpy(out + done, m_buffer.get(), n);
    m_position += int64_t(n);
    return done + n;
}

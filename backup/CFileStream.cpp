#include "backup/CFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CFileStream::Open(const std::string& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        return false;
    }
    m_length = st.st_size;
    return true;
}

void CFileStream::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_length = 0;
}

int64_t CFileStream::Tell() const
{
    return m_file ? int64_t(::ftello(m_file)) : -1;
}

bool CFileStream::Seek(int64_t position, Origin origin)
{
    return m_file && ::fseeko(m_file, off_t(position), int(origin)) == 0;
}

size_t CFileStream::Read(void* buffer, size_t count)
{
    if (!m_file || count == 0)
        return 0;
    return std::fread(buffer, 1, count, m_file);
}

/*
 * Opens a file and accepts it only once its descriptor proves to be a regular one, then reads it
 * at explicit offsets, so the descriptor's own position plays no part. A descriptor handed back is
 * the caller's to close. ReadFileAt loops over ReadFileOnce, which deals with signals and EAGAIN.
 */
#include "backup/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int OpenRegularFile(const std::string& path, struct stat* status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ssize_t ReadFileOnce(int fd, const iovec* parts, int partCount, int64_t position)
{
    for (;;) {
        const ssize_t n = ::preadv(fd, parts, partCount, off_t(position));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return -1;
        // A file system that honours O_NONBLOCK on regular files: from now on
        // this descriptor blocks like any file's.
        const int flags = ::fcntl(fd, F_GETFL);
        // With the flag already clear, another try could only spin on EAGAIN, so that counts as an
        // error.
        if (flags < 0 || !(flags & O_NONBLOCK) || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return -1;
    }
}

bool ReadFileAt(int fd, int64_t position, void* out, size_t count, size_t* got)
{
    *got = 0;
    while (*got < count) {
        // Resumes after a short read: with 100 wanted and 60 read, the next call asks for 40 at
        // position + 60.
        const iovec part{static_cast<uint8_t*>(out) + *got, count - *got};
        const ssize_t n = ReadFileOnce(fd, &part, 1, position + int64_t(*got));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += size_t(n);
    }
    return true;
}

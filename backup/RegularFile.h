// Opening and reading the regular files a set names (list files, recordings)
// without ever waiting on a pipe or a device put in their place: the open is
// non-blocking and the type is checked on the descriptor itself. The
// descriptor keeps O_NONBLOCK, which reads of a regular file ignore on the
// usual file systems; where one answers EAGAIN, the reads clear the flag and
// go on, so no open pays a system call for it. Any thread, one descriptor at
// a time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A read-only descriptor of path, or -1 when it cannot be opened or is not a
// regular file; status gets its fstat.
int OpenRegularFile(const std::string& path, struct stat* status);

// One preadv at position: retried after a signal, and after EAGAIN once the
// descriptor blocks. The bytes read, 0 at the end, -1 on an error.
ssize_t ReadFileOnce(int fd, const iovec* parts, int partCount, int64_t position);

// Up to count bytes at position, until the end of the file; got is what was
// read. False on an error (got then holds the bytes read before it).
bool ReadFileAt(int fd, int64_t position, void* out, size_t count, size_t* got);

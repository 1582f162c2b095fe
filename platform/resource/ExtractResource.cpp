/*
 * Copies a resource compiled into the program out to disk. ExtractResourceFile builds the
 * resource's path, unpacks its bytes in memory and returns whatever WriteNewFile makes of them.
 */
#include "platform/resource/ExtractResource.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QResource>
#include <QString>
#include <cerrno>

#include "platform/resource/WinResource.h"

bool WriteNewFile(const std::string& destination, const void* data, size_t size)
{
    const int fd =
        open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Returning here skips the unlink below, so a file that already held the name is left alone.
    if (fd < 0)
        return false;
    const char* next = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    // With size 0 the loop is skipped and an empty file counts as success.
    while (left > 0) {
        const ssize_t written = write(fd, next, left);
        if (written < 0) {
            // A signal arrived before anything was written; the same bytes are tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (written == 0) {
            ok = false;
            break;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    // close can report a write error that write itself did not, so its failure also removes the
    // file.
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(destination.c_str());
    return ok;
}

bool ExtractResourceFile(uint32_t id, const char* type, const std::string& destination)
{
    if (!AfxGetResourceHandle() || !type)
        return false;
    // Read straight from the resource rather than through the lookup table,
    // which keeps what it found for the life of the process: the carried
    // libraries are needed once.
    const QResource resource(QString::fromLatin1(ResourcePrefix()) + QString::fromLatin1(type) +
                             QLatin1Char('/') + QString::number(id));
    // size() counts the bytes as stored, perhaps compressed; the unpacked bytes get their own
    // check.
    if (!resource.isValid() || resource.size() == 0)
        return false;
    const QByteArray bytes = resource.uncompressedData();
    if (bytes.isEmpty())
        return false;
    return WriteNewFile(destination, bytes.constData(), static_cast<size_t>(bytes.size()));
}

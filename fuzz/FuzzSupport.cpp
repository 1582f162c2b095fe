/*
 * Gives the fuzz targets a scratch folder, writes their input files into it and reads the frames
 * they get back. The folder's path is a static made on the first call, and the file writer goes
 * through the same call, so no setup step is needed.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "backup/CMediaFrame.h"

const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        // Writable arrays are needed because mkdtemp replaces the X characters in place.
        char shm[] = "/dev/shm/vantory-fuzz-XXXXXX";
        char tmp[] = "/tmp/vantory-fuzz-XXXXXX";
        char* made = ::mkdtemp(access("/dev/shm", W_OK) == 0 ? shm : tmp);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    // Registered after the string was constructed, so at exit the handler runs before the string
    // is destroyed and can still read the path.
    static const bool cleanup = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(FuzzFolder(), ec);
    }) == 0;
    (void)cleanup;
    return folder;
}

bool WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen((FuzzFolder() + "/" + name).c_str(), "wb");
    if (!f)
        return false;
    // An empty file may come with null data, so fwrite is skipped for it.
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // The file is closed first, even after a failed write, and an error while flushing counts as
    // failure.
    return std::fclose(f) == 0 && ok;
}

void TouchFrame(const CMediaFrame& frame)
{
    // Being volatile, the sink keeps the compiler from dropping the reads.
    volatile uint8_t sink = 0;
    if (frame.GetPayloadLength() > 0)
        sink = frame.GetPayload()[0] ^ frame.GetPayload()[frame.GetPayloadLength() - 1];
    if (frame.GetMaskDataLength() > 0)
        sink = frame.GetMaskData()[frame.GetMaskDataLength() - 1];
    (void)sink;
}

int DrainFrames(const std::function<std::unique_ptr<CMediaFrame>()>& next, int budget)
{
    while (budget > 0) {
        const std::unique_ptr<CMediaFrame> frame = next();
        if (!frame)
            break;
        --budget;
        TouchFrame(*frame);
    }
    return budget;
}

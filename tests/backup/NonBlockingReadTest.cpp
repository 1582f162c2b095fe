// Reading through a file system that honours O_NONBLOCK on regular files, as
// some network and user-space ones may: while a descriptor has the flag, its
// reads answer EAGAIN. Files are opened non-blocking (a pipe in a file's
// place must not hang the open) and keep the flag, so the reads must clear it
// and go on. This binary puts its own read, pread and preadv in front of the
// C library's to play that file system.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "KavTestFiles.h"
#include "backup/CFileStream.h"
#include "backup/CIniFile.h"
#include "backup/CKavFileSet.h"
#include "backup/CKavFrameIndex.h"

namespace {

std::atomic<bool> g_honourNonBlocking{false};
std::atomic<int> g_refusedReads{0};

// True, with errno EAGAIN, for a read the file system would refuse.
bool Refused(int fd)
{
    if (!g_honourNonBlocking)
        return false;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || !(flags & O_NONBLOCK) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    ++g_refusedReads;
    errno = EAGAIN;
    return true;
}

template <class Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

class HonouredNonBlocking {
public:
    HonouredNonBlocking()
    {
        g_refusedReads = 0;
        g_honourNonBlocking = true;
    }
    ~HonouredNonBlocking() { g_honourNonBlocking = false; }
};

}  // namespace

extern "C" ssize_t read(int fd, void* out, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return Refused(fd) ? -1 : next(fd, out, count);
}

extern "C" ssize_t pread(int fd, void* out, size_t count, off_t position)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return Refused(fd) ? -1 : next(fd, out, count, position);
}

extern "C" ssize_t preadv(int fd, const iovec* parts, int partCount, off_t position)
{
    static const auto next = Next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv");
    return Refused(fd) ? -1 : next(fd, parts, partCount, position);
}

TEST(NonBlockingRead, StreamReadsEveryByteAfterTheFileSystemRefusesOnce)
{
    const std::vector<uint8_t> data = RandomBytes(3 * 1024 * 1024 + 77, 11);
    CTempFolder folder;
    const std::string path = folder.Write("data.bin", data);
    HonouredNonBlocking honoured;
    // Reads into the buffer, views, and reads larger than the buffer (straight
    // into the caller's memory), on a fresh stream each, and after a release.
    for (int kind = 0; kind < 4; ++kind) {
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path));
        const int refusedBefore = g_refusedReads;
        std::vector<uint8_t> out(2 * 1024 * 1024 + 5);
        const size_t size = kind == 2 ? out.size() : 4096;
        ASSERT_TRUE(stream.Seek(1000, CFileStream::FromStart));
        if (kind == 1) {
            const uint8_t* view = stream.ReadView(size);
            ASSERT_NE(view, nullptr);
            std::copy(view, view + size, out.begin());
        } else {
            if (kind == 3) {
                stream.Release();
            }
            ASSERT_EQ(stream.Read(out.data(), size), size) << "kind " << kind;
        }
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(size), data.begin() + 1000))
            << "kind " << kind;
        EXPECT_GT(g_refusedReads, refusedBefore) << "the file system never refused: kind " << kind;
        // Once cleared, the descriptor reads on without another refusal.
        const int refusedAfter = g_refusedReads;
        ASSERT_TRUE(stream.Seek(int64_t(data.size()) - 100, CFileStream::FromStart));
        ASSERT_EQ(stream.Read(out.data(), 100), 100u);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, data.end() - 100));
        EXPECT_EQ(g_refusedReads, refusedAfter);
    }
}

TEST(NonBlockingRead, ListFileAndSetLoadWhenTheFileSystemRefuses)
{
    CTempFolder folder;
    CKavWriter w(3);
    for (uint32_t t = 100; t < 103; ++t) {
        w.AddVideo(3, 1, 0, t, 0, 704, 576, std::vector<uint8_t>(40, uint8_t(t)));
        w.AddVideo(3, 0, 0, t, 500, 704, 576, std::vector<uint8_t>(20, 2));
    }
    w.AddSegment(0, 100, 102);
    folder.Write("one.kav", w.Build());
    folder.WriteList("player.kavlist",
                     "[general]\r\ngroup=1\r\n[group001]\r\nnum=1\r\nkav0001=one.kav\r\n");

    HonouredNonBlocking honoured;
    CIniFile ini;
    ASSERT_EQ(ini.Load(folder.Path() + "/player.kavlist", false), 1);
    EXPECT_EQ(ini.GetValue("group001", "kav0001"), "one.kav");
    EXPECT_GT(g_refusedReads, 0);

    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/player");
    ASSERT_EQ(set.Load({}), 1);
    ASSERT_EQ(set.GetGroupCount(), 1);
    ASSERT_EQ(set.GetGroup(0)->GetFileCount(), 1);
    CKavFile* kav = set.GetGroup(0)->GetFile(0);
    CKavFrameIndex* index = kav->GetFrameIndex();
    EXPECT_EQ(index->GetEntryCount(), 3u);
    EXPECT_EQ(index->GetFirstFrameWidth(), 704);
    auto frame = index->ReadFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetInfo().time, 100u);
    EXPECT_EQ(frame->GetPayload()[0], 100);
}

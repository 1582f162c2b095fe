// Writing a numbered resource to a new file: whole or not at all, and never
// through a name that was already there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <fstream>

#include "platform/resource/ExtractResource.h"
#include "platform/resource/WinResource.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The expected bytes are read through Qt's own resource path, independently of the function under
// test. The new file must be readable and writable by its owner and closed to everyone else.
TEST(ExtractResource, WritesTheResourceByteForByte)
{
    ScratchFolder scratch;
    QFile resource(QStringLiteral(":/res/BITMAP/303"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray expected = resource.readAll();
    const fs::path out = scratch.path / "303.bmp";
    ASSERT_TRUE(ExtractResourceFile(303, RT_BITMAP, out.string()));
    EXPECT_EQ(ReadWholeFile(out), expected.toStdString());
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ExtractResource, RefusesNamesThatExistAndWritesNothingWithoutAResource)
{
    ScratchFolder scratch;
    const fs::path existing = scratch.path / "existing";
    std::ofstream(existing) << "someone else's";
    const fs::path target = scratch.path / "target";
    const fs::path link = scratch.path / "link";
    // The link's target does not exist, so a check that follows links would take the name for a
    // free one. Creating the file must fail on the link itself.
    fs::create_symlink(target, link);

    struct Case {
        const char* name;
        uint32_t id;
        fs::path destination;
    };
    const Case cases[] = {
        {"existing file", 303, existing},
        {"dangling link", 303, link},
        {"missing folder", 303, scratch.path / "missing" / "file"},
        {"no such resource", 229, scratch.path / "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ExtractResourceFile(c.id, RT_BITMAP, c.destination.string()));
    }
    EXPECT_EQ(ReadWholeFile(existing), "someone else's");
    EXPECT_FALSE(fs::exists(target)) << "nothing written through the link";
    EXPECT_FALSE(fs::exists(scratch.path / "absent"));

    // A program that carries no resources writes nothing.
    AfxSetResourceHandle(nullptr);
    EXPECT_FALSE(ExtractResourceFile(303, RT_BITMAP, (scratch.path / "none").string()));
    // Put back before the next call, so that the null type alone is the reason for that refusal,
    // and later tests find their resources again.
    AfxResetResourceHandle();
    EXPECT_FALSE(fs::exists(scratch.path / "none"));
    EXPECT_FALSE(ExtractResourceFile(303, nullptr, (scratch.path / "none").string()));
}

// A file-size limit makes the first write short and the next one fail: the
// part already written must not stay behind. Run in a child process so the
// limit stays there.
TEST(ExtractResource, ShortWriteThenFailureLeavesNoFile)
{
    ScratchFolder scratch;
    const fs::path out = scratch.path / "partial";
    const std::string data(64 * 1024, 'x');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail with
        // an error that WriteNewFile can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        // 4096 of the 65536 bytes fit before writing fails.
        setrlimit(RLIMIT_FSIZE, &limit);
        // The code is 0 when the failure was reported. _exit keeps the child from returning into
        // the test runner or destroying its copy of the scratch folder, which the parent still
        // uses.
        _exit(WriteNewFile(out.string(), data.data(), data.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal, which has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must be reported as failed";
    EXPECT_FALSE(fs::exists(out));

    // The same name works without the limit. Since existing names are refused, this also shows
    // that the failed attempt left nothing there.
    ASSERT_TRUE(WriteNewFile(out.string(), data.data(), data.size()));
    EXPECT_EQ(ReadWholeFile(out), data);
    const fs::path empty = scratch.path / "empty";
    // Null data is valid with a size of 0 and still creates the file.
    EXPECT_TRUE(WriteNewFile(empty.string(), nullptr, 0));
    EXPECT_EQ(fs::file_size(empty), 0u);
}

}  // namespace

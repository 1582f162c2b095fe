#include "support/TestHome.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

[[noreturn]] void Fail(const char* why)
{
    // Better no test at all than one that writes into the user's home.
    const char prefix[] = "test home: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, why, strlen(why));
    (void)!write(2, "\n", 1);
    abort();
}

// Plain storage, set before any dynamic initialisation runs.
char g_root[PATH_MAX];
pid_t g_owner;

void RemoveTestHome()
{
    // A forked child that exits runs this too; only the process that made the
    // folder removes it.
    if (g_root[0] == '\0' || getpid() != g_owner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

// Runs before every other static initialiser, so that nothing reads the
// user's folders first. Plain C calls only: the C++ runtime may not be set up.
__attribute__((constructor(101))) void MakeTestHome()
{
    const char* tmp = getenv("TMPDIR");
    if (!tmp || !*tmp)
        tmp = "/tmp";
    char pattern[PATH_MAX];
    if (snprintf(pattern, sizeof pattern, "%s/vantory-home-XXXXXX", tmp) >= (int)sizeof pattern ||
        !mkdtemp(pattern))
        Fail("cannot make a folder under TMPDIR");
    snprintf(g_root, sizeof g_root, "%s", pattern);
    g_owner = getpid();
    atexit(RemoveTestHome);

    // The pictures, documents and download folders follow HOME (there is no
    // user-dirs.dirs in the new config folder). They are not made, so that a
    // test sees whether the program makes them.
    static const char* const folders[][2] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& folder : folders) {
        char path[PATH_MAX];
        if (snprintf(path, sizeof path, "%s/%s", g_root, folder[1]) >= (int)sizeof path ||
            mkdir(path, 0700) != 0)
            Fail("cannot make the XDG folders");
        setenv(folder[0], path, 1);
    }
}

}  // namespace

std::string TestHomeRoot()
{
    return g_root;
}

// The start-up pieces of the platform layer: the work folder, the CD check
// and the recording registry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/core/DriveType.h"
#include "platform/core/Registry.h"
#include "platform/core/TempFolder.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(TempFolder, MadePrivateUnderTheTemporaryFolder)
{
    ScratchFolder scratch;
    TempFolderPlaces places{scratch.Sub("tmp"), scratch.Sub("run"), scratch.Sub("cache")};
    std::string first, second;
    ASSERT_TRUE(CreateTempFolderIn(places, first));
    ASSERT_TRUE(CreateTempFolderIn(places, second));
    EXPECT_NE(first, second) << "each run its own folder";
    for (const std::string& folder : {first, second}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(folder.back(), '/');
        // The name ends in a slash, so the first parent_path only strips that; the second gives
        // the place the folder was made in.
        const fs::path made = fs::path(folder).parent_path();
        EXPECT_EQ(made.parent_path(), fs::path(places.tempDir));
        EXPECT_EQ(made.filename().string().substr(0, 3), "Kav");
        struct stat info {};
        // lstat does not follow links, so a symbolic link in the folder's place would fail the
        // directory check.
        ASSERT_EQ(lstat(made.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // Only the owner may list, enter or change the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST(TempFolder, NoExecTemporaryFolderFallsBackInOrder)
{
    ScratchFolder scratch;
    TempFolderPlaces places{scratch.Sub("tmp"), scratch.Sub("run"), scratch.Sub("cache")};
    // The places are tried in the order temporary, runtime, cache. Each case rules out one more of
    // them and expects the next.
    struct Case {
        const char* name;
        std::vector<std::string> noexec;
        std::string expectedPlace;  // empty: no folder
    };
    const Case cases[] = {
        {"temporary folder noexec", {places.tempDir}, places.runtimeDir},
        {"runtime folder noexec too", {places.tempDir, places.runtimeDir}, places.cacheDir},
        {"all noexec", {places.tempDir, places.runtimeDir, places.cacheDir}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the place of the real mount check, so no noexec file system has to be mounted for
        // the test.
        const auto isNoExec = [&](const std::string& folder) {
            return std::find(c.noexec.begin(), c.noexec.end(), folder) != c.noexec.end();
        };
        // A leftover value shows that a failed call clears the name itself.
        std::string folder = "stale";
        EXPECT_EQ(CreateTempFolderIn(places, folder, isNoExec), !c.expectedPlace.empty());
        if (c.expectedPlace.empty())
            EXPECT_EQ(folder, "");
        else
            EXPECT_EQ(fs::path(folder).parent_path().parent_path(), fs::path(c.expectedPlace));
    }

    // Without a runtime folder the cache folder is made when missing.
    TempFolderPlaces noRuntime{places.tempDir, "", (scratch.path / "fresh-cache").string()};
    std::string folder;
    // The empty runtime name is passed over and not taken as a path.
    ASSERT_TRUE(CreateTempFolderIn(noRuntime, folder,
                                   [&](const std::string& f) { return f == places.tempDir; }));
    EXPECT_EQ(fs::path(folder).parent_path().parent_path(), fs::path(noRuntime.cacheDir));
}

TEST(TempFolder, UnusablePlacesGiveNoFolderAndAnEmptyName)
{
    ScratchFolder scratch;
    const std::string file = (scratch.path / "plain-file").string();
    std::ofstream(file) << "x";
    const std::string readOnly = scratch.Sub("read-only");
    // Mode 0500 lets the owner list and enter the folder but not create anything in it.
    chmod(readOnly.c_str(), 0500);
    struct Case {
        const char* name;
        std::string tempDir;
    };
    // The last path is 5001 bytes long, beyond the 4096 that Linux accepts for a path.
    std::vector<Case> cases = {
        {"missing", (scratch.path / "missing").string()},
        {"a file", file},
        {"relative", "relative/tmp"},
        {"too long", "/" + std::string(5000, 'a')},
    };
    // Root writes anywhere; the mode only stops others.
    if (geteuid() != 0)
        cases.push_back({"read-only", readOnly});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unusable temporary folder is reported, not replaced by another.
        TempFolderPlaces places{c.tempDir, scratch.Sub("run"), scratch.Sub("cache")};
        std::string folder = "stale";
        EXPECT_FALSE(CreateTempFolderIn(places, folder));
        EXPECT_EQ(folder, "");
    }
}

TEST(TempFolder, EnvironmentNamesThePlaces)
{
    // The test changes these for the whole process, so all are saved first. HOME is among them
    // because the cache place falls back on it.
    const char* names[] = {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // An unset variable is kept apart from an empty one, so that the restore can unset it
        // again.
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("TMPDIR", "/t", 1);
    setenv("XDG_RUNTIME_DIR", "/r", 1);
    setenv("XDG_CACHE_HOME", "/c", 1);
    TempFolderPlaces p = TempFolderPlacesFromEnvironment();
    EXPECT_EQ(p.tempDir, "/t");
    EXPECT_EQ(p.runtimeDir, "/r");
    EXPECT_EQ(p.cacheDir, "/c");
    // Without TMPDIR the place is /tmp, and without XDG_CACHE_HOME it is .cache under HOME.
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "/home/u", 1);
    p = TempFolderPlacesFromEnvironment();
    EXPECT_EQ(p.tempDir, "/tmp");
    EXPECT_EQ(p.cacheDir, "/home/u/.cache");
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TEST(TempFolder, RemovalTakesOnlyOurFolders)
{
    ScratchFolder scratch;
    TempFolderPlaces places{scratch.Sub("tmp"), "", ""};
    std::string folder;
    ASSERT_TRUE(CreateTempFolderIn(places, folder));
    // A file, a subfolder and a link give the removal each kind of entry to deal with.
    std::ofstream(folder + "libWarplens.so") << "bytes";
    fs::create_directories(folder + "sub");
    // A link inside points elsewhere; what it points to must survive.
    const std::string outside = scratch.Sub("outside");
    std::ofstream(outside + "/keep") << "keep";
    fs::create_directory_symlink(outside, folder + "link");

    const std::string other = scratch.Sub("NotOurs1");
    // The names are an empty one, a relative path whose last part would fit, an existing folder
    // without the Kav prefix, and the root. Each must be refused before anything is deleted.
    for (const std::string& name :
         {std::string(), std::string("relative/KavAAAAAA/"), other + "/", std::string("/")})
        EXPECT_FALSE(RemoveWorkFolder(name)) << name;
    EXPECT_TRUE(fs::exists(other));

    // Removal goes down into real subfolders but takes a link as a plain entry, without following
    // it.
    EXPECT_TRUE(RemoveWorkFolder(folder));
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path()));
    EXPECT_TRUE(fs::exists(outside + "/keep"));
}

TEST(DriveType, OnlyOpticalFileSystemsCount)
{
    // These are the magic numbers by which Linux statfs tells file systems apart.
    EXPECT_TRUE(IsCdRomFileSystemType(0x9660));       // iso9660
    EXPECT_TRUE(IsCdRomFileSystemType(0x15013346));   // udf
    EXPECT_FALSE(IsCdRomFileSystemType(0xEF53));      // ext4
    EXPECT_FALSE(IsCdRomFileSystemType(0x01021994));  // tmpfs
    EXPECT_FALSE(IsCdRomFolder(fs::temp_directory_path().string()));
    // A folder that cannot be examined counts as not being a CD.
    EXPECT_FALSE(IsCdRomFolder("/no/such/folder"));
    EXPECT_FALSE(IsCdRomFolder(""));
}

TEST(Registry, RecordsSetsAndDeletesInOrder)
{
    // The record outlasts a single test, so taking it here drops anything left by earlier ones.
    TakeRegistryRecord();
    const char* key = "SOFTWARE\\Example";
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &opened), ERROR_SUCCESS);
    const uint32_t value = 10001;
    EXPECT_EQ(
        RegSetValueExA(opened, "a.exe", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 4),
        ERROR_SUCCESS);
    // A REG_DWORD has four bytes, so a length of 2 is refused, and the refused set leaves no entry
    // in the record.
    EXPECT_NE(
        RegSetValueExA(opened, "a.exe", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 2),
        ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(opened, "a.exe"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
    // Entries hold the full key path although the calls pass only the handle; a delete has 0 as
    // its value.
    const std::vector<RegistryChange> expected = {{"set", key, "a.exe", 10001},
                                                  {"delete", key, "a.exe", 0}};
    EXPECT_EQ(TakeRegistryRecord(), expected);
    // Taking the record also empties it.
    EXPECT_TRUE(TakeRegistryRecord().empty());

    SetRegistryOpenRefused(true);
    // A non-null start value shows that a refused open clears the handle.
    opened = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &opened),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(opened, nullptr);
    // The refusal stays on until it is switched off, and would otherwise reach later tests.
    SetRegistryOpenRefused(false);
    // A predefined root was not opened by the caller, so closing it is refused.
    EXPECT_NE(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_TRUE(TakeRegistryRecord().empty());
}

}  // namespace

// The start-up pieces below the main window: the carried files written into
// a work folder, and the browser-mode value.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/core/Registry.h"
#include "platform/core/TempFolder.h"
#include "support/ScratchFolder.h"
#include "app/BrowserMode.h"
#include "app/CarriedFiles.h"

namespace fs = std::filesystem;

namespace {

// The build's own files, which the program carries.
std::map<uint32_t, std::string> BuiltFiles()
{
    // An empty path for 302 stands for a build without the map page's head; the extraction test
    // reads it that way.
    return {
        {274, VANTORY_CARRIED_274}, {301, VANTORY_CARRIED_301}, {297, VANTORY_CARRIED_297},
        {298, VANTORY_CARRIED_298}, {302, VANTORY_CARRIED_302}, {307, VANTORY_CARRIED_307},
        {305, VANTORY_CARRIED_305},
    };
}

// Owns one temporary folder for the length of a test. The tests append file names straight to
// path, so it has to end with a separator.
struct WorkFolder {
    std::string path;
    WorkFolder() { EXPECT_TRUE(CreateTempFolder(path)); }
    // Runs on an early return from a failed ASSERT too, so the extracted files do not stay behind.
    ~WorkFolder() { RemoveWorkFolder(path); }
};

TEST(CarriedFiles, ListInTheOrderTheyAreWritten)
{
    std::vector<std::pair<uint32_t, std::string>> listed;
    for (const CarriedFile& f : CarriedFiles()) listed.emplace_back(f.resourceId, f.fileName);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {274, "libKavUtil-1.so"}, {301, "libWarplens.so"}, {297, "libOrbwarp.so"},
        {298, "libOrbcore.so"},   {302, "mapv1.html"},     {307, "libGpuvid.so"},
        {305, "libIMV1.so"},
    };
    EXPECT_EQ(listed, expected);
}

TEST(CarriedFiles, WrittenByteForByteFromTheProgramsResources)
{
    WorkFolder work;
    const std::map<uint32_t, std::string> built = BuiltFiles();
    const bool haveHead = !built.at(302).empty();
    EXPECT_EQ(ExtractCarriedFiles(work.path), haveHead);
    bool reachedMissingHead = false;
    for (const CarriedFile& f : CarriedFiles()) {
        SCOPED_TRACE(f.fileName);
        const fs::path written = work.path + f.fileName;
        // The flag stays set once 302 is reached, because extraction stops at its first failure:
        // 307 and 305 come later in the list and must be absent as well.
        if (reachedMissingHead || (f.resourceId == 302 && !haveHead)) {
            // A build without the map page's head stops there.
            reachedMissingHead = true;
            EXPECT_FALSE(fs::exists(written));
            continue;
        }
        ASSERT_TRUE(fs::exists(written));
        const std::string expected = ReadWholeFile(built.at(f.resourceId));
        // Without this check two empty reads would compare equal and the test would pass on
        // nothing.
        ASSERT_FALSE(expected.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole binaries into the
        // log.
        EXPECT_TRUE(ReadWholeFile(written) == expected)
            << "differs from " << built.at(f.resourceId);
    }
    // A second run into the same folder writes nothing over what is there.
    EXPECT_FALSE(ExtractCarriedFiles(work.path));
}

TEST(CarriedFiles, StopAtTheFirstFailureAndNeedAFolder)
{
    const size_t count = CarriedFiles().size();
    for (size_t failing = 0; failing < count; ++failing) {
        SCOPED_TRACE(failing);
        std::vector<std::string> attempted;
        // Stands in for the real writer and fails on call number failing + 1. With failing = 2 the
        // first two calls succeed and the third returns false, so three destinations are recorded
        // and the last is libOrbwarp.so.
        const auto extract = [&](uint32_t, const char* type, const std::string& destination) {
            EXPECT_STREQ(type, "BIN");
            attempted.push_back(destination);
            return attempted.size() != failing + 1;
        };
        EXPECT_FALSE(ExtractCarriedFiles("/work/KavX/", extract));
        // Has to be an ASSERT, since back() below is undefined on an empty vector.
        ASSERT_EQ(attempted.size(), failing + 1) << "later steps are not attempted";
        EXPECT_EQ(attempted.back(), std::string("/work/KavX/") + CarriedFiles()[failing].fileName);
    }
    int calls = 0;
    // Counts and succeeds at once: the incremented value is above zero on each call.
    const auto counting = [&](uint32_t, const char*, const std::string&) { return ++calls > 0; };
    EXPECT_TRUE(ExtractCarriedFiles("/w/", counting));
    EXPECT_EQ(calls, static_cast<int>(count));
    calls = 0;
    EXPECT_FALSE(ExtractCarriedFiles("", counting)) << "no folder: nothing is written anywhere";
    EXPECT_EQ(calls, 0);
}

TEST(BrowserMode, ValueNamedAfterTheExecutable)
{
    // Only a dot inside the file name starts an extension: the one in /a.b/ is left alone, and the
    // leading dot of .hidden is part of the name, which gains .exe whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/set/vantory", "vantory.exe"}, {"/opt/set/Vantory.exe", "Vantory.exe"},
        {"/a.b/player.bin", "player.exe"},   {"vantory", "vantory.exe"},
        {"/opt/.hidden", ".hidden.exe"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(BrowserModeValueName(path), name) << path;
}

TEST(BrowserMode, WrittenAtStartDeletedAtExitSilentWithoutRights)
{
    // Taking the record also empties it, which drops changes left by earlier tests in this
    // process.
    TakeRegistryRecord();
    WriteBrowserModeValue("vantory.exe");
    DeleteBrowserModeValue("vantory.exe");
    const std::vector<RegistryChange> expected = {
        {"set", kBrowserModeKey, "vantory.exe", 10001},
        {"delete", kBrowserModeKey, "vantory.exe", 0},
    };
    EXPECT_EQ(TakeRegistryRecord(), expected);

    // The take above left the record empty, so anything found at the end would come from these two
    // refused calls. The refusal is lifted again before the check so that it does not reach later
    // tests.
    SetRegistryOpenRefused(true);
    WriteBrowserModeValue("vantory.exe");
    DeleteBrowserModeValue("vantory.exe");
    SetRegistryOpenRefused(false);
    EXPECT_TRUE(TakeRegistryRecord().empty());
}

}  // namespace

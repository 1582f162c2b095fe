// Unusual backup sets through the loader: named pipes where files should be,
// a set of many files (descriptors and read memory held only by the files
// being read), a very large list file and a long one, and a file that lost
// its trailer among files that kept theirs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>

#include "KavTestFiles.h"
#include "backup/CIniFile.h"
#include "backup/CKavFileSet.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CLoadProgress.h"
#include "backup/TimeZone.h"
#include "support/ScopedTz.h"

namespace {

std::vector<uint8_t> Recording(uint32_t start, bool metadata = false)
{
    CKavWriter w(3);
    for (int j = 0; j < 5; ++j)
        w.AddVideo(3, j == 0 ? 1 : 0, 0, start, uint32_t(j * 40), 64, 48,
                   std::vector<uint8_t>(60, uint8_t(j)));
    if (metadata)
        w.AddMetadata(2, start, "<format>GPRMC</format><content>$GPRMC,1,A</content>");
    return w.Build();
}

int CountFrames(CFileGroup& group)
{
    int n = 0;
    while (group.ReadNextFrame() && n < 100000)
        ++n;
    return n;
}

// Loads on a helper thread. A load held up by a pipe is freed by opening the
// pipes for writing, and the test fails; the bound only keeps it from hanging.
int LoadGuarded(CKavFileSet& set, const std::vector<std::string>& pipes)
{
    auto result = std::async(std::launch::async, [&set] { return set.Load({}); });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "loading waits on a pipe";
        while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            for (const std::string& pipe : pipes) {
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    return result.get();
}

int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

}  // namespace

TEST(DamagedSet, PipesInTheSetDoNotHoldLoadingUp)
{
    CTempFolder folder;
    folder.Write("a.kav", Recording(100));
    folder.Write("b.kav", Recording(200));
    const std::string pipe = folder.Path() + "/pipe.kav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    folder.WriteList("player.kavlist",
              "[general]\r\ngroup=1\r\n"
              "[group001]\r\nnum=3\r\nkav0001=a.kav\r\nkav0002=pipe.kav\r\nkav0003=b.kav\r\n");
    CKavFileSet listed;
    listed.SetProgramPath(folder.Path() + "/player");
    ASSERT_EQ(LoadGuarded(listed, {pipe}), 1);
    ASSERT_EQ(listed.GetGroupCount(), 1);
    EXPECT_EQ(listed.GetGroup(0)->GetFileCount(), 2);
    EXPECT_EQ(CountFrames(*listed.GetGroup(0)), 10);

    // Numbered files: a pipe in the second slot, files in the first and third.
    folder.Write("Rec0199.kav", Recording(100));
    folder.Write("Rec0399.kav", Recording(300));
    const std::string numbered = folder.Path() + "/Rec0299.kav";
    ASSERT_EQ(::mkfifo(numbered.c_str(), 0600), 0);
    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/Rec0099");
    ASSERT_EQ(LoadGuarded(set, {numbered}), 1);
    ASSERT_EQ(set.GetGroupCount(), 2);
    EXPECT_EQ(set.GetGroupInSlot(0), set.GetGroup(0));
    EXPECT_EQ(set.GetGroupInSlot(2), set.GetGroup(1));
    EXPECT_EQ(CountFrames(*set.GetGroup(1)), 5);

    // The list file itself a pipe: not a list, and the numbered files load.
    ASSERT_EQ(::mkfifo((folder.Path() + "/Rec0099.kavlist").c_str(), 0600), 0);
    CKavFileSet besideAPipe;
    besideAPipe.SetProgramPath(folder.Path() + "/Rec0099");
    EXPECT_EQ(LoadGuarded(besideAPipe, {folder.Path() + "/Rec0099.kavlist", numbered}), 1);
    EXPECT_EQ(besideAPipe.GetGroupCount(), 2);
}

TEST(DamagedSet, ManyFilesHoldOnlyTheFilesBeingRead)
{
    constexpr int kGroups = 2, kFilesPerGroup = 150;
    CTempFolder folder;
    std::string list = "[general]\r\ngroup=2\r\n";
    for (int g = 1; g <= kGroups; ++g) {
        list += "[group00" + std::to_string(g) + "]\r\nnum=" + std::to_string(kFilesPerGroup) + "\r\n";
        for (int i = 1; i <= kFilesPerGroup; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "kav%04d=g%d_%d.kav\r\n", i, g, i);
            list += key;
            folder.Write("g" + std::to_string(g) + "_" + std::to_string(i) + ".kav",
                         Recording(uint32_t(1000 * g + i), i % 2 == 0));
        }
    }
    folder.WriteList("player.kavlist", list);

    // Far fewer descriptors than files may be open at once.
    const int before = OpenDescriptors();
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(before + 32);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/player");
    const int loaded = set.Load({});
    const int afterLoad = OpenDescriptors();
    int frames[kGroups] = {};
    for (int g = 0; g < kGroups && g < set.GetGroupCount(); ++g)
        frames[g] = CountFrames(*set.GetGroup(g));
    std::string format, content;
    if (set.GetGroupCount() > 0)
        set.GetGroup(0)->GetFormatText(1000 + kFilesPerGroup, &format, &content);
    const int afterReading = OpenDescriptors();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(loaded, 1);
    ASSERT_EQ(set.GetGroupCount(), kGroups);
    EXPECT_EQ(afterLoad, before) << "no file holds a descriptor once loaded";
    EXPECT_LE(afterReading, before + 2 * kGroups) << "the current file's stream and metadata";
    for (int g = 0; g < kGroups; ++g) {
        EXPECT_EQ(set.GetGroup(g)->GetFileCount(), kFilesPerGroup);
        EXPECT_EQ(frames[g], kFilesPerGroup * 5);
        int holding = 0;
        for (int i = 0; i < set.GetGroup(g)->GetFileCount(); ++i)
            holding += set.GetGroup(g)->GetFile(i)->GetStream().HoldsDescriptor() ? 1 : 0;
        EXPECT_EQ(holding, 1) << "only the file being read";
    }
    EXPECT_EQ(format, "GPRMC") << "the current file's metadata opens again when asked";
}

TEST(DamagedSet, HugeListFileIsRefusedAndLongOneIsRead)
{
    CTempFolder folder;
    // A sparse file far larger than any list: refused, not read into memory.
    const std::string huge = folder.Path() + "/player.kavlist";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1200) * 1024 * 1024), 0);
        ::close(fd);
    }
    CIniFile ini;
    EXPECT_EQ(ini.Load(huge, false), 0);
    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/player");
    EXPECT_EQ(set.Load({}), 0);

    // A list of many keys across many read pieces, one line longer than a
    // line may be, and an odd byte at the very end.
    std::string text = "[general]\r\ngroup=1\r\n[group001]\r\n";
    for (int i = 1; i <= 5000; ++i)
        text += "kav" + std::to_string(i) + "=name" + std::to_string(i) + "\r\n";
    text += std::string(600, 'x') + "=long\r\nlast=1";
    folder.WriteList("long.kavlist", text);
    {
        std::ofstream f(folder.Path() + "/long.kavlist", std::ios::binary | std::ios::app);
        f.put('\x01');
    }
    ASSERT_EQ(ini.Load(folder.Path() + "/long.kavlist", false), 1);
    EXPECT_EQ(ini.GetValue("GENERAL", "group"), "1");
    EXPECT_EQ(ini.GetValue("group001", "kav1"), "name1");
    EXPECT_EQ(ini.GetValue("group001", " KAV4999 "), "name4999");
    EXPECT_EQ(ini.GetValue("group001", "kav5000"), "name5000");
    // The long line is read in 511-character pieces: its key is lost.
    EXPECT_EQ(ini.GetValue("group001", std::string(600, 'x')), "");
    EXPECT_EQ(ini.GetValue("group001", "last"), "1");
}

namespace {

// A recording of about 3 MB whose tail is cut off: it must be scanned.
std::vector<uint8_t> CutRecording(uint32_t start)
{
    CKavWriter w(3);
    for (int k = 0; k < 80; ++k)
        w.AddVideo(3, 1, 0, start + uint32_t(k), 0, 64, 48,
                   std::vector<uint8_t>(40'000, uint8_t(k)));
    std::vector<uint8_t> bytes = w.Build();
    bytes.resize(bytes.size() - 5);
    return bytes;
}

struct ScanStep {
    uint64_t scan;
    int64_t done, total;
    bool scanning;
    std::string path;
};

}  // namespace

// A file found by its headers tells how its scan goes, step by step, and a
// cancel of that scan leaves that file out and no other; a cancel of a scan
// that has ended does not reach the next one.
TEST(DamagedSet, ScanTellsItsProgressAndACancelLeavesOnlyThatFileOut)
{
    CTempFolder folder;
    const std::vector<std::string> paths = {
        folder.Write("a.kav", Recording(1000)), folder.Write("b.kav", CutRecording(2000)),
        folder.Write("c.kav", Recording(3000)), folder.Write("d.kav", CutRecording(4000))};
    const auto loadedNames = [&](const CKavFileSet& set) {
        std::vector<std::string> names;
        for (int g = 0; g < set.GetGroupCount(); ++g)
            names.push_back(set.GetGroup(g)->GetFile(0)->GetPath().substr(folder.Path().size() + 1));
        return names;
    };
    const struct {
        const char* what;
        uint64_t cancelAt;  // the scan whose first step cancels scan cancelled
        uint64_t cancelled;
        std::vector<std::string> loaded;
    } cases[] = {
        {"no cancel", 0, 0, {"a.kav", "b.kav", "c.kav", "d.kav"}},
        {"first scan cancelled", 1, 1, {"a.kav", "c.kav", "d.kav"}},
        {"second scan cancelled", 2, 2, {"a.kav", "b.kav", "c.kav"}},
        {"an ended scan cancelled", 2, 1, {"a.kav", "b.kav", "c.kav", "d.kav"}},
    };
    for (const auto& c : cases) {
        CLoadProgress progress;
        std::vector<ScanStep> steps;
        progress.onScanStep = [&](const CLoadProgress& p) {
            steps.push_back({p.GetScanNumber(), p.GetScanDone(), p.GetScanTotal(), p.IsScanning(),
                             p.GetScanPath()});
            if (p.GetScanNumber() == c.cancelAt)
                progress.CancelScan(c.cancelled);
        };
        CKavFileSet set;
        set.SetProgramPath("/nonexistent/none");
        set.SetProgress(&progress);
        ASSERT_EQ(set.Load(paths), 1) << c.what;
        EXPECT_EQ(loadedNames(set), c.loaded) << c.what;
        EXPECT_EQ(progress.GetFilesOpened(), int64_t(c.loaded.size())) << c.what;
        EXPECT_FALSE(progress.IsScanning()) << c.what;
        EXPECT_EQ(progress.GetScanNumber(), 2u) << c.what;
        // Steps of each scan rise to its total, while it runs; a scan that
        // runs to its end tells its total last.
        ASSERT_FALSE(steps.empty()) << c.what;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_TRUE(steps[i].scanning) << c.what;
            EXPECT_EQ(steps[i].path, paths[steps[i].scan == 1 ? 1 : 3]) << c.what;
            EXPECT_EQ(steps[i].total, int64_t(std::filesystem::file_size(
                                          paths[steps[i].scan == 1 ? 1 : 3])))
                << c.what;
            EXPECT_LE(steps[i].done, steps[i].total) << c.what;
            if (i > 0 && steps[i].scan == steps[i - 1].scan) {
                EXPECT_GT(steps[i].done, steps[i - 1].done) << c.what;
            }
        }
        if (c.cancelled != c.cancelAt || c.cancelAt == 0) {
            EXPECT_GE(steps.size(), 4u) << c.what;
        }
    }
}

namespace {

constexpr const char* kCentralEuropeTz = "CET-1CEST,M3.5.0,M10.5.0/3";
const KavTimeZone kCentralEurope{-60, -60, {3, 5, 0, 2}, {10, 5, 0, 3}};
const KavTimeZone kNewYork{300, -60, {3, 2, 0, 2}, {11, 1, 0, 2}};

struct RecorderFile {
    std::optional<KavTimeZone> zone;  // none: the trailer ends before its zone block
    std::string deviceName;
    bool cut = false;  // only the first three quarters, so its trailer is lost
};

// A camera's forty minutes around daylight saving's start in Central Europe
// (2021-03-28 01:00 UTC): a key frame a minute and a picture half a second
// after each.
std::vector<uint8_t> ZoneRecording(const RecorderFile& file, int channel)
{
    const uint32_t start = uint32_t(CalendarToSeconds(0, 40, 0, 28, 2, 121));
    CKavWriter w(3);
    for (uint32_t k = 0; k < 40; ++k) {
        w.AddVideo(3, 1, 0, start + 60 * k, 0, 64, 48, std::vector<uint8_t>(2000, uint8_t(k)));
        w.AddVideo(3, 0, 0, start + 60 * k, 500, 64, 48, std::vector<uint8_t>(500, uint8_t(k)));
    }
    w.deviceName = file.deviceName;
    w.channelTitle = "Camera " + std::to_string(channel);
    w.channelByte = uint8_t(channel - 1);
    if (file.zone)
        w.timeZone = *file.zone;
    else
        w.lastBlock = 14;
    std::vector<uint8_t> bytes = w.Build();
    if (file.cut)
        bytes.resize(bytes.size() * 3 / 4);
    return bytes;
}

}  // namespace

// A file that lost its trailer lost its recorder's zone with it. Where the
// set's other files agree on the zone, its pictures take the recorder's local
// time like theirs, on both sides of a daylight-saving change; where none
// holds a zone or they disagree, it stays in UTC. The recorder's name comes
// along where they agree on it too; the camera's own title does not.
TEST(DamagedSet, AFileThatLostItsTrailerTakesItsRecordersZone)
{
    const struct {
        const char* what;
        std::vector<RecorderFile> files;  // the last is the cut one
        const char* cutTz;                // the zone its pictures are shown in
        const char* cutDeviceName;
    } cases[] = {
        {"three files of one recorder",
         {{kCentralEurope, "Depot NVR"}, {kCentralEurope, "Depot NVR"}, {kCentralEurope, "", true}},
         kCentralEuropeTz, "Depot NVR"},
        {"a cut file alone", {{kCentralEurope, "", true}}, "UTC0", ""},
        {"the others disagree on the zone",
         {{kCentralEurope, "Depot NVR"}, {kNewYork, "Depot NVR"}, {kCentralEurope, "", true}},
         "UTC0", ""},
        {"an older file holds no zone",
         {{std::nullopt, "Depot NVR"}, {kCentralEurope, "Depot NVR"}, {kCentralEurope, "", true}},
         kCentralEuropeTz, "Depot NVR"},
        {"the others disagree on the name",
         {{kCentralEurope, "Depot NVR"}, {kCentralEurope, "Gate NVR"}, {kCentralEurope, "", true}},
         kCentralEuropeTz, ""},
    };
    const int64_t change = CalendarToSeconds(0, 0, 1, 28, 2, 121);
    for (const auto& c : cases) {
        CTempFolder folder;
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.files.size(); ++i)
            paths.push_back(folder.Write("ch" + std::to_string(i + 1) + ".kav",
                                         ZoneRecording(c.files[i], int(i + 1))));
        CKavFileSet set;
        set.SetProgramPath("/nonexistent/none");
        ASSERT_EQ(set.Load(paths), 1) << c.what;
        ASSERT_EQ(set.GetGroupCount(), int32_t(c.files.size())) << c.what;

        CFileGroup& cut = *set.GetGroup(set.GetGroupCount() - 1);
        const CKavFile& cutFile = *cut.GetFile(0);
        EXPECT_TRUE(cutFile.WasScanned()) << c.what << ": still reported as damaged";
        EXPECT_FALSE(cutFile.IndexRebuilt()) << c.what;
        EXPECT_EQ(cut.GetDeviceName(), c.cutDeviceName) << c.what;
        EXPECT_EQ(cut.GetChannelTitle(), std::u16string(u"Channel 0") +
                                             char16_t(u'0' + c.files.size()))
            << c.what << ": the camera's own title is not the set's";

        std::vector<std::pair<uint32_t, int64_t>> shown;  // (UTC second, local second)
        while (auto frame = cut.ReadNextFrame()) {
            shown.push_back({frame->GetInfo().time, frame->GetInfo().recorderLocalTime});
            if (shown.size() > 1000)
                break;
        }
        ASSERT_FALSE(shown.empty()) << c.what;
        EXPECT_LT(shown.front().first, change) << c.what;
        EXPECT_GE(shown.back().first, change + 300) << c.what << ": the cut keeps the change";
        std::vector<int64_t> locals, expected;
        {
            ScopedTz tz(c.cutTz);
            for (const auto& [utc, local] : shown) {
                locals.push_back(local);
                expected.push_back(ScopedTz::Local(utc));
            }
        }
        EXPECT_EQ(locals, expected) << c.what;

        // Every file of one recorder shows one moment as the same local time.
        if (std::strcmp(c.cutTz, kCentralEuropeTz) == 0) {
            for (int g = 0; g + 1 < set.GetGroupCount(); ++g) {
                if (!c.files[size_t(g)].zone)
                    continue;
                std::map<uint32_t, int64_t> localOf;
                while (auto frame = set.GetGroup(g)->ReadNextFrame())
                    localOf[frame->GetInfo().time] = frame->GetInfo().recorderLocalTime;
                std::vector<int64_t> others;
                for (const auto& [utc, local] : shown)
                    others.push_back(localOf.count(utc) ? localOf[utc] : -1);
                EXPECT_EQ(others, locals) << c.what << ": file " << g + 1;
            }
        }
    }
}

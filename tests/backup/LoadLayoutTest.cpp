// Loading lays a set's play order out once, however many files its channels
// hold. Laid out again for every file added, loading grows with the square of
// a channel's files, and a recorder that writes a file for each motion event
// leaves thousands a camera in a day.
#include "backup/CKavFileSet.h"
#include "backup/CPlayOrder.h"

#include "KavTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFirstSecond = 1'700'000'000;
constexpr int kKeysAFile = 3;

// File k of a channel: a key frame a second (and a picture half a second
// after each) from second kFirstSecond + 3k on, so that a channel's files
// follow one another without a gap.
std::vector<uint8_t> EventFile(int k)
{
    CKavWriter w(3);
    const uint32_t start = kFirstSecond + uint32_t(k * kKeysAFile);
    for (uint32_t s = start; s < start + kKeysAFile; ++s) {
        w.AddVideo(3, 1, 0, s, 0, 64, 48, std::vector<uint8_t>(40, 1));
        w.AddVideo(3, 0, 0, s, 500, 64, 48, std::vector<uint8_t>(20, 2));
    }
    w.AddSegment(1, start, start + kKeysAFile - 1);
    return w.Build();
}

TEST(SetLoading, LaysThePlayOrderOutOnceWhateverTheFiles)
{
    const struct Case {
        const char* name;
        int channels;
        int files;      // a channel
        bool listFile;  // else the paths from the caller, a channel each
    } cases[] = {
        {"one channel of 200 files through the list file", 1, 200, true},
        {"8 channels of 25 files through the list file", 8, 25, true},
        {"16 paths from the caller", 16, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        std::vector<std::vector<uint8_t>> bytes;
        for (int k = 0; k < c.files; ++k)
            bytes.push_back(EventFile(k));
        std::string list = "[general]\r\ngroup=" + std::to_string(c.channels) + "\r\n";
        std::vector<std::string> paths;
        char line[64];
        for (int ch = 1; ch <= c.channels; ++ch) {
            std::snprintf(line, sizeof line, "[group%03d]\r\nnum=%d\r\n", ch, c.files);
            list += line;
            for (int k = 0; k < c.files; ++k) {
                const std::string name = "ch" + std::to_string(ch) + "_" + std::to_string(k) + ".kav";
                paths.push_back(folder.Write(name, bytes[size_t(k)]));
                std::snprintf(line, sizeof line, "kav%04d=%s\r\n", k + 1, name.c_str());
                list += line;
            }
        }
        if (c.listFile)
            folder.WriteList("player.kavlist", list);

        CKavFileSet set;
        set.SetProgramPath(folder.Path() + "/player");
        const uint64_t before = CPlayOrder::BuildCount();
        ASSERT_EQ(set.Load(c.listFile ? std::vector<std::string>{} : paths), 1);
        EXPECT_EQ(CPlayOrder::BuildCount() - before, 1u) << "layouts of the play order";

        // The one layout is the whole set's: every channel's key frames from
        // its first second to its last file's last, on one unbroken line.
        ASSERT_EQ(set.GetGroupCount(), c.channels);
        const uint32_t last = kFirstSecond + uint32_t(c.files * kKeysAFile) - 1;
        for (int g = 0; g < c.channels; ++g) {
            const CFileGroup& group = *set.GetGroup(g);
            ASSERT_EQ(group.GetFileCount(), c.files);
            const GroupPlayTimes& times = group.GetPlayTimes();
            ASSERT_EQ(times.keyStamp.size(), size_t(c.files * kKeysAFile)) << "channel " << g;
            EXPECT_EQ(times.keyStamp.back(), last);
            int64_t play = -1;
            EXPECT_TRUE(group.PlayOfSecond(last, &play));
            EXPECT_EQ(play, int64_t(last - kFirstSecond) * 1000);
        }
    }
}

}  // namespace

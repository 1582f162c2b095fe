/*
 * Checks how recordings are loaded into groups and how a group's files are read as one recording,
 * using files built in memory and written to temporary folders. The loading tests set a program
 * path or pass paths, call Load, and look at which groups come out under which id, number and
 * slot. The CFileGroup tests mostly go through a fixture that opens files and adds them in order,
 * then seek and read. The read position carries over from one call to the next, so the order of
 * seeks, reads and edge checks matters.
 */
#include "backup/CKavFileSet.h"

#include "KavTestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

// Bytes of a file whose key frames lie at the given seconds, each followed by
// one frame that is not a key frame half a second later.
std::vector<uint8_t> FileWithKeyFrames(const std::vector<uint32_t>& keyTimes,
                                       std::vector<KavSegmentEntry> segments = {})
{
    CKavWriter w(3);
    for (uint32_t t : keyTimes) {
        // Both frames carry the whole second t, so the times {100, 101} read back as 100, 100,
        // 101, 101.
        w.AddVideo(3, 1, 0, t, 0, 64, 48, std::vector<uint8_t>(40, 1));
        w.AddVideo(3, 0, 0, t, 500, 64, 48, std::vector<uint8_t>(20, 2));
    }
    for (const auto& s : segments)
        w.AddSegment(s.channel, s.start, s.end);
    return w.Build();
}

// A channel index puts its one-based number over the fourth and fifth characters of the base name:
// index 4 turns Rec0102 into Rec0502, and index 10 turns vantory into van11ry. Index -1 keeps the
// base name and sets just the extension.
TEST(CKavFileSet, MakePathAndSingleNameChannel)
{
    CKavFileSet set;
    // By default the names come from the running executable.
    EXPECT_EQ(std::filesystem::path(set.GetProgramPath()).filename(), "backup_listfile_test");
    set.SetProgramPath("/media/cd/Rec0102.exe");
    EXPECT_EQ(set.MakePath(-1, "kavlist"), "/media/cd/Rec0102.kavlist");
    EXPECT_EQ(set.MakePath(-1, "kav"), "/media/cd/Rec0102.kav");
    EXPECT_EQ(set.MakePath(0, "kav"), "/media/cd/Rec0102.kav");
    EXPECT_EQ(set.MakePath(4, "kav"), "/media/cd/Rec0502.kav");
    EXPECT_EQ(set.MakePath(63, "kav"), "/media/cd/Rec6402.kav");
    set.SetProgramPath("/opt/vantory");
    EXPECT_EQ(set.MakePath(-1, "kav"), "/opt/vantory.kav");
    EXPECT_EQ(set.MakePath(10, "kav"), "/opt/van11ry.kav");
    set.SetProgramPath("/opt/abc");  // "abc.kav" cannot carry two digits
    EXPECT_EQ(set.MakePath(0, "kav"), "");
    EXPECT_EQ(set.MakePath(64, "kav"), "");

    // The number is read back from the same two characters. Rec1102 gives 11, while 00 and names
    // without digits there, the empty one included, give 1.
    struct Case {
        const char* name;
        int32_t channel;
    } cases[] = {{"Rec0102.kav", 1}, {"Rec0002.kav", 1}, {"Rec1102.kav", 11},
                 {"vantory.kav", 1}, {"a.kav", 1},        {"", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CKavFileSet::ChannelFromSingleName(c.name), c.channel) << c.name;
}

TEST(CKavFileSet, ListFileNamesAreMadeSafe)
{
    // Backslashes become forward slashes. A name that starts with a separator or has a part of
    // exactly two dots is refused with an empty string. Longer parts that hold two dots, as in
    // ..a.kav, are kept.
    struct Case {
        const char* raw;
        const char* safe;
    } cases[] = {
        {"ch1\\a.kav", "ch1/a.kav"}, {"a.kav", "a.kav"},       {" b.kav", " b.kav"},
        {"/etc/passwd", ""},         {"\\abs.kav", ""},        {"../up.kav", ""},
        {"x/../../y.kav", ""},       {"x\\..\\y.kav", ""},     {"", ""},
        {"..a.kav", "..a.kav"},      {"dir/a..b.kav", "dir/a..b.kav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKavFileSet::SafeListName(c.raw), c.safe) << c.raw;
}

TEST(CKavFileSet, ListFileGroupsIdsAndSlots)
{
    CTempFolder folder;
    const auto bytes = FileWithKeyFrames({100, 101});
    folder.Write("one.kav", bytes);
    std::filesystem::create_directory(folder.Path() + "/sub");
    folder.Write("sub/three.kav", bytes);
    // This file exists, so its absence from group 3 comes from the refused name and not from a
    // missing file.
    folder.Write("outside.kav", bytes);
    // Group 1 lists three files but keeps one, as the second is missing and the third has an
    // absolute path. Groups 2 and 4 have no usable count, so neither is loaded although one.kav
    // exists. Group 3 loads in spite of the spaces and the capital letter in its section name.
    folder.WriteList("player.kavlist",
              "[general]\r\ngroup=4\r\n"
              "[group001]\r\nnum=3\r\nkav0001=one.kav\r\nkav0002=missing.kav\r\n"
              "kav0003=/etc/hostname\r\n"
              "[group002]\r\nnum=0\r\nkav0001=one.kav\r\n"
              "[ Group003 ]\r\nnum=2\r\nkav0001=sub\\three.kav\r\nkav0002=sub/../outside.kav\r\n"
              "[group004]\r\nnum=x\r\nkav0001=one.kav\r\n");
    // A single file and numbered files beside it are not used.
    folder.Write("player.kav", bytes);

    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/player");
    ASSERT_EQ(set.Load({}), 1);
    ASSERT_EQ(set.GetGroupCount(), 2);
    EXPECT_EQ(set.GetGroup(0)->GetId(), 0);
    EXPECT_EQ(set.GetGroup(0)->GetNumber(), 1);
    EXPECT_EQ(set.GetGroup(0)->GetFileCount(), 1);
    // The id is the section number less one, so the skipped group 2 leaves slot 1 empty and this
    // group has id 2 and slot 2. GetGroup takes a dense index instead, here 1.
    EXPECT_EQ(set.GetGroup(1)->GetId(), 2);
    EXPECT_EQ(set.GetGroup(1)->GetFileCount(), 1) << "the '..' name is refused";
    EXPECT_EQ(set.GetGroupInSlot(0), set.GetGroup(0));
    EXPECT_EQ(set.GetGroupInSlot(1), nullptr);
    EXPECT_EQ(set.GetGroupInSlot(2), set.GetGroup(1));
    EXPECT_EQ(set.FindGroupById(2), set.GetGroup(1));
    EXPECT_EQ(set.FindGroupById(1), nullptr);
    EXPECT_EQ(set.GetGroup(5), nullptr);
    EXPECT_EQ(set.GetGroupInSlot(64), nullptr);
    // Clear has to empty the slots along with the groups, or slot 0 would still lead to a removed
    // group.
    set.Clear();
    EXPECT_EQ(set.HasGroups(), 0);
    EXPECT_EQ(set.GetGroupInSlot(0), nullptr);
}

TEST(CKavFileSet, ListFileWithoutGroupsLoadsNothingAndStopsThere)
{
    CTempFolder folder;
    // A readable single file lies beside the list, so the answer 0 shows that a list without a
    // usable group count does not fall back to it.
    folder.Write("player.kav", FileWithKeyFrames({100}));
    for (const char* general : {"group=0", "group=abc", "nothing=1"}) {
        folder.WriteList("player.kavlist", std::string("[general]\r\n") + general + "\r\n");
        CKavFileSet set;
        set.SetProgramPath(folder.Path() + "/player");
        EXPECT_EQ(set.Load({}), 0) << general;
    }
}

TEST(CKavFileSet, SingleFileThenNumberedFiles)
{
    CTempFolder folder;
    const auto bytes = FileWithKeyFrames({100});
    {
        folder.Write("Rec1102.kav", bytes);
        CKavFileSet set;
        set.SetProgramPath(folder.Path() + "/Rec1102.exe");
        ASSERT_EQ(set.Load({}), 1);
        ASSERT_EQ(set.GetGroupCount(), 1);
        EXPECT_EQ(set.GetGroup(0)->GetNumber(), 11);
        EXPECT_EQ(set.GetGroup(0)->GetId(), 0);
    }
    // Numbered files for slots 1, 5 and 17 beside Rec0099 (which has no single file).
    for (int n : {2, 6, 18}) {
        char name[32];
        // The digits go where MakePath puts a channel's number: 2 gives Rec0299.kav, the path for
        // channel index 1 of the program Rec0099.
        std::snprintf(name, sizeof name, "Rec%02d99.kav", n);
        folder.Write(name, bytes);
    }
    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/Rec0099");
    ASSERT_EQ(set.Load({}), 1);
    ASSERT_EQ(set.GetGroupCount(), 3);
    const int numbers[] = {2, 6, 18}, slots[] = {1, 5, 17};
    // Ids count the files found, while slots follow the file number less one, so the third file
    // has id 2 but slot 17. In a list file both come from the section number.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.GetGroup(i)->GetId(), i);
        EXPECT_EQ(set.GetGroup(i)->GetNumber(), numbers[i]);
        EXPECT_EQ(set.GetGroupInSlot(slots[i]), set.GetGroup(i));
    }

    // Twenty numbered files: only the first sixteen found are loaded.
    for (int n = 20; n < 40; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Rec%02d77.kav", n);
        folder.Write(name, bytes);
    }
    CKavFileSet many;
    many.SetProgramPath(folder.Path() + "/Rec0077");
    ASSERT_EQ(many.Load({}), 1);
    // Files are taken in rising order from number 20, so the sixteenth is 20 + 15 = 35.
    EXPECT_EQ(many.GetGroupCount(), 16);
    EXPECT_EQ(many.GetGroup(15)->GetNumber(), 35);

    CKavFileSet none;
    none.SetProgramPath(folder.Path() + "/Nothing");
    EXPECT_EQ(none.Load({}), 0);
}

TEST(CKavFileSet, PathsFromTheCaller)
{
    CTempFolder folder;
    const std::string a = folder.Write("a.kav", FileWithKeyFrames({100}));
    const std::string b = folder.Write("b.kav", FileWithKeyFrames({200}));
    CKavFileSet set;
    set.SetProgramPath(folder.Path() + "/player");
    // The missing file and the folder are skipped, yet their places still count. b.kav is fourth
    // in the list, so it gets number 4 and slot 3, but id 1 as the second group loaded.
    ASSERT_EQ(set.Load({a, folder.Path() + "/missing.kav", folder.Path(), b}), 1);
    ASSERT_EQ(set.GetGroupCount(), 2);
    EXPECT_EQ(set.GetGroup(0)->GetNumber(), 1);
    EXPECT_EQ(set.GetGroup(1)->GetNumber(), 4);
    EXPECT_EQ(set.GetGroup(1)->GetId(), 1);
    EXPECT_EQ(set.GetGroupInSlot(3), set.GetGroup(1));
}

// A group of files from the writer, opened in a temporary folder.
struct GroupFixture {
    CTempFolder folder;
    CFileGroup group{1, 0};
    void Add(const std::vector<uint8_t>& bytes)
    {
        const std::string name = "f" + std::to_string(group.GetFileCount()) + ".kav";
        auto file = std::make_unique<CKavFile>(folder.Write(name, bytes), name, 1, 0);
        // A failed assertion leaves Add but not the calling test, which then goes on with a group
        // that lacks this file.
        ASSERT_EQ(file->Open(), 1);
        group.AddFile(std::move(file));
    }
    // Returns the second of the next frame of kind 1, or 0 when the group has no more. The frame
    // is consumed, so a call also moves the reader past it.
    uint32_t NextKeyTime()
    {
        for (;;) {
            auto frame = group.ReadNextFrame();
            if (!frame)
                return 0;
            if (frame->GetInfo().kind == 1)
                return frame->GetInfo().time;
        }
    }
};

TEST(CFileGroup, ReadingCrossesFilesAndSkipsEmptyOnes)
{
    GroupFixture g;
    g.Add(FileWithKeyFrames({100, 101}));
    g.Add(FileWithKeyFrames({}));  // a file without frames in the middle
    g.Add(FileWithKeyFrames({200, 201}));
    std::vector<uint32_t> times;
    while (auto frame = g.group.ReadNextFrame())
        times.push_back(frame->GetInfo().time);
    EXPECT_EQ(times, (std::vector<uint32_t>{100, 100, 101, 101, 200, 200, 201, 201}));
    // The index counts the empty file in the middle, although reading passed over it without
    // ending early.
    EXPECT_EQ(g.group.GetCurrentFileIndex(), 2);
    EXPECT_EQ(g.group.IsAtEdge(), 1);
}

TEST(CFileGroup, SeekToTimeAcrossFiles)
{
    GroupFixture g;
    g.Add(FileWithKeyFrames({100, 102, 104}));
    g.Add(FileWithKeyFrames({200, 202}));
    // The file column is checked right after the seek, before a read can cross into another file.
    // A nextKey of 0 means that no key frame follows.
    struct Case {
        uint32_t t;
        int later, toEnd;
        int32_t file;
        uint32_t nextKey;
    } cases[] = {
        {50, 1, 0, 0, 100},   // before everything: first key frame
        {102, 1, 0, 0, 102},  // exact key frame
        {103, 1, 0, 0, 104},  // later key frame
        {103, 0, 0, 0, 102},  // earlier key frame
        {150, 1, 0, 1, 200},  // between files, forward: next file's first
        {150, 0, 0, 0, 104},  // between files, backward: previous file's last
        {201, 1, 0, 1, 202},
        {300, 1, 1, 1, 202},  // after the end, to-end: last key frame
        {300, 1, 0, 1, 0},    // after the end: frame-data end, nothing more
    };
    for (const auto& c : cases) {
        // NextKeyTime moved the reader in the round before, so it goes back to the first key frame
        // and the cases start alike.
        g.group.SeekToTime(0, 1, 0);
        EXPECT_EQ(g.group.SeekToTime(c.t, c.later, c.toEnd), 1);
        EXPECT_EQ(g.group.GetCurrentFileIndex(), c.file) << c.t;
        EXPECT_EQ(g.NextKeyTime(), c.nextKey) << c.t << " later " << c.later;
    }
}

TEST(CFileGroup, KeyFrameNumbersAndEdges)
{
    GroupFixture g;
    g.Add(FileWithKeyFrames({100, 102, 104}));
    g.Add(FileWithKeyFrames({200, 202}));
    EXPECT_EQ(g.group.GetTotalKeyFrames(), 5);

    // Numbers run on across the files, 0 to 2 in the first and 3 to 4 in the second. The answer is
    // 1 at the first and last key frame, clamped or not, and 0 between them. The clamped number is
    // written back through the pointer, so 99 becomes 4.
    struct Case {
        int32_t n;
        int answer;
        int32_t clamped;
        uint32_t key;
    } cases[] = {{-5, 1, 0, 100}, {0, 1, 0, 100}, {2, 0, 2, 104},
                 {3, 0, 3, 200},  {4, 1, 4, 202}, {99, 1, 4, 202}};
    for (const auto& c : cases) {
        int32_t n = c.n;
        EXPECT_EQ(g.group.SeekToFrameIndex(&n), c.answer) << c.n;
        EXPECT_EQ(n, c.clamped) << c.n;
        EXPECT_EQ(g.NextKeyTime(), c.key) << c.n;
    }

    // Which edge the reader stands at: start, end, either.
    auto edges = [&] {
        return std::array<int, 3>{g.group.IsAtStart(), g.group.IsAtEnd(), g.group.IsAtEdge()};
    };
    int32_t n = 0;
    g.group.SeekToFrameIndex(&n);
    EXPECT_EQ(edges(), (std::array<int, 3>{1, 0, 1})) << "start of the first file";
    g.group.ReadNextFrame();
    EXPECT_EQ(edges(), (std::array<int, 3>{1, 0, 1})) << "inside the first group of pictures";
    g.NextKeyTime();  // now inside the second group of pictures
    EXPECT_EQ(edges(), (std::array<int, 3>{0, 0, 0}));
    n = 3;
    g.group.SeekToFrameIndex(&n);
    EXPECT_EQ(g.group.GetCurrentKeyFrameNumber(0), 2) << "the key frame before the position";
    EXPECT_EQ(edges(), (std::array<int, 3>{0, 0, 0})) << "start of the last file";
    while (g.group.ReadNextFrame()) {
    }
    EXPECT_EQ(edges(), (std::array<int, 3>{0, 1, 1})) << "end of the last file";

    // Files without frames before the first real one hold nothing to read:
    // backward reading has nothing more once it is in the first real group.
    GroupFixture leading;
    leading.Add(FileWithKeyFrames({}));
    leading.Add(FileWithKeyFrames({100, 102}));
    n = 0;
    leading.group.SeekToFrameIndex(&n);
    EXPECT_EQ(leading.NextKeyTime(), 100u);
    EXPECT_EQ(leading.group.GetCurrentFileIndex(), 1);
    EXPECT_EQ(leading.group.IsAtStart(), 1);
    EXPECT_EQ(leading.NextKeyTime(), 102u);
    EXPECT_EQ(leading.group.IsAtStart(), 0);
    // The reader of g still stands at the end, in the group of pictures of key frame 4. Argument 1
    // gives that number and 0 the one before it.
    EXPECT_EQ(g.group.GetCurrentKeyFrameNumber(1), 4);
    EXPECT_EQ(g.group.GetCurrentKeyFrameNumber(0), 3);
}

TEST(CFileGroup, SegmentsAndNextRecordingTime)
{
    GroupFixture g;
    // The segment starts on the file's key frame, so opening the file does not move its start. The
    // gap from 200 to 300 keeps the two segments apart in the merged list.
    g.Add(FileWithKeyFrames({100}, {{1, 100, 200}}));
    g.Add(FileWithKeyFrames({300}, {{1, 300, 400}}));
    EXPECT_EQ(g.group.GetSegmentCount(), 2);
    ASSERT_EQ(g.group.GetMergedSegments().size(), 2u);
    // In the gap at 250, forward gives the next start, 300, and backward the previous end, 200. A
    // time inside a segment comes back unchanged, as does one with no recording left in that
    // direction, such as 450 forward.
    struct Case {
        uint32_t t;
        int forward;
        uint32_t next;
    } cases[] = {{250, 1, 300}, {250, 0, 200}, {150, 1, 150}, {450, 1, 450}, {50, 0, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(g.group.NextRecordingTime(c.t, c.forward), c.next) << c.t;
    EXPECT_EQ(g.group.ContainsTime(350), 1);
    EXPECT_EQ(g.group.ContainsTime(250), 0);
    EXPECT_EQ(g.group.HasSegmentStartAt(300), 1);
    // The second argument is the direction. The limit itself counts as beyond: 400 forward and 100
    // backward give 1, but 399 forward gives 0.
    EXPECT_EQ(g.group.IsBeyondRecording(0, 1), 0);
    EXPECT_EQ(g.group.IsBeyondRecording(400, 1), 1);
    EXPECT_EQ(g.group.IsBeyondRecording(399, 1), 0);
    EXPECT_EQ(g.group.IsBeyondRecording(100, 0), 1);
    EXPECT_EQ(g.group.GetLastSegmentEnd(), 400u);

    CFileGroup empty(3, 2);
    EXPECT_EQ(empty.ReadNextFrame(), nullptr);
    EXPECT_TRUE(empty.GetMergedSegments().empty());
    EXPECT_EQ(empty.IsBeyondRecording(10, 1), 1);
    EXPECT_EQ(empty.GetChannelNumber(), 3);
    EXPECT_EQ(empty.GetViewIndex(), 1);
    EXPECT_EQ(empty.GetMapKey(), nullptr);
    EXPECT_EQ(empty.IsAtEdge(), 0);
    EXPECT_EQ(empty.IsAtStart() + empty.IsAtEnd(), 0);
}

}  // namespace

namespace {

std::vector<uint8_t> EncryptedFile(const char* passPhrase, uint32_t t)
{
    CKavWriter w(3);
    w.passPhrase = passPhrase;
    w.AddVideo(3, 1, 0, t, 0, 64, 48, std::vector<uint8_t>(40, 1));
    w.AddMetadata(2, t, "<format>GPRMC</format><content>$GPRMC,1,A</content>");
    return w.Build();
}

TEST(CFileGroup, PassPhraseMustOpenEveryFileAndUnlocksTheMetadata)
{
    {
        GroupFixture g;
        g.Add(EncryptedFile("pw", 100));
        g.Add(EncryptedFile("pw", 200));
        EXPECT_EQ(g.group.IsEncrypted(), 1);
        EXPECT_EQ(g.group.CheckPassword("bad"), 0);
        EXPECT_EQ(g.group.CheckPassword("pw"), 1);
        EXPECT_EQ(g.group.HasFormatText(), 1);
        std::string format = "untouched", content;
        g.group.GetFormatText(100, &format, &content);
        EXPECT_EQ(format, "GPRMC");
        EXPECT_EQ(content, "$GPRMC,1,A");
        auto frame = g.group.ReadNextFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetPayloadLength(), 40);
        EXPECT_EQ(frame->GetPayload()[0], 1) << "payload decrypted";
    }
    {
        GroupFixture g;
        g.Add(EncryptedFile("pw", 100));
        // The first file accepts pw, but a single refusal makes the whole group's answer 0.
        g.Add(EncryptedFile("other", 200));
        EXPECT_EQ(g.group.CheckPassword("pw"), 0) << "the second file refuses it";
    }
    CFileGroup empty(1, 0);
    EXPECT_EQ(empty.CheckPassword("pw"), 0);
    EXPECT_EQ(empty.HasFormatText(), 0);
    // A lookup that finds nothing leaves its outputs as they were, so the starting values must
    // survive the call.
    std::string label = "untouched";
    std::u16string text = u"untouched";
    empty.GetMetaText(100, &label, &text);
    EXPECT_EQ(label, "untouched");
    EXPECT_EQ(text, u"untouched");
}

}  // namespace

// Damaged and unusual files through the group reader: an unreadable header in
// the middle of a file, a frame that cannot be decrypted, an empty metadata
// text in an encrypted file, files cut short at the end, and seeks in groups
// whose first or last file has no key frame. Every damage is written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "KavTestFiles.h"
#include "backup/CFileGroup.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/FrameDigest.h"

namespace {

constexpr int kPerKey = 4;  // frames after each key frame

// keys groups of pictures, one a second from start: a key frame and kPerKey
// frames 40 ms apart after it.
CKavWriter Recording(uint32_t start, int keys, int version = 3)
{
    CKavWriter w(version);
    for (int k = 0; k < keys; ++k) {
        for (int j = 0; j <= kPerKey; ++j) {
            std::vector<uint8_t> payload(100 + j, uint8_t(k * 16 + j));
            w.AddVideo(3, j == 0 ? 1 : 0, 0, start + uint32_t(k), uint32_t(j * 40), 64, 48,
                       std::move(payload));
        }
    }
    return w;
}

using FrameId = std::pair<uint32_t, uint32_t>;  // time, milliseconds

FrameId IdOf(uint32_t start, int frame)
{
    return {start + uint32_t(frame / (kPerKey + 1)), uint32_t(frame % (kPerKey + 1) * 40)};
}

std::vector<FrameId> Ids(uint32_t start, int from, int to)
{
    std::vector<FrameId> ids;
    for (int i = from; i < to; ++i)
        ids.push_back(IdOf(start, i));
    return ids;
}

std::vector<FrameId> operator+(std::vector<FrameId> a, const std::vector<FrameId>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Group {
    CTempFolder folder;
    CFileGroup group{1, 0};
    void Add(const std::vector<uint8_t>& bytes, const char* pass = nullptr)
    {
        const std::string name = "f" + std::to_string(group.GetFileCount()) + ".kav";
        auto file = std::make_unique<CKavFile>(folder.Write(name, bytes), name, 1, 0);
        ASSERT_EQ(file->Open(), 1);
        if (pass) {
            ASSERT_EQ(file->CheckPassword(pass), 1);
        }
        group.AddFile(std::move(file));
    }
    std::vector<FrameId> ReadAll() { return ReadFrameIds(group); }
};

TEST(DamagedFile, UnreadableHeaderResumesAtTheNextKeyFrame)
{
    constexpr int kKeys = 6, kFrames = kKeys * (kPerKey + 1);
    struct Case {
        const char* what;
        int first, last;  // zeros from first's header into last's payload
        bool secondFile;
        std::vector<FrameId> expected;
    } cases[] = {
        {"inside one group of pictures", 7, 8, true,
         Ids(100, 0, 7) + Ids(100, 10, kFrames) + Ids(200, 0, 10)},
        {"over a key frame: on to the one after", 8, 11, true,
         Ids(100, 0, 8) + Ids(100, 15, kFrames) + Ids(200, 0, 10)},
        {"after the last key frame: the next file", 26, 28, true,
         Ids(100, 0, 26) + Ids(200, 0, 10)},
        {"after the last key frame of the last file", 26, 28, false, Ids(100, 0, 26)},
    };
    for (const Case& c : cases) {
        CKavWriter w = Recording(100, kKeys);
        std::vector<uint8_t> bytes = w.Build();
        const std::vector<uint32_t>& at = w.FrameOffsets();
        std::fill(bytes.begin() + at[size_t(c.first)], bytes.begin() + at[size_t(c.last)] + 60, 0);
        Group g;
        g.Add(bytes);
        if (c.secondFile)
            g.Add(Recording(200, 2).Build());
        EXPECT_EQ(g.ReadAll(), c.expected) << c.what;
        // A reader that has nothing more says so: the play does not wait on it.
        EXPECT_EQ(g.group.IsAtEnd(), 1) << c.what;
        EXPECT_EQ(g.group.ReadNextFrame(), nullptr) << c.what;
    }
}

TEST(DamagedFile, FrameThatCannotBeDecryptedIsSkippedAlone)
{
    CKavWriter first = Recording(100, 2);
    first.passPhrase = std::string("pw");
    std::vector<uint8_t> bytes = first.Build();
    // The last ciphertext byte of frame 2: its padding no longer checks.
    bytes[first.FrameOffsets()[3] - 1] ^= 0x5A;
    CKavWriter second = Recording(200, 2);
    second.passPhrase = std::string("pw");
    Group g;
    g.Add(bytes, "pw");
    g.Add(second.Build(), "pw");
    EXPECT_EQ(g.ReadAll(), Ids(100, 0, 2) + Ids(100, 3, 10) + Ids(200, 0, 10));
}

TEST(DamagedFile, EmptyMetadataTextDoesNotStopTheScan)
{
    for (const char* pass : {static_cast<const char*>(nullptr), "pw"}) {
        CKavWriter w = Recording(100, 1);
        if (pass)
            w.passPhrase = std::string(pass);
        const char* texts[] = {"<format>A</format><content>1</content>", "",
                               "<format>C</format><content>3</content>",
                               "<format>D</format><content>4</content>"};
        for (uint32_t i = 0; i < 4; ++i)
            w.AddMetadata(2, 100 + i, texts[i]);
        CTempFolder folder;
        auto file = OpenWriter(folder, w);
        ASSERT_TRUE(file);
        if (pass) {
            ASSERT_EQ(file->CheckPassword(pass), 1);
        }
        ASSERT_NE(file->GetMetaIndex(), nullptr);
        EXPECT_EQ(file->GetMetaIndex()->GetFormatCount(), 4) << (pass ? "encrypted" : "plain");
        std::string format, content;
        file->GetMetaIndex()->GetFormatText(103, &format, &content);
        EXPECT_EQ(format, "D") << (pass ? "encrypted" : "plain");
    }
}

TEST(CutFile, FramesBeforeTheCutStillPlay)
{
    constexpr int kKeys = 4, kFrames = kKeys * (kPerKey + 1);
    for (const int version : {1, 2, 3}) {
        CKavWriter w = Recording(1000, kKeys, version);
        const std::vector<uint8_t> whole = w.Build();
        const std::vector<uint32_t>& at = w.FrameOffsets();
        const size_t framesEnd = at.back() + size_t(w.HeaderSize()) + 100 + kPerKey;
        struct Cut {
            const char* what;
            size_t length;
            int complete;  // frames wholly inside the cut file
        } cuts[] = {
            {"one byte off the tail", whole.size() - 1, kFrames},
            {"eleven bytes off the tail", whole.size() - 11, kFrames},
            {"the index and all after it", framesEnd, kFrames},
            {"inside frame 13", at[13] + 20, 13},
            {"inside the first frame", 30, 0},
        };
        for (const Cut& cut : cuts) {
            const std::string what = std::string(cut.what) + ", version " + std::to_string(version);
            std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(cut.length));
            Group g;
            g.Add(bytes);
            CKavFile* file = g.group.GetFile(0);
            EXPECT_TRUE(file->WasScanned()) << what;
            if (cut.complete > 0) {
                EXPECT_EQ(file->GetHeaderSize(), w.HeaderSize()) << what;
            }
            EXPECT_EQ(file->GetChannelNumber(), 1) << what;
            const int keys = (cut.complete + kPerKey) / (kPerKey + 1);
            EXPECT_EQ(int(file->GetFrameIndex()->GetEntryCount()), keys) << what;
            const int32_t segments = file->GetSegmentList()->GetCount();
            EXPECT_EQ(segments, cut.complete > 0 ? 1 : 0) << what;
            if (segments == 1) {
                EXPECT_EQ(file->GetSegmentList()->GetSegments()[0].start, 1000u) << what;
                EXPECT_EQ(file->GetSegmentList()->GetSegments()[0].end,
                          IdOf(1000, cut.complete - 1).first)
                    << what;
                EXPECT_EQ(file->GetFrameIndex()->GetFirstFrameWidth(), version == 1 ? 352 : 64)
                    << what;
            }
            EXPECT_EQ(g.ReadAll(), Ids(1000, 0, cut.complete)) << what;
            EXPECT_EQ(g.group.IsAtEnd(), 1) << what;
        }
    }
}

// Without its trailer an encrypted file keeps what its frames tell: it is
// encrypted (so the pass phrase is asked), the phrase is checked on its
// frames, and its frames are found by their headers; nothing is read before
// the phrase opens it, and its ciphertext is never read as frames of an
// older header form.
TEST(CutFile, EncryptedFileWithoutItsTrailerStaysEncrypted)
{
    CKavWriter w(3);
    w.passPhrase = "secret";
    for (int k = 0; k < 6; ++k)
        w.AddVideo(3, 1, 0, 1000 + uint32_t(k), 0, 64, 48, std::vector<uint8_t>(40'000, uint8_t(k)));
    const std::vector<uint8_t> whole = w.Build();
    const std::vector<FrameId> all = {{1000, 0}, {1001, 0}, {1002, 0},
                                      {1003, 0}, {1004, 0}, {1005, 0}};
    const struct {
        size_t cut;
        std::vector<FrameId> frames;
    } cases[] = {
        {1, all},
        {10, all},
        // 100 bytes short of the fourth frame: inside the third one's payload.
        {whole.size() - (w.FrameOffsets()[3] - 100), {all.begin(), all.begin() + 2}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes(whole.begin(), whole.end() - long(c.cut));
        {
            Group g;
            g.Add(bytes);
            CKavFile* file = g.group.GetFile(0);
            EXPECT_TRUE(file->WasScanned()) << c.cut;
            EXPECT_TRUE(file->ScanFoundVersion3()) << c.cut;
            EXPECT_EQ(file->IsEncrypted(), 1) << c.cut;
            EXPECT_EQ(file->GetHeaderSize(), 53) << c.cut;
            EXPECT_EQ(file->GetFrameIndex()->GetEntryCount(), c.frames.size()) << c.cut;
            EXPECT_EQ(file->IsReadable(), 0) << c.cut;
            EXPECT_TRUE(g.ReadAll().empty()) << c.cut;
            EXPECT_EQ(file->CheckPassword("wrong"), 0) << c.cut;
            EXPECT_EQ(file->CheckPassword(""), 0) << c.cut;
        }
        Group g;
        g.Add(bytes, "secret");
        std::vector<FrameId> read;
        while (auto frame = g.group.ReadNextFrame()) {
            EXPECT_EQ(CheckFrameDigest(*frame), 1) << c.cut;
            read.push_back({frame->GetInfo().time, frame->GetInfo().milliseconds});
        }
        EXPECT_EQ(read, c.frames) << c.cut;
    }
}

TEST(CutFile, TailWhoseIndexDoesNotRiseIsNotUsed)
{
    struct Case {
        const char* what;
        std::vector<KavIndexEntry> (*index)(const std::vector<uint32_t>& at);
    } cases[] = {
        {"offsets fall", [](const std::vector<uint32_t>& at) {
             return std::vector<KavIndexEntry>{{at[5], 1001}, {at[0], 1002}};
         }},
        {"times fall", [](const std::vector<uint32_t>& at) {
             return std::vector<KavIndexEntry>{{at[0], 1001}, {at[5], 1000}};
         }},
        {"offset beyond the frames", [](const std::vector<uint32_t>&) {
             return std::vector<KavIndexEntry>{{0, 1000}, {0x7000000, 1001}};
         }},
    };
    for (const Case& c : cases) {
        CKavWriter w = Recording(1000, 3);
        w.Build();
        w.SetIndex(c.index(w.FrameOffsets()));
        Group g;
        g.Add(w.Build());
        CKavFile* file = g.group.GetFile(0);
        EXPECT_TRUE(file->WasScanned()) << c.what;
        EXPECT_EQ(file->GetFrameIndex()->GetEntryCount(), 3u) << c.what;
        EXPECT_EQ(g.ReadAll(), Ids(1000, 0, 15)) << c.what;
    }
    // An intact file is read by its tail.
    Group intact;
    intact.Add(Recording(1000, 3).Build());
    EXPECT_FALSE(intact.group.GetFile(0)->WasScanned());
}

TEST(CutFile, SeeksChooseAmongFilesWithKeyFrames)
{
    const std::vector<uint8_t> cutEmpty(30, 0);  // no frame, no tail
    Group g;
    g.Add(cutEmpty);
    g.Add(Recording(100, 5).Build());
    g.Add(Recording(200, 5).Build());
    g.Add(cutEmpty);
    struct Case {
        uint32_t t;
        int later, toEnd;
        int32_t file;
        std::vector<FrameId> next;  // the next two frames read
    } cases[] = {
        {50, 1, 0, 1, {{100, 0}, {100, 40}}},   // before the recording
        {102, 1, 0, 1, {{102, 0}, {102, 40}}},  // inside
        {150, 1, 0, 2, {{200, 0}, {200, 40}}},  // between the files
        {300, 1, 1, 2, {{204, 0}, {204, 40}}},  // after the end, to the end
        {300, 1, 0, 2, {}},                     // after the end: nothing more
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.group.SeekToTime(c.t, c.later, c.toEnd), 1);
        EXPECT_EQ(g.group.GetCurrentFileIndex(), c.file) << c.t;
        std::vector<FrameId> next;
        for (int i = 0; i < 2; ++i)
            if (auto frame = g.group.ReadNextFrame())
                next.push_back({frame->GetInfo().time, frame->GetInfo().milliseconds});
        EXPECT_EQ(next, c.next) << c.t << " to-end " << c.toEnd;
    }
}

}  // namespace

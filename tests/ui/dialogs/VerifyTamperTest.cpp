// Altered copies of demo-set files (plain and encrypted) and of signed
// test-writer files through the verification dialog: every alteration reads
// anything but NORMAL, with the verdict each one must give; the unchanged
// files read NORMAL. One dialog run checks the whole table, one row a case.
#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../backup/KavTestFiles.h"
#include "backup/CKavFile.h"
#include "backup/CKavFileSet.h"
#include "backup/KavCoding.h"
#include "support/CKavWriter.h"
#include "support/KavEncoding.h"
#include "support/KavTestKey.h"
#include "tools/demoset/CDemoSetWriter.h"
#include "ui/dialogs/CVerifyDlg.h"

namespace {

// Unix seconds of the writer file's first frame, 2023-11-14 22:13:20 UTC. The other times in that
// file are offsets from it, so an expected verdict can be worked out by hand.
constexpr uint32_t kStart = 1'700'000'000;
// Bytes in front of every stored payload. A flip at at + kHeader + n therefore lands in the
// payload, and any smaller offset lands in the header, where FlipDigest works.
constexpr size_t kHeader = 53;
const char* const kPass = "demo";

// One record (frame, mask record or metadata frame) as the bytes hold it,
// found by its header's total length alone.
struct Record {
    // Offset of the header's first byte, counted from the start of the file.
    size_t at;
    uint8_t stream;
    uint8_t kind;
    // Decoded from the marker at header byte 6. Forged() turns it into the verdict expected for a
    // change in this record.
    uint32_t time;
    // Payload bytes as stored, that is the header's total length less the 53 header bytes. Offsets
    // for a flip must stay below it, or the change hits the next record.
    size_t stored;
    // Set by position alone: true when the record starts at or after the end of the frame data.
    bool metadata;
};

// A pristine file: its bytes and the records of its frame data and metadata
// region, in file order.
struct Pristine {
    std::vector<uint8_t> bytes;
    std::vector<Record> records;
    // Where the key-frame index starts: right after the metadata region if there is one, otherwise
    // right after the frame data.
    size_t indexOffset = 0;
    // Stays 0 for the demo files, and kCutInTrailer takes that 0 to mean there is no signature
    // block to cut into.
    size_t signatureOffset = 0;  // signed writer files only

    // Returns the nth match, counted from 0. The count goes down only on a match, because && skips
    // the decrement otherwise: with nth 2 the matches see 2, 1 and 0, and the third is returned.
    // The reference points into records, which the index-entry case relies on to find the
    // neighbouring record.
    const Record& Find(const std::function<bool(const Record&)>& match, int nth = 0) const
    {
        for (const Record& r : records)
            if (match(r) && nth-- == 0)
                return r;
        // ADD_FAILURE marks the test failed but does not leave the function, so a record must
        // still be returned. The list must hold at least one.
        ADD_FAILURE() << "no such record";
        return records.front();
    }
};

// Steps from header to header by the big-endian total length at byte 21, which includes the header
// itself. A total of 953 means 900 payload bytes and the next record 953 bytes further on.
// Payloads are not looked at, so encrypted files are walked the same way.
std::vector<Record> WalkRecords(const std::vector<uint8_t>& bytes, size_t end, size_t metaStart)
{
    std::vector<Record> records;
    // The bound keeps a whole header readable before any of its fields is touched.
    for (size_t at = 0; at + kHeader <= end;) {
        const uint8_t* h = bytes.data() + at;
        const size_t total = kav::ReadBe32(h + 21);
        // A total below 53 would make the stored size wrap around, and 0 would never advance. One
        // that passes the end would describe bytes outside the region. Either ends the walk with
        // the records found so far.
        if (total < kHeader || at + total > end)
            break;
        records.push_back({at, h[1], h[4], kav::DecodeMarker(h + 6), total - kHeader, at >= metaStart});
        at += total;
    }
    return records;
}

// Reads the raw bytes first, then opens the same file through CKavFile only to learn where its
// regions end. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value. If the file cannot be opened, the result is empty.
Pristine Describe(const std::string& path)
{
    Pristine p;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return p;
    // c is an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        p.bytes.push_back(uint8_t(c));
    std::fclose(f);
    CKavFile file(path, path, 1, 0);
    EXPECT_TRUE(file.Open());
    EXPECT_FALSE(file.WasScanned());
    const size_t frameEnd = size_t(file.GetFrameDataEnd());
    p.indexOffset = file.HasMetadata() ? size_t(file.GetMetadataEnd()) : frameEnd;
    // Without metadata the third argument equals the end of the walk, so no record can be flagged
    // as metadata.
    p.records = WalkRecords(p.bytes, p.indexOffset, file.HasMetadata() ? frameEnd : p.indexOffset);
    return p;
}

// The watermark verdict for a record of this time. gmtime_r keeps it in UTC, so the expected text
// does not depend on the machine's time zone. Forged(kStart + 106) gives "FORGED-2023-11-14
// 22:15:06".
std::string Forged(uint32_t time)
{
    const std::time_t t = std::time_t(time);
    std::tm c{};
    gmtime_r(&t, &c);
    char text[64];
    std::strftime(text, sizeof text, "FORGED-%Y-%m-%d %H:%M:%S", &c);
    return text;
}

// A signed writer file with what the demo set lacks: non-key frames before
// the first key frame, a mask record whose time differs from its frame's,
// audio, and both kinds of metadata.
std::vector<uint8_t> SignedWriterFile(bool encrypt, size_t* signatureOffset)
{
    CKavWriter writer(3);
    std::vector<uint8_t> pixels(900);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31 + 7);
    // Three frames with the key flags at 0, at seconds 0 to 2, ahead of the first key frame at
    // second 3.
    for (int i = 0; i < 3; ++i)
        writer.AddVideo(3, 0, 0, kStart + uint32_t(i), 0, 64, 48, pixels);
    // Key frames fall on seconds 3, 6 and 9. Each brings a mask record stamped 100 seconds later,
    // so a verdict that took the frame's time instead of the mask record's would be noticed.
    for (int second = 3; second < 12; ++second) {
        const bool key = second % 3 == 0;
        writer.AddVideo(3, key ? 1 : 0, key ? 1 : 0, kStart + uint32_t(second), 0, 64, 48, pixels);
        if (key)
            writer.AddMaskRecord(kStart + uint32_t(second) + 100, 0, {{1, 4, 4, 20, 10}, {0, 30, 8, 12, 12}});
        writer.AddAudio(1, 1, 16, 8, kStart + uint32_t(second), 0, std::vector<uint8_t>(320, 0x55));
    }
    // The first argument is the kind that the cases select on: the signed text page case looks for
    // metadata of kind 1, the second of these two.
    writer.AddMetadata(2, kStart + 4, "<format>GPRMC</format><content>$GPRMC,000000,A</content>");
    writer.AddMetadata(1, kStart + 6, "<content>Till 1  item 01  1.00 EUR\nTill 1  item 02  2.00 EUR\n</content>");
    writer.channelTitle = "Writer";
    if (encrypt)
        writer.passPhrase = kPass;
    // The block is reserved with zeros before Build so that the layout already has room for it.
    // Signing comes last, on the finished bytes, at the offset the writer reports after building.
    writer.signature.assign(kavsig::kBlockLength, 0);
    std::vector<uint8_t> bytes = writer.Build();
    EXPECT_TRUE(SignKavImage(bytes, writer.SignatureOffset()));
    *signatureOffset = writer.SignatureOffset();
    return bytes;
}

// Names a pristine file and serves as the key of the fixture's cache. The numbers are demo
// channels; the two signed sources come from SignedWriterFile.
enum class Source { Plain1, Plain2, Plain3, Plain4, Encrypted1, Encrypted2, Encrypted4, Signed, SignedEncrypted };

// Alters the bytes of a copy; answers the watermark verdict it must give.
using Alteration = std::function<std::string(std::vector<uint8_t>&, const Pristine&)>;

// One row of the table. The expected watermark is not stored here: the alteration returns it,
// since it often depends on the time of the record it picked. An unchanged file expects NORMAL.
struct TamperCase {
    const char* what;
    Source source;
    Alteration alter;  // empty: the file unchanged
    const char* signature;  // expected signature column
};

// The key-frame index block's length set to a marker-coded 0.
void ZeroIndexCount(std::vector<uint8_t>& b, const Pristine& p)
{
    std::vector<uint8_t> zero;
    kavwrite::PutMarker(zero, 0);
    // Written over the old length in place. The file keeps its size and the entries behind the
    // length stay where they were.
    std::copy(zero.begin(), zero.end(), b.begin() + std::ptrdiff_t(p.indexOffset));
}

// Declared early because the lambda below uses it before its definition.
bool IsKey(const Record& r);

// No key frame left in the index, and a payload byte changed where no check
// would look without one.
const Alteration kNoIndexAndForged = [](std::vector<uint8_t>& b, const Pristine& p) {
    ZeroIndexCount(b, p);
    // The second key frame, payload byte 9. The verdict is still "Failed" and not a FORGED time,
    // because the missing index decides it.
    b[p.Find(IsKey, 1).at + kHeader + 9] ^= 0x20;
    return std::string("Failed");
};

// Mask records are told apart by kind 0xA1, whatever their stream byte says.
bool IsVideo(const Record& r) { return !r.metadata && r.stream == 0xE0 && r.kind != 0xA1; }
// Goes through IsVideo because kind 1 also occurs among the metadata records.
bool IsKey(const Record& r) { return IsVideo(r) && r.kind == 1; }
bool IsMask(const Record& r) { return !r.metadata && r.kind == 0xA1; }

// Changes one bit of the nth matching record's payload and expects the verdict to name that
// record's own time. An XOR changes the byte whatever its value. The lambda captures by copy,
// since it runs long after this call has returned.
Alteration FlipPayload(std::function<bool(const Record&)> match, int nth = 0, size_t into = 5)
{
    return [=](std::vector<uint8_t>& b, const Pristine& p) {
        const Record& r = p.Find(match, nth);
        b[r.at + kHeader + into] ^= 0x20;
        return Forged(r.time);
    };
}

// Leaves the payload alone and changes a byte at header offset 40, inside the stored digest. The
// expected verdict is the same as for a changed payload, because the two no longer agree either
// way.
Alteration FlipDigest(std::function<bool(const Record&)> match)
{
    return [=](std::vector<uint8_t>& b, const Pristine& p) {
        const Record& r = p.Find(match);
        b[r.at + 33 + 7] ^= 0x01;
        return Forged(r.time);
    };
}

// The file cut to the length the function gives.
Alteration Cut(std::function<size_t(const Pristine&)> length)
{
    return [=](std::vector<uint8_t>& b, const Pristine& p) {
        // The length must be below the current size, since resize would otherwise append zeros
        // instead of cutting.
        b.resize(length(p));
        return std::string("Failed");
    };
}

const Alteration kCutOneByte = Cut([](const Pristine& p) { return p.bytes.size() - 1; });
const Alteration kCutTail = Cut([](const Pristine& p) { return p.bytes.size() - 10; });
// With a signature, the cut falls 20 bytes into its block. Without one it falls halfway between
// the index start and the file end: an index at 1000 in a file of 1200 bytes is cut at 1100.
const Alteration kCutInTrailer = Cut([](const Pristine& p) {
    return p.signatureOffset ? p.signatureOffset + 20 : (p.indexOffset + p.bytes.size()) / 2;
});
// Takes the middle record and keeps its header and half of its payload.
const Alteration kCutInPayload = Cut([](const Pristine& p) {
    const Record& r = p.records[p.records.size() / 2];
    return r.at + kHeader + r.stored / 2;
});
// Ends exactly where the middle record would begin. Every remaining record is whole, so only the
// missing end can give the cut away.
const Alteration kCutAtBoundary = Cut([](const Pristine& p) { return p.records[p.records.size() / 2].at; });

class VerifyTamperTest : public ::testing::Test {
protected:
    // Writes both demo sets once for the whole suite. The encrypted one uses kPass, the same
    // phrase the dialog is given later.
    static void SetUpTestSuite()
    {
        s_demo = std::make_unique<CTempFolder>();
        ASSERT_TRUE(CDemoSetWriter(s_demo->Path() + "", "").Write());
        s_encrypted = std::make_unique<CTempFolder>();
        ASSERT_TRUE(CDemoSetWriter(s_encrypted->Path(), kPass).Write());
    }
    static void TearDownTestSuite()
    {
        s_demo.reset();
        s_encrypted.reset();
    }

    // Builds the description of a source on first use and keeps it. The returned reference stays
    // valid while more sources are added, because std::map does not move its elements.
    const Pristine& Get(Source source)
    {
        auto found = m_pristine.find(source);
        if (found != m_pristine.end())
            return found->second;
        Pristine p;
        switch (source) {
        case Source::Plain1: p = Describe(s_demo->Path() + "/channel01.kav"); break;
        case Source::Plain2: p = Describe(s_demo->Path() + "/channel02.kav"); break;
        case Source::Plain3: p = Describe(s_demo->Path() + "/channel03.kav"); break;
        case Source::Plain4: p = Describe(s_demo->Path() + "/channel04.kav"); break;
        case Source::Encrypted1: p = Describe(s_encrypted->Path() + "/channel01.kav"); break;
        case Source::Encrypted2: p = Describe(s_encrypted->Path() + "/channel02.kav"); break;
        case Source::Encrypted4: p = Describe(s_encrypted->Path() + "/channel04.kav"); break;
        case Source::Signed:
        case Source::SignedEncrypted: {
            size_t signature = 0;
            const std::vector<uint8_t> bytes =
                SignedWriterFile(source == Source::SignedEncrypted, &signature);
            p = Describe(m_folder.Write(source == Source::Signed ? "signed.kav" : "signed-enc.kav", bytes));
            // Must come after Describe, whose result replaces all of p.
            p.signatureOffset = signature;
            break;
        }
        }
        return m_pristine.emplace(source, std::move(p)).first->second;
    }

    // Holds the signed originals and every altered copy.
    CTempFolder m_folder;
    // The dialog's work folder, which receives the copy of the library it binds.
    CTempFolder m_work;
    std::map<Source, Pristine> m_pristine;
    static std::unique_ptr<CTempFolder> s_demo;
    static std::unique_ptr<CTempFolder> s_encrypted;
};

std::unique_ptr<CTempFolder> VerifyTamperTest::s_demo;
std::unique_ptr<CTempFolder> VerifyTamperTest::s_encrypted;

// Writes one file per case, loads them all as one set, runs the verification to its end and
// compares two columns of each row. Row i belongs to case i, so the paths must be loaded in table
// order.
TEST_F(VerifyTamperTest, EveryAlteredFileReadsOtherThanNormal)
{
    // In the signature column an unsigned file reads "No Signature" even when its contents were
    // changed, and a signed one with a changed byte reads "FORGED". A cut file reads "Failed"
    // there, signed or not.
    const std::vector<TamperCase> cases = {
        // Unchanged files.
        {"demo channel 1 unchanged (audio, GPS)", Source::Plain1, {}, "No Signature"},
        {"demo channel 3 unchanged (text pages, mask areas)", Source::Plain3, {}, "No Signature"},
        {"demo channel 4 unchanged (mask records)", Source::Plain4, {}, "No Signature"},
        {"encrypted demo channel 1 unchanged", Source::Encrypted1, {}, "No Signature"},
        {"encrypted demo channel 4 unchanged", Source::Encrypted4, {}, "No Signature"},
        {"signed file unchanged", Source::Signed, {}, "NORMAL"},
        {"signed encrypted file unchanged", Source::SignedEncrypted, {}, "NORMAL"},

        // An index that cannot be positioned.
        {"index count 0 and a video payload byte flipped", Source::Plain2, kNoIndexAndForged, "No Signature"},
        {"encrypted: index count 0 and a payload byte flipped", Source::Encrypted2, kNoIndexAndForged,
         "No Signature"},

        // An index that names other positions than the key frames.
        {"index entry moved to the frame after its key frame", Source::Plain2,
         [](std::vector<uint8_t>& b, const Pristine& p) {
             const Record& key = p.Find(IsKey, 1);
             // The pointer difference gives the key frame's position in the list, which works
             // because Find returns a reference into that list.
             const Record& after = p.records[size_t(&key - p.records.data()) + 1];
             std::vector<uint8_t> offset;
             kavwrite::PutOffset(offset, uint32_t(after.at));
             // The index opens with a 5-byte length, followed by entries of 11 bytes with the
             // offset at byte 1. Entry 1, the second key frame, thus has its offset at index byte
             // 5 + 11 + 1 = 17.
             std::copy(offset.begin(), offset.end(), b.begin() + std::ptrdiff_t(p.indexOffset + 5 + 11 + 1));
             return std::string("Failed");
         },
         "No Signature"},
        {"index entry's time changed", Source::Encrypted2,
         [](std::vector<uint8_t>& b, const Pristine& p) {
             std::vector<uint8_t> time;
             kavwrite::PutMarker(time, p.Find(IsKey, 2).time + 1);
             // The time is at byte 6 of an entry, so that of entry 2 is at index byte 5 + 22 + 6 =
             // 33. It becomes one second later than the key frame's own header says.
             std::copy(time.begin(), time.end(), b.begin() + std::ptrdiff_t(p.indexOffset + 5 + 2 * 11 + 6));
             return std::string("Failed");
         },
         "No Signature"},

        // Copies cut short: not the file the recorder exported, whatever frames remain.
        {"signed cut by 1 byte", Source::Signed, kCutOneByte, "Failed"},
        {"signed cut by its 10-byte tail", Source::Signed, kCutTail, "Failed"},
        {"signed cut inside the trailer", Source::Signed, kCutInTrailer, "Failed"},
        {"signed cut in the middle of a payload", Source::Signed, kCutInPayload, "Failed"},
        {"signed cut at a frame boundary", Source::Signed, kCutAtBoundary, "Failed"},
        {"signed encrypted cut by 1 byte", Source::SignedEncrypted, kCutOneByte, "Failed"},
        {"signed encrypted cut at a frame boundary", Source::SignedEncrypted, kCutAtBoundary, "Failed"},
        {"encrypted demo cut by 1 byte", Source::Encrypted1, kCutOneByte, "Failed"},
        {"encrypted demo cut by its tail", Source::Encrypted1, kCutTail, "Failed"},
        {"encrypted demo cut inside the trailer", Source::Encrypted1, kCutInTrailer, "Failed"},
        {"encrypted demo cut in the middle of a payload", Source::Encrypted1, kCutInPayload, "Failed"},
        {"encrypted demo cut at a frame boundary", Source::Encrypted1, kCutAtBoundary, "Failed"},
        {"demo cut in the middle of a payload", Source::Plain1, kCutInPayload, "Failed"},
        {"demo cut at a frame boundary", Source::Plain1, kCutAtBoundary, "Failed"},

        // Mask records carry their own digest.
        {"demo mask record payload byte", Source::Plain4, FlipPayload(IsMask, 3), "No Signature"},
        {"demo mask record digest byte", Source::Plain4, FlipDigest(IsMask), "No Signature"},
        {"encrypted demo mask record payload byte", Source::Encrypted4, FlipPayload(IsMask, 2, 0),
         "No Signature"},
        {"signed mask record payload byte", Source::Signed, FlipPayload(IsMask, 1), "FORGED"},

        // The metadata region's frames carry digests too.
        {"demo GPS payload byte", Source::Plain1, FlipPayload([](const Record& r) { return r.metadata; }, 7, 40),
         "No Signature"},
        {"demo text page payload byte", Source::Plain3,
         FlipPayload([](const Record& r) { return r.metadata; }, 1, 30), "No Signature"},
        {"encrypted demo GPS payload byte", Source::Encrypted1,
         FlipPayload([](const Record& r) { return r.metadata; }, 5, 0), "No Signature"},
        {"signed text page payload byte", Source::Signed,
         FlipPayload([](const Record& r) { return r.metadata && r.kind == 1; }, 0, 12), "FORGED"},

        // Frames before the first key frame are checked too.
        {"signed frame before the first key frame", Source::Signed, FlipPayload(IsVideo, 1), "FORGED"},
    };

    std::vector<std::string> paths;
    std::vector<std::string> watermark;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Pristine& p = Get(cases[i].source);
        // A copy, because several cases share one pristine description and must each start from
        // unchanged bytes.
        std::vector<uint8_t> bytes = p.bytes;
        // An empty std::function tests false, which marks the unchanged files.
        watermark.push_back(cases[i].alter ? cases[i].alter(bytes, p) : "NORMAL");
        paths.push_back(m_folder.Write("case" + std::to_string(i) + ".kav", bytes));
    }
    CKavFileSet set;
    set.SetProgramPath(m_folder.Path() + "/none");
    ASSERT_TRUE(set.Load(paths));
    // The copy must be in place before the dialog is constructed, since the binding is checked
    // right afterwards.
    std::filesystem::copy_file(KAVUTIL_TEST_LIBRARY, m_work.Path() + "/libKavUtil-1.so");
    CVerifyDlg dialog(&set, m_work.Path(), kPass, nullptr);
    ASSERT_TRUE(dialog.IsLibraryBound());
    ASSERT_EQ(dialog.List()->rowCount(), int(cases.size()));
    dialog.OnVerify();
    // Drives the timer by hand instead of through an event loop. The step limit turns a
    // verification that never finishes into a failed state check below instead of a hanging test.
    for (int steps = 0; dialog.State() != 0 && steps < 1'000'000; ++steps)
        dialog.OnTimer();
    ASSERT_EQ(dialog.State(), 0);
    // EXPECT lets one run report every row that differs, each with its case's name.
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(dialog.Cell(int(i), 2).toStdString(), watermark[i]) << cases[i].what;
        EXPECT_EQ(dialog.Cell(int(i), 3).toStdString(), cases[i].signature) << cases[i].what;
    }
}

}  // namespace

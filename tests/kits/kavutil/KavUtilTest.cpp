// The signature library through dlopen, as the verification dialog binds it:
// files signed by the test writer with the test key, then damaged on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backup/KavTestFiles.h"
#include "platform/core/CDynamicLibrary.h"
#include "kits/kavutil/CSignatureSession.h"
#include "kits/kavutil/KavUtil.h"
#include "support/CKavWriter.h"
#include "support/KavTestKey.h"

namespace {

// Loads the signature library at run time, binds its four calls by name and drives whole sessions
// through them. init answers a session number, or 0 when the file cannot be checked; verify is
// then called again and again, where 0 means more work, 1 a match, a negative value a mismatch and
// 2 a file that changed size under way; term ends the session. The files are built and signed in
// memory, damaged there or on disk, and opened from a temporary folder. The function pointers are
// of use only while the KavUtilCalls that owns the module lives.
struct KavUtilCalls {
    HMODULE module = nullptr;
    PFN_KAVUTIL_init_signature init = nullptr;
    PFN_KAVUTIL_verify_signature verify = nullptr;
    PFN_KAVUTIL_progress_signature progress = nullptr;
    PFN_KAVUTIL_term_signature term = nullptr;

    explicit KavUtilCalls(const char* path) : module(LoadLibraryA(path))
    {
        if (!module)
            return;
        // A name that is not exported leaves its pointer null, so each test asserts Bound() before
        // it calls through them.
        init = reinterpret_cast<PFN_KAVUTIL_init_signature>(GetProcAddress(module, "KAVUTIL_init_signature"));
        verify = reinterpret_cast<PFN_KAVUTIL_verify_signature>(GetProcAddress(module, "KAVUTIL_verify_signature"));
        progress = reinterpret_cast<PFN_KAVUTIL_progress_signature>(GetProcAddress(module, "KAVUTIL_progress_signature"));
        term = reinterpret_cast<PFN_KAVUTIL_term_signature>(GetProcAddress(module, "KAVUTIL_term_signature"));
    }
    ~KavUtilCalls()
    {
        if (module)
            FreeLibrary(module);
    }
    bool Bound() const { return init && verify && progress && term; }
};

// Widens byte by byte, which is right for ASCII paths only; a UTF-8 sequence would not become the
// UTF-16 character it stands for.
std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

// A version-3 file of many frames (several slices of the library's hashing)
// with a signature block, signed with the test key unless told otherwise.
std::vector<uint8_t> SignedFile(bool sign = true)
{
    CKavWriter writer(3);
    // Five frames share each second, 200 ms apart: frame 7 gets 1'700'000'001 and 400. The
    // payloads grow by one byte per frame and come to 541'770 bytes in all, enough for several
    // slices.
    for (uint32_t i = 0; i < 60; ++i)
        writer.AddVideo(3, i % 10 == 0 ? 1 : 0, 0, 1'700'000'000 + i / 5, (i % 5) * 200, 64, 48,
                        std::vector<uint8_t>(9000 + i, uint8_t(i * 13)));
    writer.channelTitle = "Gate";
    // The zeros reserve the block before Build, so signing can fill it in the finished bytes
    // without moving anything. With sign false they stay zeros.
    writer.signature.assign(kavsig::kBlockLength, 0);
    std::vector<uint8_t> bytes = writer.Build();
    if (sign) {
        EXPECT_TRUE(SignKavImage(bytes, writer.SignatureOffset()));
    }
    return bytes;
}

// Runs a session to its answer; the progress seen after every call.
int32_t RunToEnd(const KavUtilCalls& lib, int32_t session, std::vector<int32_t>* progress = nullptr)
{
    // The cap keeps a session that never answers from hanging the test; the 0 returned then fails
    // each caller's check.
    for (int calls = 0; calls < 10'000; ++calls) {
        const int32_t answer = lib.verify(session);
        // Read after the last call too, so the final entry is the progress at the answer.
        if (progress)
            progress->push_back(lib.progress(session));
        if (answer != 0)
            return answer;
    }
    return 0;
}

class KavUtilTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture for each test, so each one loads the library itself
    // and starts with a new folder.
    KavUtilCalls lib{KAVUTIL_TEST_LIBRARY};
    CTempFolder folder;

    int32_t Open(const std::vector<uint8_t>& bytes, const std::string& name = "ch1.kav")
    {
        // The widened path is a temporary that lives until init returns; the pointer is good for
        // that call only.
        return lib.init(Wide(folder.Write(name, bytes)).c_str());
    }
};

TEST_F(KavUtilTest, ExportsOnlyItsFourCalls)
{
    ASSERT_TRUE(lib.Bound()) << DynamicLibraryError();
    // The backup reader linked inside stays hidden.
    EXPECT_EQ(GetProcAddress(lib.module, "_ZN8CKavFile4OpenEv"), nullptr);
}

TEST_F(KavUtilTest, SignedFileVerifiesOverSeveralCallsWithRisingProgress)
{
    ASSERT_TRUE(lib.Bound());
    const std::vector<uint8_t> bytes = SignedFile();
    // Guards the test itself: a file of a few slices could finish too early for the progress
    // checks below to mean anything.
    ASSERT_GT(bytes.size(), 4 * CSignatureSession::kSliceBytes);
    const int32_t session = Open(bytes);
    ASSERT_NE(session, 0);
    EXPECT_EQ(lib.progress(session), 0);
    std::vector<int32_t> progress;
    EXPECT_EQ(RunToEnd(lib, session, &progress), 1);
    EXPECT_GE(progress.size(), 4u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The first call must leave work over, or the file was hashed in one go.
    EXPECT_LT(progress.front(), 100);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(lib.verify(session), 1);  // the answer stays
    lib.term(session);
}

TEST_F(KavUtilTest, OneFlippedByteAnywhereIsAMismatch)
{
    ASSERT_TRUE(lib.Bound());
    const std::vector<uint8_t> good = SignedFile();
    // The undamaged file is opened with the reader to learn where its parts lie, so the offsets
    // below follow the layout instead of being fixed numbers.
    const std::unique_ptr<CKavFile> kav = OpenBytes(folder, good, 1, "probe.kav");
    ASSERT_TRUE(kav);
    const size_t block = size_t(kav->GetSignatureOffset());
    struct Case {
        const char* where;
        size_t at;
        // A flipped index may no longer describe the file: the reader then
        // trusts none of the tail, finds no signature block, and no session
        // opens. Either way the file never verifies.
        bool mayRefuse = false;
    };
    const Case cases[] = {
        {"first frame header", 3},
        {"frame payload", 20'000},
        {"last frame data byte", size_t(kav->GetFrameDataEnd()) - 1},
        {"index", size_t(kav->GetFrameDataEnd()) + 2, true},
        {"trailer text", block - 40},
        {"byte after the block", block + kavsig::kBlockLength + 1},
        {"tail", good.size() - 1},
        {"first signature byte", block + kavsig::kSignatureOffset},
        {"last signature byte", block + kavsig::kBlockLength - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_LT(c.at, good.size());
        std::vector<uint8_t> bad = good;
        // Flipping one bit always changes the byte, whatever its value was.
        bad[c.at] ^= 0x01;
        const int32_t session = Open(bad, "flipped.kav");
        // Only the index row may end here. For the others a session must open, so that the
        // mismatch comes from verify and not from a refused file.
        if (session == 0 && c.mayRefuse)
            continue;
        ASSERT_NE(session, 0);
        EXPECT_LT(RunToEnd(lib, session), 0);
        lib.term(session);
    }
}

TEST_F(KavUtilTest, FilesItCannotCheckOpenNoSession)
{
    ASSERT_TRUE(lib.Bound());
    const std::vector<uint8_t> good = SignedFile();
    const std::unique_ptr<CKavFile> kav = OpenBytes(folder, good, 1, "probe.kav");
    ASSERT_TRUE(kav);
    const size_t block = size_t(kav->GetSignatureOffset());
    // Each copy differs from the good file in one byte of the signature block: the key id, the
    // first magic byte, or the version at byte 4.
    std::vector<uint8_t> unknownKey = good, unknownMagic = good, otherVersion = good;
    unknownKey[block + kavsig::kKeyIdOffset] ^= 0xFF;
    unknownMagic[block] = 'X';
    otherVersion[block + 4] = 2;
    EXPECT_EQ(Open(unknownKey), 0);
    EXPECT_EQ(Open(unknownMagic), 0);
    EXPECT_EQ(Open(otherVersion), 0);
    EXPECT_EQ(Open(SignedFile(false)), 0) << "an unsigned block of zeros";
    CKavWriter unsignedWriter(3);
    unsignedWriter.AddVideo(3, 1, 0, 1'700'000'000, 0, 64, 48, std::vector<uint8_t>(100, 1));
    EXPECT_EQ(Open(unsignedWriter.Build()), 0) << "no signature block";
    EXPECT_EQ(lib.init(Wide(folder.Path() + "/missing.kav").c_str()), 0);
    EXPECT_EQ(lib.init(u""), 0);
    EXPECT_EQ(lib.init(nullptr), 0);
}

TEST_F(KavUtilTest, FileCutOrGrownAfterTheStartCannotBeChecked)
{
    ASSERT_TRUE(lib.Bound());
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "grown" : "cut");
        const std::string path = folder.Write("changing.kav", SignedFile());
        const int32_t session = lib.init(Wide(path).c_str());
        ASSERT_NE(session, 0);
        // A single call that answers 0 shows the work has begun and is not done, so the size
        // changes in mid-session.
        EXPECT_EQ(lib.verify(session), 0);
        // The temporary stream closes at the end of its statement, so the added bytes are in the
        // file before the next verify.
        if (grow)
            std::ofstream(path, std::ios::app | std::ios::binary) << "more";
        else
            ASSERT_EQ(truncate(path.c_str(), 70'000), 0);
        // The answer 2 is kept apart from a mismatch, which is negative.
        EXPECT_EQ(RunToEnd(lib, session), 2);
        lib.term(session);
    }
}

TEST_F(KavUtilTest, SessionsAreIndependentAndUnknownOnesHarmless)
{
    ASSERT_TRUE(lib.Bound());
    const std::vector<uint8_t> good = SignedFile();
    std::vector<uint8_t> bad = good;
    bad[20'000] ^= 0x80;
    const int32_t a = Open(good, "a.kav");
    const int32_t b = Open(bad, "b.kav");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(a, b);
    // Interleaved calls.
    int32_t answerA = 0, answerB = 0;
    // The two sessions take turns, one call each, and a session is left alone once it has
    // answered; state shared between them would spoil one of the results.
    for (int i = 0; i < 10'000 && (answerA == 0 || answerB == 0); ++i) {
        if (answerA == 0)
            answerA = lib.verify(a);
        if (answerB == 0)
            answerB = lib.verify(b);
    }
    EXPECT_EQ(answerA, 1);
    EXPECT_LT(answerB, 0);
    // Ending a session twice, or one that was never opened, must not disturb b, whose answer is
    // asked for again below.
    lib.term(a);
    lib.term(a);
    lib.term(12345);
    EXPECT_EQ(lib.progress(12345), 0);
    EXPECT_NE(lib.verify(12345), 1);
    EXPECT_EQ(lib.verify(b), answerB);
    lib.term(b);
}

TEST(KavUtilShippedTest, TrustsNoKey)
{
    KavUtilCalls shipped(KAVUTIL_SHIPPED_LIBRARY);
    ASSERT_TRUE(shipped.Bound()) << DynamicLibraryError();
    CTempFolder folder;
    // The same kind of file opens a session in the test library, so a 0 here comes from the
    // shipped library not accepting the test key.
    EXPECT_EQ(shipped.init(Wide(folder.Write("signed.kav", SignedFile())).c_str()), 0);
}

}  // namespace

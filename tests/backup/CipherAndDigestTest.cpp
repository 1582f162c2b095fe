// MD5 against RFC 1321, the payload cipher and the pass-phrase test on files
// the test writer encrypted.
#include <gtest/gtest.h>

#include <cstring>

#include "KavTestFiles.h"
#include "backup/CAesCipher.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KavCryptoConstants.h"
#include "backup/Md5.h"
#include "support/CTestCipher.h"

namespace {

// The high half of each byte comes first, so 0xd4 becomes "d4", the order in which digests are
// usually printed.
std::string Hex(const uint8_t* d, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[d[i] >> 4];
        out += digits[d[i] & 15];
    }
    return out;
}

std::string Md5Hex(const std::string& text)
{
    Md5Context context;
    Md5Begin(&context);
    Md5Feed(&context, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[16];
    Md5Finish(digest, &context);
    return Hex(digest, 16);
}

std::vector<uint8_t> Payload(size_t n, uint8_t seed)
{
    // Byte i is seed * 31 + i, cut to 8 bits. Seed 1 starts at 31 and seed 2 at 62, so payloads of
    // different seeds differ from their first byte and a mix-up shows.
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(seed * 31 + i);
    return p;
}

CKavWriter EncryptedWriter(const std::string& pass)
{
    CKavWriter w(3);
    w.passPhrase = pass;
    // Padding adds 1 to 16 bytes to reach a whole block, so the stored sizes are 112, 32, 16 and
    // 80 for plain sizes of 100, 16, 0 and 77. The seeds 1 to 4 follow the file order, which the
    // reading test counts on.
    w.AddVideo(3, 1, 0, 10, 0, 64, 64, Payload(100, 1));
    w.AddVideo(3, 1, 0, 11, 0, 64, 64, Payload(16, 2));  // a whole block: padding adds one
    w.AddVideo(3, 1, 0, 12, 0, 64, 64, Payload(0, 3));   // stored as one block of padding
    w.AddVideo(3, 1, 0, 13, 0, 64, 64, Payload(77, 4));
    return w;
}

}  // namespace

TEST(Md5, Rfc1321Suite)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
}

TEST(Md5, FeedingInPiecesAndZeroingTheContext)
{
    Md5Context context;
    Md5Begin(&context);
    Md5Feed(&context, reinterpret_cast<const uint8_t*>("ab"), 2);
    // An empty feed between two pieces must accept a null pointer and leave the digest that of
    // "abc".
    Md5Feed(&context, nullptr, 0);
    Md5Feed(&context, reinterpret_cast<const uint8_t*>("c"), 1);
    uint8_t digest[16];
    Md5Finish(digest, &context);
    EXPECT_EQ(Hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
    // Md5Finish leaves the context all zero, so it needs a new Md5Begin before it can be used
    // again.
    const Md5Context zero{};
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

TEST(CAesCipher, EveryPayloadStartsFromTheDerivedIv)
{
    const CTestCipher writer("secret");
    const auto first = writer.Encrypt(Payload(40, 1));
    const auto second = writer.Encrypt(Payload(40, 2));
    CAesCipher cipher;
    const char* pass = "secret";
    ASSERT_EQ(cipher.Init(reinterpret_cast<const uint8_t*>(pass), 6), 0);
    // The second payload is decrypted before and after the first. If the cipher carried its
    // chaining state from one call to the next, the later ones would come out wrong.
    for (const auto* block : {&second, &first, &second}) {
        // The length goes in as the stored size and comes back as the plain size, here 40. It has
        // to be set again before each call.
        int32_t length = int32_t(block->size());
        ByteBuffer plain = cipher.Decrypt(block->data(), &length);
        ASSERT_TRUE(plain);
        ASSERT_EQ(length, 40);
        EXPECT_EQ(std::vector<uint8_t>(plain.get(), plain.get() + 40),
                  Payload(40, block == &first ? 1 : 2));
    }
    // A copy decrypts with a context of its own.
    CAesCipher copy;
    ASSERT_EQ(copy.CopyKeyFrom(cipher), 0);
    int32_t length = int32_t(first.size());
    EXPECT_TRUE(copy.Decrypt(first.data(), &length));
    // Unprepared: nothing is decrypted.
    CAesCipher unprepared;
    length = int32_t(first.size());
    EXPECT_FALSE(unprepared.Decrypt(first.data(), &length));
    // A failed decryption returns null and also sets the length to 0, so the caller is not left
    // with the ciphertext size.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(copy.CopyKeyFrom(unprepared), -1);
}

TEST(CKavFile, PassPhrases)
{
    CTempFolder folder;
    auto kav = OpenWriter(folder, EncryptedWriter("right one"));
    ASSERT_TRUE(kav);
    ASSERT_EQ(kav->IsEncrypted(), 1);
    EXPECT_EQ(kav->CheckPassword("wrong"), 0);
    EXPECT_EQ(kav->CheckPassword(""), 0);
    // The phrase is compared whole: a trailing space makes it another phrase.
    EXPECT_EQ(kav->CheckPassword("right one "), 0);
    EXPECT_EQ(kav->IsReadable(), 0);
    EXPECT_EQ(kav->CheckPassword("right one"), 1);
    EXPECT_EQ(kav->IsReadable(), 1);

    // An empty pass phrase is a pass phrase like any other.
    kav = OpenWriter(folder, EncryptedWriter(""));
    EXPECT_EQ(kav->CheckPassword("x"), 0);
    EXPECT_EQ(kav->CheckPassword(""), 1);

    // A file that is not encrypted accepts anything.
    CKavWriter plain(3);
    plain.AddVideo(3, 1, 0, 10, 0, 64, 64, {1});
    kav = OpenWriter(folder, plain);
    EXPECT_EQ(kav->CheckPassword(""), 1);
    EXPECT_EQ(kav->CheckPassword("anything"), 1);

    // An encrypted file without a check block accepts nothing.
    CKavWriter empty = EncryptedWriter("p");
    // The empty override takes the place of the check block the writer would make. The file still
    // reports itself encrypted, and even the phrase it was written with is refused.
    empty.checkBlockOverride = std::vector<uint8_t>{};
    kav = OpenWriter(folder, empty);
    EXPECT_EQ(kav->IsEncrypted(), 1);
    EXPECT_EQ(kav->CheckPassword("p"), 0);

    // A check block that decrypts to the phrase with one byte more is refused.
    CKavWriter longer = EncryptedWriter("p");
    // The phrase has 29 bytes, and 30 with the extra one. Both pad to 32, so the stored size
    // cannot tell them apart; the decrypted length has to be compared too.
    std::vector<uint8_t> phrase(kavcrypto::kVerificationPhrase,
                                kavcrypto::kVerificationPhrase + 29);
    phrase.push_back('!');
    longer.checkBlockOverride = CTestCipher("p").Encrypt(phrase);
    kav = OpenWriter(folder, longer);
    EXPECT_EQ(kav->CheckPassword("p"), 0);
}

TEST(FrameReading, EncryptedPayloadsReadAfterThePassPhrase)
{
    CTempFolder folder;
    auto kav = OpenWriter(folder, EncryptedWriter("pw"));
    ASSERT_TRUE(kav);
    CKavFrameIndex* index = kav->GetFrameIndex();
    // Seeking works without a pass phrase, since the entry is found without decrypting a payload.
    ASSERT_EQ(index->SeekToEntry(0), 1);
    EXPECT_FALSE(index->ReadFrame());  // no pass phrase yet: cannot read
    EXPECT_EQ(kav->CheckPassword("bad"), 0);
    ASSERT_EQ(index->SeekToEntry(0), 1);
    EXPECT_FALSE(index->ReadFrame());  // a refused pass phrase does not open it either
    ASSERT_EQ(kav->CheckPassword("pw"), 1);

    // The second payload first, then all in order.
    ASSERT_EQ(index->SeekToEntry(1), 1);
    // Starting in the middle shows that a payload can be decrypted without reading the ones before
    // it.
    auto second = index->ReadFrame();
    ASSERT_TRUE(second);
    EXPECT_EQ(std::vector<uint8_t>(second->GetPayload(), second->GetPayload() + 16),
              Payload(16, 2));
    EXPECT_EQ(second->GetInfo().storedLength, 32);
    ASSERT_EQ(index->SeekToEntry(0), 1);
    const size_t sizes[] = {100, 16, 0, 77};
    for (uint8_t i = 0; i < 4; ++i) {
        auto frame = index->ReadFrame();
        ASSERT_TRUE(frame) << int(i);
        ASSERT_EQ(frame->GetPayloadLength(), int32_t(sizes[i]));
        EXPECT_EQ(std::vector<uint8_t>(frame->GetPayload(), frame->GetPayload() + sizes[i]),
                  Payload(sizes[i], uint8_t(i + 1)));
        // The digest in the frame's info covers the plain bytes, so it is checked against the
        // decrypted payload, including the empty one.
        uint8_t digest[16];
        Md5Context context;
        Md5Begin(&context);
        Md5Feed(&context, frame->GetPayload(), size_t(frame->GetPayloadLength()));
        Md5Finish(digest, &context);
        EXPECT_EQ(std::memcmp(digest, frame->GetInfo().digest, 16), 0);
    }
    EXPECT_FALSE(index->ReadFrame());
}

TEST(FrameReading, BadPaddingFailsOnlyThatFrame)
{
    CTempFolder folder;
    CKavWriter w = EncryptedWriter("pw");
    std::vector<uint8_t> bytes = w.Build();
    // Spoil the last ciphertext byte of the first payload (stored 112 bytes).
    bytes[53 + 112 - 1] ^= 0x5A;
    auto kav = OpenBytes(folder, bytes);
    ASSERT_TRUE(kav);
    ASSERT_EQ(kav->CheckPassword("pw"), 1);
    CKavFrameIndex* index = kav->GetFrameIndex();
    ASSERT_EQ(index->SeekToEntry(0), 1);
    EXPECT_FALSE(index->ReadFrame());
    auto next = index->ReadFrame();  // the reader stands at the next header
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetPayloadLength(), 16);

    // A header that promises more plain bytes than the decryption gives.
    std::vector<uint8_t> longer = w.Build();
    // The header's last byte, at offset 52, is the low byte of the plain length. 101 still fits
    // within the 112 stored bytes, so the mismatch comes out only after decryption yields 100. The
    // bytes are built anew, without the change made above.
    longer[53 - 1] = 101;  // plain length 101 of a 100-byte message (stored 112)
    kav = OpenBytes(folder, longer);
    ASSERT_EQ(kav->CheckPassword("pw"), 1);
    ASSERT_EQ(kav->GetFrameIndex()->SeekToEntry(0), 1);
    EXPECT_FALSE(kav->GetFrameIndex()->ReadFrame());
}

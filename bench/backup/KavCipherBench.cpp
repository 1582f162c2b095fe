// Decrypting and digesting every payload of a generated encrypted Kav file
// through the reader (ReadFrame, then the three MD5 steps), against a bare
// OpenSSL loop (EVP decrypt, MD5) over the same ciphertexts held in memory.
// Prints both throughputs and the ratio (target: at least 0.85).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/RoundStats.h"
#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/KavCryptoConstants.h"
#include "backup/Md5.h"
#include "support/CKavWriter.h"

namespace {

constexpr int kRounds = 5;
constexpr int kHeader = 53;
const char* const kPass = "bench pass phrase";

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Most significant byte first: 00 00 18 45 gives 0x1845, which is 6213.
uint32_t Be32(const uint8_t* b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// Plain bytes digested, or 0 on failure.
uint64_t ReaderLoop(const std::string& path, uint8_t* check)
{
    // The file is opened and the password checked anew in each call, so both fall inside the time
    // main takes.
    CKavFile file(path, "bench", 1, 0);
    if (!file.Open() || !file.CheckPassword(kPass))
        return 0;
    CKavFrameIndex* index = file.GetFrameIndex();
    index->SeekToEntry(0);
    uint64_t total = 0;
    while (auto frame = index->ReadFrame()) {
        Md5Context context;
        Md5Begin(&context);
        Md5Feed(&context, frame->GetPayload(), size_t(frame->GetPayloadLength()));
        // Each frame overwrites check, so after the loop it holds the last frame's digest alone,
        // as in BareLoop.
        Md5Finish(check, &context);
        total += uint64_t(frame->GetPayloadLength());
    }
    return total;
}

uint64_t BareLoop(const std::vector<uint8_t>& file, const std::vector<uint32_t>& offsets,
                  uint8_t* check)
{
    uint8_t salt[8], key[32], iv[16];
    // Key and IV are derived once a call from the salt, the pass phrase and SHA-1 over the set
    // rounds; this too is inside the timed part.
    kavcrypto::BuildSalt(salt);
    EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt, reinterpret_cast<const uint8_t*>(kPass),
                   int(std::strlen(kPass)), kavcrypto::kKeyDerivationRounds, key, iv);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
    std::vector<uint8_t> plain;
    uint64_t total = 0;
    for (uint32_t offset : offsets) {
        const uint8_t* header = file.data() + offset;
        // The length at byte 21 counts the header too: 6213 leaves 6160 bytes of ciphertext.
        const int stored = int(Be32(header + 21)) - kHeader;
        // EVP may write up to a block beyond the input length, so the buffer has room to spare.
        plain.resize(size_t(stored) + 32);
        int n = 0, last = 0;
        // A null cipher keeps the one already set, while key and IV start the CBC chain afresh;
        // without this a payload's chain would go on from the one before it.
        EVP_DecryptInit_ex(context, nullptr, nullptr, key, iv);
        EVP_DecryptUpdate(context, plain.data(), &n, header + kHeader, stored);
        // Update holds back the last block until its padding can be checked; Final writes what is
        // left of it after the n bytes already out.
        EVP_DecryptFinal_ex(context, plain.data() + n, &last);
        MD5(plain.data(), size_t(n + last), check);
        total += uint64_t(n + last);
    }
    EVP_CIPHER_CTX_free(context);
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string path = folder + "/bench-encrypted.kav";
    CKavWriter w(3);
    w.passPhrase = std::string(kPass);
    std::vector<uint8_t> payload(150 * 1024);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 2654435761u >> 11);
    uint64_t planned = 0;
    for (int i = 0; planned < 150ull * 1024 * 1024; ++i) {
        // Every 25th frame takes the full 150 KB, the others 6 KB up to just under 96 KB: i = 12
        // gives 6144 + 95028 % 92160 = 9012 bytes.
        const size_t size = i % 25 == 0 ? payload.size() : 6 * 1024 + size_t(i * 7919) % (90 * 1024);
        w.AddVideo(3, i % 25 == 0 ? 1 : 0, 0, 1000 + uint32_t(i / 25), uint32_t(i % 25) * 40, 1920,
                   1080, std::vector<uint8_t>(payload.begin(), payload.begin() + long(size)));
        planned += size;
    }
    if (!w.WriteFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::vector<uint32_t> offsets = w.FrameOffsets();

    uint8_t a[16], b[16];
    std::vector<double> readerRates, bareRates, ratios;
    uint64_t readerBytes = 0, bareBytes = 0;
    // Both loops run back to back in a round and the ratio is taken within it, so a slow spell of
    // the machine tends to touch both sides.
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        bareBytes = BareLoop(bytes, offsets, b);
        const double bare = double(bareBytes) / Seconds(start) / 1e6;
        start = std::chrono::steady_clock::now();
        readerBytes = ReaderLoop(path, a);
        const double reader = double(readerBytes) / Seconds(start) / 1e6;
        readerRates.push_back(reader);
        bareRates.push_back(bare);
        ratios.push_back(reader / bare);
    }
    std::remove(path.c_str());
    // Figures are printed only when the last round's byte counts match and so do the digests of
    // its last payload.
    if (readerBytes != bareBytes || std::memcmp(a, b, 16) != 0) {
        std::fprintf(stderr, "the two loops disagree\n");
        return 1;
    }
    PrintFigure("kav cipher+digest, MB/s", readerRates);
    PrintFigure("bare EVP+MD5, MB/s", bareRates);
    PrintFigure("ratio reader / bare", ratios, "(goal >= 0.85)");
    return 0;
}

/*
 * Checks a Kav file's Ed25519 signature in slices. Open finds the block through CKavFile, then
 * reopens the file on a descriptor of its own, matches the block's key id and starts a SHA-256.
 * Each Verify hashes up to one slice, skipping the block, and the call that reaches the end of the
 * file runs Finish, which checks the signature over the digest. The first non-zero answer is kept
 * and ends the work; Progress only reads the counters.
 */
#include "kits/kavutil/CSignatureSession.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "backup/CKavFile.h"
#include "backup/RegularFile.h"
#include "kits/kavutil/TrustedKeys.h"

namespace {

// Reads exactly count bytes at position; false on an error or a short read.
bool ReadAt(int fd, int64_t position, uint8_t* out, size_t count)
{
    size_t got = 0;
    return ReadFileAt(fd, position, out, count, &got) && got == count;
}

const kavsig::TrustedKey* FindTrustedKey(const uint8_t* id)
{
    for (const kavsig::TrustedKey& key : TrustedSignatureKeys())
        if (std::memcmp(key.id.data(), id, kavsig::kKeyIdLength) == 0)
            return &key;
    return nullptr;
}

}  // namespace

CSignatureSession::~CSignatureSession()
{
    // Also runs for a session that Open gave up halfway: freeing a null context does nothing, and
    // -1 marks a file never opened.
    EVP_MD_CTX_free(m_sha);
    if (m_fd >= 0)
        close(m_fd);
}

std::unique_ptr<CSignatureSession> CSignatureSession::Open(const std::string& path)
{
    int64_t blockOffset = 0;
    {
        CKavFile kav(path, path, 0, 0);
        if (!kav.Open() || !kav.HasSignature() ||
            kav.GetSignatureLength() != int32_t(kavsig::kBlockLength))
            return nullptr;
        blockOffset = kav.GetSignatureOffset();
    }
    std::unique_ptr<CSignatureSession> session(new CSignatureSession);
    // A file swapped for a pipe cannot hang the caller.
    struct stat st {};
    session->m_fd = OpenRegularFile(path, &st);
    if (session->m_fd < 0)
        return nullptr;
    session->m_fileLength = st.st_size;
    // The whole block must lie inside the file, which also keeps the subtraction for m_covered
    // from wrapping below zero.
    if (blockOffset < 0 || blockOffset + int64_t(kavsig::kBlockLength) > st.st_size)
        return nullptr;
    uint8_t block[kavsig::kBlockLength];
    if (!ReadAt(session->m_fd, blockOffset, block, sizeof block))
        return nullptr;
    // The three bytes after the version must be zero, so a block that uses them is refused rather
    // than misread.
    if (std::memcmp(block, kavsig::kMagic, sizeof kavsig::kMagic) != 0 ||
        block[4] != kavsig::kVersion || block[5] != 0 || block[6] != 0 || block[7] != 0)
        return nullptr;
    const kavsig::TrustedKey* key = FindTrustedKey(block + kavsig::kKeyIdOffset);
    if (!key)
        return nullptr;
    std::memcpy(session->m_publicKey, key->publicKey.data(), kavsig::kPublicKeyLength);
    std::memcpy(session->m_signature, block + kavsig::kSignatureOffset, kavsig::kSignatureLength);
    session->m_blockOffset = blockOffset;
    // A 1000-byte file has 920 covered bytes; Finish compares this with what was really hashed.
    session->m_covered = uint64_t(st.st_size) - kavsig::kBlockLength;
    session->m_sha = EVP_MD_CTX_new();
    if (!session->m_sha || EVP_DigestInit_ex(session->m_sha, EVP_sha256(), nullptr) != 1)
        return nullptr;
    return session;
}

int32_t CSignatureSession::Verify()
{
    // A finished digest takes no more data, so later calls repeat the stored answer.
    if (m_answer != 0)
        return m_answer;
    struct stat st {};
    // The size is compared again on every slice, because the covered length was fixed when the
    // session began.
    if (fstat(m_fd, &st) != 0 || st.st_size != m_fileLength)
        return m_answer = 2;
    std::vector<uint8_t> slice(kSliceBytes);
    size_t budget = kSliceBytes;
    while (budget > 0 && m_position < m_fileLength) {
        // The signature block's own bytes are not covered: step over them.
        if (m_position == m_blockOffset) {
            m_position += int64_t(kavsig::kBlockLength);
            continue;
        }
        // A read stops at the block or at the end of the file. With 100080 bytes and the block at
        // 70000, the first call hashes 65536 bytes; the second hashes 4464, jumps to 70080, hashes
        // the last 30000 and finishes.
        const int64_t stop = m_position < m_blockOffset ? m_blockOffset : m_fileLength;
        const size_t count = size_t(std::min<int64_t>(int64_t(budget), stop - m_position));
        if (!ReadAt(m_fd, m_position, slice.data(), count) ||
            EVP_DigestUpdate(m_sha, slice.data(), count) != 1)
            return m_answer = 2;
        m_position += int64_t(count);
        m_hashed += count;
        budget -= count;
    }
    return m_position >= m_fileLength ? Finish() : 0;
}

int32_t CSignatureSession::Finish()
{
    uint8_t digest[32];
    unsigned int length = 0;
    if (m_hashed != m_covered || EVP_DigestFinal_ex(m_sha, digest, &length) != 1 || length != 32)
        return m_answer = 2;
    const std::vector<uint8_t> message = kavsig::SignedMessage(m_covered, digest);
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, m_publicKey,
                                                sizeof m_publicKey);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    int32_t answer = 2;
    // Ed25519 does its own hashing, so no digest is named and the message is verified in one call.
    if (key && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1) {
        const int ok = EVP_DigestVerify(ctx, m_signature, sizeof m_signature, message.data(),
                                        message.size());
        // Anything but 1 from the verification counts as a mismatch; 2 remains for a key or
        // context that could not be set up.
        answer = ok == 1 ? 1 : -1;
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return m_answer = answer;
}

int32_t CSignatureSession::Progress() const
{
    // A file that is nothing but the block has no covered bytes; this avoids dividing by zero.
    if (m_covered == 0)
        return m_answer != 0 ? 100 : 0;
    return int32_t(std::min<uint64_t>(100, m_hashed * 100 / m_covered));
}

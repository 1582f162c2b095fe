/*
 * Signs a file image in place with Ed25519. The block's header is written first, then SHA-256 runs
 * over the bytes around the block, and SignedMessage turns that digest and the count of hashed
 * bytes into the message. The signature goes straight into the block.
 */
#include "support/KavTestKey.h"

#include <openssl/evp.h>

#include <cstring>

namespace {

constexpr uint8_t kTestPrivateKey[32] = {
    0xf4, 0x03, 0x30, 0x78, 0xed, 0xd4, 0xb6, 0xee, 0x29, 0x9f, 0x41, 0x03, 0x57, 0x5f, 0x3a, 0xe8,
    0x33, 0x4c, 0x25, 0x9b, 0xac, 0xe3, 0xb0, 0x60, 0x4f, 0x8e, 0x7c, 0xa0, 0x3a, 0xc6, 0x6e, 0x9e};

}  // namespace

const kavsig::TrustedKey kTestSigningKey = {
    {'T', 'E', 'S', 'T', 'K', 'E', 'Y', '1'},
    {0x1a, 0x73, 0x5e, 0x00, 0x8a, 0xee, 0x05, 0x0f, 0xee, 0xaf, 0x50, 0x95, 0x6f, 0x03, 0xa3, 0xb8,
     0x70, 0x94, 0xfd, 0x81, 0xc7, 0x82, 0x91, 0x07, 0xc8, 0x91, 0x81, 0x26, 0xe9, 0xc8, 0x7c, 0xce}};

bool SignKavImage(std::vector<uint8_t>& file, size_t blockOffset, const kavsig::TrustedKey& key)
{
    if (blockOffset == 0 || blockOffset + kavsig::kBlockLength > file.size())
        return false;
    uint8_t* block = file.data() + blockOffset;
    // Bytes of the block that nothing below writes stay zero. The caller's file is changed from
    // here on, even when signing fails later.
    std::memset(block, 0, kavsig::kBlockLength);
    std::memcpy(block, kavsig::kMagic, sizeof kavsig::kMagic);
    block[4] = kavsig::kVersion;
    // The key parameter supplies just this id; the signature is made with kTestPrivateKey
    // whichever key is passed.
    std::memcpy(block + kavsig::kKeyIdOffset, key.id.data(), kavsig::kKeyIdLength);

    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    uint8_t digest[32];
    unsigned int length = 0;
    // The block is left out because it will hold the signature. With 1000 bytes and the 80-byte
    // block at 100, bytes 0 to 99 and 180 to 999 are hashed, and 920 is the length signed.
    const bool hashed =
        sha && EVP_DigestInit_ex(sha, EVP_sha256(), nullptr) == 1 &&
        EVP_DigestUpdate(sha, file.data(), blockOffset) == 1 &&
        EVP_DigestUpdate(sha, block + kavsig::kBlockLength,
                         file.size() - blockOffset - kavsig::kBlockLength) == 1 &&
        EVP_DigestFinal_ex(sha, digest, &length) == 1;
    EVP_MD_CTX_free(sha);
    if (!hashed)
        return false;
    const std::vector<uint8_t> message =
        kavsig::SignedMessage(file.size() - kavsig::kBlockLength, digest);
    EVP_PKEY* pkey =
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kTestPrivateKey, sizeof kTestPrivateKey);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Goes in as the room for the signature and comes back as the length written.
    size_t signatureLength = kavsig::kSignatureLength;
    const bool signedOk = pkey && ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                          EVP_DigestSign(ctx, block + kavsig::kSignatureOffset, &signatureLength,
                                         message.data(), message.size()) == 1 &&
                          signatureLength == kavsig::kSignatureLength;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return signedOk;
}

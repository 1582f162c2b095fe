// The layout of a Kav file's signature block as this library reads it, shared
// with the tools and tests that sign files. The block holds 80 bytes:
// "KVS1", version 1, three zero bytes, an 8-byte key id and an Ed25519
// signature. The signed message is "KavSig-v1", the covered length as 8 bytes
// big-endian, and the SHA-256 of the covered bytes: the whole file less the 80
// bytes of the block itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavsig {

constexpr size_t kBlockLength = 80;
constexpr uint8_t kMagic[4] = {'K', 'V', 'S', '1'};
constexpr uint8_t kVersion = 1;
constexpr size_t kKeyIdOffset = 8, kKeyIdLength = 8;
constexpr size_t kSignatureOffset = 16, kSignatureLength = 64;
constexpr size_t kPublicKeyLength = 32;
constexpr char kDomain[] = "KavSig-v1";

using KeyId = std::array<uint8_t, kKeyIdLength>;

struct TrustedKey {
    KeyId id;
    std::array<uint8_t, kPublicKeyLength> publicKey;
};

// The message the signature covers, from the covered length and the SHA-256
// of the covered bytes.
inline std::vector<uint8_t> SignedMessage(uint64_t coveredLength, const uint8_t sha256[32])
{
    std::vector<uint8_t> message(kDomain, kDomain + sizeof kDomain - 1);
    for (int shift = 56; shift >= 0; shift -= 8)
        message.push_back(uint8_t(coveredLength >> shift));
    message.insert(message.end(), sha256, sha256 + 32);
    return message;
}

}  // namespace kavsig

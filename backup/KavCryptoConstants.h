// The values the Kav key derivation and pass-phrase test share between every
// reader and writer of this program: the two 32-bit halves of the 8-byte salt
// (each stored little-endian, the first first) and the 29-byte verification
// phrase that an encrypted file's check block holds under its key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavcrypto {

constexpr uint32_t kSaltFirst = 0x5641544Eu;
constexpr uint32_t kSaltSecond = 0x4B415631u;

constexpr char kVerificationPhrase[] = "Vantory backup key check ok.!";
constexpr size_t kVerificationPhraseLength = 29;
static_assert(sizeof(kVerificationPhrase) - 1 == kVerificationPhraseLength);

constexpr int kKeyDerivationRounds = 5;

// The salt as the derivation takes it.
inline void BuildSalt(uint8_t salt[8])
{
    for (int i = 0; i < 4; ++i) {
        salt[i] = uint8_t(kSaltFirst >> (8 * i));
        salt[4 + i] = uint8_t(kSaltSecond >> (8 * i));
    }
}

}  // namespace kavcrypto

/*
 * Derives the key and IV once from the pass phrase, then encrypts each buffer as a separate
 * message from that same IV, so equal input gives equal output. The check block takes the same
 * path.
 */
#include "support/CTestCipher.h"

#include <openssl/evp.h>

#include "backup/KavCryptoConstants.h"

CTestCipher::CTestCipher(const std::string& passPhrase)
{
    uint8_t salt[8];
    kavcrypto::BuildSalt(salt);
    EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt,
                   reinterpret_cast<const uint8_t*>(passPhrase.data()), int(passPhrase.size()),
                   kavcrypto::kKeyDerivationRounds, m_key, m_iv);
}

std::vector<uint8_t> CTestCipher::Encrypt(const std::vector<uint8_t>& plain) const
{
    // Padding adds 1 to 16 bytes, so 32 spare bytes suffice: 20 bytes become 32, and empty input
    // becomes 16.
    std::vector<uint8_t> out(plain.size() + 32);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int n = 0;
    int last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, m_key, m_iv);
    EVP_EncryptUpdate(context, out.data(), &n, plain.data(), int(plain.size()));
    EVP_EncryptFinal_ex(context, out.data() + n, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(size_t(n + last));
    return out;
}

std::vector<uint8_t> CTestCipher::CheckBlock() const
{
    const char* phrase = kavcrypto::kVerificationPhrase;
    return Encrypt(std::vector<uint8_t>(phrase, phrase + kavcrypto::kVerificationPhraseLength));
}

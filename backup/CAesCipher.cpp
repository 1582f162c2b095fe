/*
 * Derives an AES-256-CBC key and start vector from a pass phrase and decrypts whole buffers with
 * them. Init or CopyKeyFrom must succeed first; both end in PrepareContext, which raises the flag
 * the decrypt calls test. Those calls share one context, so one object must not decrypt on two
 * threads at once.
 */
#include "backup/CAesCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "backup/KavCryptoConstants.h"

int CAesCipher::Init(const uint8_t* passPhrase, size_t length)
{
    Cleanup();
    uint8_t salt[8];
    kavcrypto::BuildSalt(salt);
    // Stands in for a null phrase, because EVP_BytesToKey derives nothing from null data and just
    // returns the key size.
    static const uint8_t kEmpty = 0;
    const int keyLength =
        EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt, passPhrase ? passPhrase : &kEmpty,
                       int(length), kavcrypto::kKeyDerivationRounds, m_key, m_iv);
    if (keyLength != 32) {
        Cleanup();
        return -1;
    }
    return PrepareContext();
}

int CAesCipher::PrepareContext()
{
    m_context = EVP_CIPHER_CTX_new();
    if (!m_context || EVP_DecryptInit_ex(m_context, EVP_aes_256_cbc(), nullptr, m_key, m_iv) != 1) {
        Cleanup();
        return -1;
    }
    m_prepared = true;
    return 0;
}

int CAesCipher::CopyKeyFrom(const CAesCipher& other)
{
    // The old key goes first, so a failed copy leaves this object unprepared. The copy gets its
    // own context.
    Cleanup();
    if (!other.m_prepared)
        return -1;
    std::memcpy(m_key, other.m_key, sizeof m_key);
    std::memcpy(m_iv, other.m_iv, sizeof m_iv);
    return PrepareContext();
}

ByteBuffer CAesCipher::Decrypt(const uint8_t* cipherText, int32_t* length)
{
    // The length is input and output: read here, then zeroed so that a failure reports no bytes.
    const int32_t n = *length;
    *length = 0;
    if (!m_prepared || n < 0 || (n > 0 && !cipherText))
        return nullptr;
    // Room for a whole block more than the input, as the update may give.
    ByteBuffer plain = AllocatePayload(size_t(n) + 32);
    if (!plain)
        return nullptr;
    const int32_t produced = DecryptInto(cipherText, n, plain.get());
    if (produced < 0)
        return nullptr;
    *length = produced;
    return plain;
}

int32_t CAesCipher::DecryptInto(const uint8_t* cipherText, int32_t n, uint8_t* plain)
{
    if (!m_prepared || n < 0 || (n > 0 && !cipherText) || !plain)
        return -1;
    int produced = 0;
    int last = 0;
    // Setting key and vector again restarts the chain, so each buffer decrypts independently of
    // the one before.
    if (EVP_DecryptInit_ex(m_context, nullptr, nullptr, m_key, m_iv) != 1 ||
        EVP_DecryptUpdate(m_context, plain, &produced, cipherText, n) != 1 ||
        EVP_DecryptFinal_ex(m_context, plain + produced, &last) != 1)
        return -1;
    // The update holds back the last block for the padding check: 32 bytes carrying 20 of text
    // give 16, then 4. Empty input fails in the final step.
    return produced + last;
}

void CAesCipher::Cleanup()
{
    EVP_CIPHER_CTX_free(m_context);
    m_context = nullptr;
    // OPENSSL_cleanse is used because a plain memset could be optimised away.
    OPENSSL_cleanse(m_key, sizeof m_key);
    OPENSSL_cleanse(m_iv, sizeof m_iv);
    m_prepared = false;
}

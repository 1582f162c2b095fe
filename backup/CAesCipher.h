// The payload cipher of an encrypted Kav file: AES-256-CBC under a key and IV
// derived from the pass phrase (EVP_BytesToKey, SHA-1, 5 rounds, the program's
// salt). Every payload is a CBC message of its own that starts from the
// derived IV. The object owns one decryption context and is used by one
// thread at a time; a reader on another thread takes a copy (CopyKeyFrom),
// which has a context of its own. The key and IV are wiped on cleanup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backup/CMediaFrame.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// The cipher's block: a decryption may write up to this much past its input's
// length before the padding is taken off.
constexpr size_t kCipherBlock = 16;

class CAesCipher {
public:
    CAesCipher() = default;
    ~CAesCipher() { Cleanup(); }
    CAesCipher(const CAesCipher&) = delete;
    CAesCipher& operator=(const CAesCipher&) = delete;

    // 0 with the key derived and a context ready, -1 when the derivation or
    // the context fails.
    int Init(const uint8_t* passPhrase, size_t length);
    // Takes the key and IV of another prepared cipher, with a context of its
    // own. 0, or -1 when the other is not prepared.
    int CopyKeyFrom(const CAesCipher& other);
    bool IsPrepared() const { return m_prepared; }
    // Decrypts one payload into a new buffer of *length plain bytes (written
    // back). Null when the cipher is not prepared or the padding is bad.
    ByteBuffer Decrypt(const uint8_t* cipherText, int32_t* length);
    // The same into the caller's memory, which has room for n + kCipherBlock
    // bytes; the plain length, or -1.
    int32_t DecryptInto(const uint8_t* cipherText, int32_t n, uint8_t* plain);
    void Cleanup();

private:
    // A new decryption context for the key and IV held; 0 or -1.
    int PrepareContext();

    EVP_CIPHER_CTX* m_context = nullptr;
    uint8_t m_key[32] = {};
    uint8_t m_iv[16] = {};
    bool m_prepared = false;
};

// Test-only encryption of Kav payloads and check blocks: AES-256-CBC under the
// key the program derives from a pass phrase (same salt, rounds and digest).
// The program itself never encrypts. One thread per object; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTestCipher {
public:
    explicit CTestCipher(const std::string& passPhrase);
    // One CBC message from the derived IV, PKCS#7 padded.
    std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain) const;
    std::vector<uint8_t> CheckBlock() const;

private:
    uint8_t m_key[32] = {};
    uint8_t m_iv[16] = {};
};

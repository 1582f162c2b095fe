// One signature check of one Kav file: found and parsed at the start, then
// hashed a slice per call so that the caller's timer stays responsive. Owns
// the file descriptor and the SHA-256 state. Used by one call at a time (the
// library's session table lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kits/kavutil/KavSignatureFormat.h"

struct evp_md_ctx_st;

class CSignatureSession {
public:
    ~CSignatureSession();
    CSignatureSession(const CSignatureSession&) = delete;
    CSignatureSession& operator=(const CSignatureSession&) = delete;

    // Null when the file is not a Kav file with a signature block of this
    // format signed by a trusted key.
    static std::unique_ptr<CSignatureSession> Open(const std::string& path);

    // 0 while bytes are left, then 1 (match), -1 (mismatch) or 2 (the file
    // could not be read to its end or changed size). The answer stays.
    int32_t Verify();
    int32_t Progress() const;

    static constexpr size_t kSliceBytes = 64 * 1024;

private:
    CSignatureSession() = default;
    int32_t Finish();

    int m_fd = -1;
    int64_t m_fileLength = 0;
    int64_t m_blockOffset = 0;
    int64_t m_position = 0;  // next file byte to hash
    uint64_t m_hashed = 0;
    uint64_t m_covered = 0;
    uint8_t m_signature[kavsig::kSignatureLength] = {};
    uint8_t m_publicKey[kavsig::kPublicKeyLength] = {};
    evp_md_ctx_st* m_sha = nullptr;
    int32_t m_answer = 0;
};

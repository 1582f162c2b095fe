#include "backup/FrameDigest.h"

#include <openssl/evp.h>

#include <cstring>

#include "backup/CMediaFrame.h"

namespace {
constexpr unsigned int kMd5Size = 16;

// Fetched once: the implicit fetch behind EVP_md5() searches the providers on
// every digest, which costs as much as digesting a small audio frame.
const EVP_MD* Md5()
{
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md ? md : EVP_md5();
}
}  // namespace

int CheckPayloadDigest(const uint8_t* data, size_t length, const uint8_t* expected)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, Md5(), nullptr) == 1 && size == kMd5Size &&
                   std::memcmp(digest, expected, kMd5Size) == 0
               ? 1
               : 0;
}

int CheckFrameDigest(const CMediaFrame& frame)
{
    const FrameInfo& info = frame.GetInfo();
    if (!frame.HasPayload() || info.plainLength < 0 || info.plainLength > frame.GetPayloadLength())
        return 0;
    if (!CheckPayloadDigest(frame.GetPayload(), size_t(info.plainLength), info.digest))
        return 0;
    // A mask record carries a digest of its own.
    if (frame.GetMaskData() &&
        !CheckPayloadDigest(frame.GetMaskData(), size_t(frame.GetMaskDataLength()),
                            frame.GetMaskDigest()))
        return 0;
    return 1;
}

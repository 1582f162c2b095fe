#include "backup/FrameDigest.h"

#include <openssl/evp.h>

#include <cstring>

#include "backup/CMediaFrame.h"

int CheckFrameDigest(const CMediaFrame& frame)
{
    const FrameInfo& info = frame.GetInfo();
    if (!frame.HasPayload() || info.plainLength < 0 || info.plainLength > frame.GetPayloadLength())
        return 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(frame.GetPayload(), size_t(info.plainLength), digest, &length, EVP_md5(),
                   nullptr) != 1 ||
        length != sizeof(info.digest))
        return 0;
    return std::memcmp(digest, info.digest, sizeof(info.digest)) == 0 ? 1 : 0;
}

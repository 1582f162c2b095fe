// OpenSSL 3 marks the MD5_* calls deprecated in favour of EVP; they stay
// supported and keep the context a plain value without an allocation, which
// the three-step interface needs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "backup/Md5.h"

#include <openssl/crypto.h>

void Md5Begin(Md5Context* context)
{
    MD5_Init(&context->state);
}

void Md5Feed(Md5Context* context, const uint8_t* bytes, size_t count)
{
    if (count > 0)
        MD5_Update(&context->state, bytes, count);
}

void Md5Finish(uint8_t digest[16], Md5Context* context)
{
    MD5_Final(digest, &context->state);
    OPENSSL_cleanse(context, sizeof *context);
}

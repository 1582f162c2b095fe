// MD5 (RFC 1321) of a frame payload in three steps, over OpenSSL's digest.
// The context is a plain value that the caller owns; Md5Finish zeroes it.
// Any thread, one context per thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/md5.h>

struct Md5Context {
    MD5_CTX state;
};

void Md5Begin(Md5Context* context);
void Md5Feed(Md5Context* context, const uint8_t* bytes, size_t count);
void Md5Finish(uint8_t digest[16], Md5Context* context);

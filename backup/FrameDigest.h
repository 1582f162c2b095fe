// The per-frame watermark: the MD5 digest of a frame's plain payload against
// the digest its header carries, and likewise for the mask record attached to
// it. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>

class CMediaFrame;

// 1 when the MD5 digest of length bytes at data equals the 16 bytes at digest.
int CheckPayloadDigest(const uint8_t* data, size_t length, const uint8_t* digest);

// 1 when the digest of the frame's plain payload (its plain length) equals the
// header's digest and, when a mask record is attached, the digest of the mask
// record's payload equals the digest of the mask record's header; 0 otherwise,
// also for a frame without a payload or with a plain length outside its
// payload.
int CheckFrameDigest(const CMediaFrame& frame);

// The per-frame watermark: the MD5 digest of a frame's plain payload against
// the digest its header carries. Any thread; no state.
#pragma once

class CMediaFrame;

// 1 when the digest of the frame's plain payload (its plain length) equals the
// header's digest; 0 otherwise, also for a frame without a payload or with a
// plain length outside its payload.
int CheckFrameDigest(const CMediaFrame& frame);
